/*
 * Lists the JSON keys of a component definition and of its behavior, and relies on the included
 * headers for the entities, plant and garden data nested inside.
 */
#pragma once

#include "io/records/entities.h"
#include "io/records/garden.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/core/definition.h"

// The JSON form of a component definition.
namespace qm::json {

// All four members are marked defaulted, so none of them is required.
template <>
struct Record<Behavior> {
  static constexpr std::string_view name = "Behavior";
  static constexpr std::tuple fields{
      defaulted("glue_to", &Behavior::glue_to),
      defaulted("cut_opening", &Behavior::cut_opening),
      defaulted("always_face_camera", &Behavior::always_face_camera),
      defaulted("shadows_face_sun", &Behavior::shadows_face_sun),
  };
};

// Name, description, is_group and entities are the required core. Plant and garden are marked
// omitted, unlike behavior and guid, which are defaulted.
template <>
struct Record<ComponentDefinition> {
  static constexpr std::string_view name = "ComponentDefinition";
  static constexpr std::tuple fields{
      required("name", &ComponentDefinition::name),          required("description", &ComponentDefinition::description),
      required("is_group", &ComponentDefinition::is_group),  required("entities", &ComponentDefinition::entities),
      defaulted("behavior", &ComponentDefinition::behavior), defaulted("guid", &ComponentDefinition::guid),
      omitted("plant", &ComponentDefinition::plant),         omitted("garden", &ComponentDefinition::garden),
  };
};

}  // namespace qm::json
