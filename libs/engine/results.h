#pragma once

#include <optional>

#include "geom/mat.h"
#include "geom/vec.h"
#include "json/json.h"
#include "model/core/entity_set.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/tag.h"

// What answers are built from. Ids, points, entity sets and any list of them become JSON by themselves:
//
//     return Json{{"face", face}, {"edges", edges}, {"center", center}};
//     // {"center": [0.0, 0.0, 0.0], "edges": ["e3", "e5"], "face": "f12"}
namespace qm {

/// An id is written as its text.
template <char Letter>
void to_json(Json& json, Id<Letter> id) {
  json = id_text(id);
}
void to_json(Json& json, const EntityId& id);

/// The id texts of the vertices, then of the edges, the faces and the instances.
void to_json(Json& json, const EntitySet& set);

/// The coordinates; one that is not finite is null.
void to_json(Json& json, const Vec2& point);
void to_json(Json& json, const Vec3& point);

/// The number, or null when it is not finite.
Json number_to_json(double number);

template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

/// {"m": the four columns}.
Json mat4_to_json(const Mat4& matrix);

/// The object form of an entity id: {"Face": 12}.
Json entity_id_to_json(EntityId id);

/// {"path": [3, 9], "id": {"Edge": 7}}.
Json entity_ref_to_json(const InstancePath& path, EntityId id);

}  // namespace qm
