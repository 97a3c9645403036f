#pragma once

#include "base/result.h"
#include "color/color.h"
#include "geom/vec.h"
#include "json/fwd.h"
#include "model/view/annotation.h"
#include "model/view/camera.h"
#include "model/view/rendering.h"
#include "model/view/scene.h"
#include "model/view/style.h"

// The model's settings as commands take and give them: the forms of the native file, as JSON values. A reader checks
// kinds and widths only, and its error is the bare message, for the caller to put its own words in front of.
namespace qm {

Json style_to_json(const Style& style);
Json camera_to_json(const Camera& camera);
Json location_to_json(const GeoLocation& location);
Json shadows_to_json(const ShadowSettings& shadows);
Json fog_to_json(const FogSettings& fog);
Json scene_properties_to_json(const SceneProperties& properties);
Json animation_settings_to_json(const AnimationSettings& animation);
Json annotation_to_json(const Annotation& annotation);

/// A key that is not given takes its default.
Result<Style> style_from_json(const Json& value);
/// Every key is required.
Result<Camera> camera_from_json(const Json& value);

}  // namespace qm
