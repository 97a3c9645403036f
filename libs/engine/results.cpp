/*
 * Writes ids, points, matrices and entity references as JSON. The JSON library finds the to_json
 * overloads by argument-dependent lookup, so they must stay in this namespace; coordinates and
 * matrix entries pass through number_to_json, since JSON has no NaN or infinity.
 */
#include "engine/results.h"

#include <array>
#include <cmath>

namespace qm {

void to_json(Json& json, const EntityId& id) { json = id_text(id); }

void to_json(Json& json, const EntitySet& set) { json = set.ids(); }

void to_json(Json& json, const Vec2& point) { json = Json::array({number_to_json(point.x), number_to_json(point.y)}); }

void to_json(Json& json, const Vec3& point) {
  json = Json::array({number_to_json(point.x), number_to_json(point.y), number_to_json(point.z)});
}

Json number_to_json(double number) { return std::isfinite(number) ? Json(number) : Json(); }

Json mat4_to_json(const Mat4& matrix) {
  Json columns = Json::array();
  for (std::size_t column = 0; column < 4; ++column) {
    // Indexing one past the end adds a null, which the first push_back turns into an array.
    for (std::size_t row = 0; row < 4; ++row) columns[column].push_back(number_to_json(matrix(row, column)));
  }
  return {{"m", columns}};
}

Json entity_id_to_json(EntityId id) {
  // The names must follow the order of the alternatives in EntityId, because index() picks among
  // them.
  constexpr std::array<const char*, std::variant_size_v<EntityId>> kKinds{"Vertex", "Edge", "Face", "Instance"};
  return {{kKinds[id.index()], id_number(id)}};
}

Json entity_ref_to_json(const InstancePath& path, EntityId id) {
  Json numbers = Json::array();
  for (const InstanceId instance : path) numbers.push_back(instance.value);
  return {{"path", numbers}, {"id", entity_id_to_json(id)}};
}

}  // namespace qm
