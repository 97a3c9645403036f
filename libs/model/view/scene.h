#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/core/ids.h"
#include "model/core/owner.h"
#include "model/core/shared.h"
#include "model/core/tag.h"
#include "model/view/annotation.h"
#include "model/view/camera.h"
#include "model/view/match_photo.h"
#include "model/view/rendering.h"
#include "model/view/style.h"

namespace qm {

/// The parts of a view that a scene can capture and apply.
struct SceneProperties {
  bool camera = true;
  bool hidden_geometry = true;
  bool visible_tags = true;
  bool section_planes = true;
  bool style_and_fog = true;
  bool shadows = true;
  bool axes = true;
  bool operator==(const SceneProperties&) const = default;
};

struct HiddenEntity {
  Owner container;
  EntityId id;
  auto operator<=>(const HiddenEntity&) const = default;
};

/// A saved view; `Scene{}` is the default scene. It holds every part, and `properties` says which it applies.
struct Scene {
  std::string name = "Scene";
  std::string description{};
  bool include_in_animation = true;
  SceneProperties properties{};
  Camera camera{};
  std::set<TagId> hidden_tags{};
  std::set<TagFolderId> hidden_tag_folders{};
  Shared<std::set<HiddenEntity>> hidden{};
  std::set<SectionId> active_sections{};
  Style style{};
  FogSettings fog{};
  ShadowSettings shadows{};
  DrawingAxes axes{};
  std::optional<MatchPhoto> match_photo{};
  bool operator==(const Scene&) const = default;
};

/// How changes of scene are played, in seconds.
struct AnimationSettings {
  bool transitions = true;
  double transition_time = 2;
  double delay = 1;  ///< How long each scene is held.
  bool operator==(const AnimationSettings&) const = default;
};

/// The scenes of a model, in the user's order. Operations are in scenes.h.
struct Scenes {
  std::vector<Scene> list;
  std::optional<std::size_t> selected{};
  AnimationSettings animation{};
  bool operator==(const Scenes&) const = default;
};

}  // namespace qm
