/*
 * Turns bounds, instances and definitions into the JSON that commands report. Each function only
 * reads the model, and a failed lookup ends in null JSON instead of an error, so callers must test
 * for null. The shorter definition_json counts the placements and hands over to the longer one,
 * which builds the object.
 */
#include "engine/component_json.h"

#include "engine/results.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/walk.h"

namespace qm {
namespace {

Json behavior_json(const Behavior& behavior) {
  return {{"glue_to", word_of(behavior.glue_to)},
          {"cut_opening", behavior.cut_opening},
          {"always_face_camera", behavior.always_face_camera},
          {"shadows_face_sun", behavior.shadows_face_sun}};
}

}  // namespace

Json bounds_json(const Aabb& box) { return box.empty() ? Json() : Json{{"min", box.min}, {"max", box.max}}; }

Json instance_json(const Model& model, Owner owner, InstanceId id) {
  // The reason for a failed lookup is dropped here.
  const ComponentInstance* instance = require_instance(model, owner, id).value_or(nullptr);
  if (!instance) return {};
  const ComponentDefinition* definition = find_definition(model, instance->definition);
  const Mat4& transform = instance->transform;
  // If the definition is missing, its name is null and "group" is false. The scale is the length
  // of each axis, so mirroring does not show: an axis of (-2, 0, 0) reports 2.
  return {{"id", id},
          {"definition", instance->definition},
          {"definition_name", definition ? Json(definition->name) : Json()},
          {"group", definition && definition->is_group},
          {"name", instance->name},
          {"hidden", instance->hidden},
          {"locked", instance->locked},
          {"glued_to", or_null(instance->glued_to)},
          {"origin", transform.translation()},
          {"scale", Vec3{length(transform.axis(0)), length(transform.axis(1)), length(transform.axis(2))}},
          {"tag", instance->tag},
          {"material", or_null(instance->material)}};
}

Json definition_json(const Model& model, DefinitionId id) {
  // Counts the placements of the whole model on each call; to report many definitions, count once
  // and use the other form.
  return definition_json(model, id, placement_counts(model)[id]);
}

Json definition_json(const Model& model, DefinitionId id, std::size_t instances) {
  const ComponentDefinition* definition = find_definition(model, id);
  if (!definition) return {};
  const Entities& own = definition->entities;
  Aabb box;
  // No transform is given, so the box is in the definition's own coordinates.
  visit_bounds({.entities = &own}, box);
  // "counts" covers what the definition holds directly, not what lies inside its nested instances.
  return {{"id", id},
          {"name", definition->name},
          {"description", definition->description},
          {"guid", definition->guid},
          {"group", definition->is_group},
          {"instances", instances},
          {"behavior", behavior_json(definition->behavior)},
          {"counts", {{"edges", own.edges.size()}, {"faces", own.faces.size()}, {"instances", own.instances.size()}}},
          {"bounds", bounds_json(box)}};
}

}  // namespace qm
