#pragma once

#include <cstddef>

#include "model/core/model.h"
#include "model/view/match_photo.h"
#include "model/view/rendering.h"
#include "model/view/scene.h"
#include "model/view/style.h"

namespace qm {

// Settings are never refused. Each function returns its record with every value brought into range, and with the
// default in place of a number that is not finite.

inline constexpr std::size_t kMaxSavedStyles = 256;
inline constexpr double kMaxAnimationSeconds = 600;

[[nodiscard]] Style sanitize_style(Style style);
[[nodiscard]] ShadowSettings sanitize_shadows(ShadowSettings shadows);
[[nodiscard]] FogSettings sanitize_fog(FogSettings fog);
[[nodiscard]] GeoLocation sanitize_location(GeoLocation location);
[[nodiscard]] Environment sanitize_environment(Environment environment);
[[nodiscard]] Rendering sanitize_rendering(Rendering rendering);
[[nodiscard]] MatchPhoto sanitize_match_photo(MatchPhoto photo);
[[nodiscard]] AnimationSettings sanitize_animation(AnimationSettings animation);
/// Also gives each scene a name of its own.
[[nodiscard]] Scenes sanitize_scenes(Scenes scenes);

/// Repairs the rendering settings, section planes, scenes, materials and tags of a model from any source. What is
/// sound stays as it is.
void sanitize_view_settings(Model& model);

}  // namespace qm
