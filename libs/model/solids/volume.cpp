/*
 * Tests whether a container's faces close up, and measures what they enclose as a sum of signed
 * cones, one per face. Closure is judged from how many faces use an edge and which way they walk
 * it. Both instance queries go through one lookup, which gives null for a missing instance or
 * definition as well as for contents that are no solid.
 */
#include "model/solids/volume.h"

#include <cmath>

#include "model/components/instances.h"
#include "model/solids/edge_walks.h"
#include "model/solids/face_polygon.h"

namespace qm {
namespace {

/// The contents of the instance's definition if they are a solid, else null.
const Entities* solid_contents(const Model& model, Owner owner, InstanceId id) {
  const ComponentInstance* instance = require_instance(model, owner, id).value_or(nullptr);
  const ComponentDefinition* definition = instance ? find_definition(model, instance->definition) : nullptr;
  return definition && is_solid(definition->entities) ? &definition->entities : nullptr;
}

}  // namespace

bool is_solid(const Entities& entities) {
  if (entities.faces.empty() || !entities.instances.empty()) return false;
  const auto walks = edge_walks(entities);
  for (const auto& [id, edge] : entities.edges) {
    const auto walked = walks.find(id);
    // An edge that bounds no face fails here too, so one stray line beside a closed box makes it
    // no solid.
    if (edge.faces.size() != 2 || walked == walks.end() || !walked->second.once_each_way()) return false;
  }
  return true;
}

double entities_volume(const Entities& entities) {
  double volume = 0;
  std::optional<Vec3> apex;
  for (const auto& [id, face] : entities.faces) {
    const FacePolygon polygon = face_polygon_of(entities, face);
    // The cones must share one apex for their parts outside a closed surface to cancel. On an
    // outward unit cube with a corner as apex, the three faces through it add 0 and the others 1/3
    // each.
    if (!apex) apex = polygon.outer.at(0);
    volume += cone_volume(polygon, *apex);
  }
  return volume;
}

bool instance_is_solid(const Model& model, Owner owner, InstanceId instance) {
  return solid_contents(model, owner, instance) != nullptr;
}

std::optional<double> solid_volume(const Model& model, Owner owner, InstanceId instance) {
  const Entities* contents = solid_contents(model, owner, instance);
  if (!contents) return std::nullopt;
  const Mat4& transform = require_instance(model, owner, instance).value()->transform;
  // The determinant carries the placement's scale: doubling every axis gives 8 times the volume.
  // It turns negative under mirroring, hence the absolute value.
  const double volume = std::abs(entities_volume(*contents) * mat4_determinant(transform));
  return std::isfinite(volume) ? std::optional(volume) : std::nullopt;
}

}  // namespace qm
