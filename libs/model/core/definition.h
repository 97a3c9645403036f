#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/words.h"
#include "model/core/entities.h"
#include "model/core/garden_info.h"
#include "model/core/ids.h"
#include "model/core/shared_map.h"

namespace qm {

/// The faces that an instance may be glued to, by their orientation.
enum class GlueTo : std::uint8_t { None, Any, Horizontal, Vertical, Sloped };

template <>
struct Words<GlueTo> {
  using enum GlueTo;
  static constexpr Word<GlueTo> table[]{
      {None, "none"}, {Any, "any"}, {Horizontal, "horizontal"}, {Vertical, "vertical"}, {Sloped, "sloped"}};
};

/// How the instances of a definition glue and turn.
struct Behavior {
  GlueTo glue_to = GlueTo::None;
  bool cut_opening = false;  ///< A glued instance cuts its outline out of its face.
  bool always_face_camera = false;
  bool shadows_face_sun = false;
  bool operator==(const Behavior&) const = default;
};

/// The geometry that the instances of a component or group place, in its own coordinates.
struct ComponentDefinition {
  std::string name;
  std::string description{};
  bool is_group = false;
  Entities entities{};
  Behavior behavior{};
  std::string guid{};  ///< Empty until it is first asked for.
  std::optional<PlantAttr> plant{};
  std::optional<GardenInfo> garden{};
  bool operator==(const ComponentDefinition&) const = default;
};

/// The definitions of a model. A cache keeps `share(id)` beside what it derived from a definition, and is up to date
/// while `get(id)` gives the same address; `all_changes_since` lists the definitions that were written.
using Definitions = SharedMap<DefinitionId, ComponentDefinition>;

}  // namespace qm
