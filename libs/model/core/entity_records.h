#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geom/mat.h"
#include "geom/plane.h"
#include "geom/vec.h"
#include "model/core/arc_data.h"
#include "model/core/ids.h"
#include "model/core/link_list.h"
#include "model/core/shared_optional.h"

// What an entities container holds. Records refer to each other by id; lengths are inches in the container's frame.

namespace qm {

struct Vertex {
  Vec3 position;
  /// The edges that end here, oldest first. Held in the record up to six, as many as a vertex inside a mesh of
  /// triangles has.
  LinkList<EdgeId, 6> edges;

  bool operator==(const Vertex&) const = default;
};

struct EdgeAttrs {
  bool soft = false;
  bool smooth = false;
  bool hidden = false;
  TagId tag = kUntagged;
  std::optional<MaterialId> material;

  bool operator==(const EdgeAttrs&) const = default;
};

struct Edge {
  /// Start and end.
  std::array<VertexId, 2> v;
  /// The faces whose loops use this edge, oldest first. Held in the record up to two, as on a closed surface.
  LinkList<FaceId, 2> faces;
  EdgeAttrs attrs;
  std::optional<CurveId> curve;

  bool touches(VertexId vertex) const { return v[0] == vertex || v[1] == vertex; }
  bool joins(VertexId a, VertexId b) const { return (v[0] == a && v[1] == b) || (v[0] == b && v[1] == a); }
  /// The end that is not `vertex`, which must be one of the two.
  VertexId other_end(VertexId vertex) const { return v[0] == vertex ? v[1] : v[0]; }

  bool operator==(const Edge&) const = default;
};

/// One step of a loop: an edge, walked from its start to its end unless `reversed`.
struct EdgeUse {
  EdgeId edge;
  bool reversed = false;

  /// Where the step begins and ends, given the record of `edge`.
  VertexId start(const Edge& record) const { return record.v[reversed ? 1 : 0]; }
  VertexId end(const Edge& record) const { return record.v[reversed ? 0 : 1]; }

  bool operator==(const EdgeUse&) const = default;
};

/// One closed boundary of a face.
using Loop = std::vector<EdgeUse>;

/// A planar texture projection: the point p has the coordinates (p - origin) . u and (p - origin) . v.
struct UvMap {
  Vec3 origin;
  Vec3 u{1, 0, 0};
  Vec3 v{0, 1, 0};

  bool operator==(const UvMap&) const = default;
};

/// The texture projections of a face's sides. A side without one uses the default projection of its plane.
struct FaceUv {
  std::optional<UvMap> front;
  std::optional<UvMap> back;

  bool operator==(const FaceUv&) const = default;
};

/// The front of a face is the side that its normal points to.
enum class FaceSide { Front, Back };

struct FaceAttrs {
  std::optional<MaterialId> front_material;
  std::optional<MaterialId> back_material;
  TagId tag = kUntagged;
  bool hidden = false;
  SharedOptional<FaceUv> uv;

  bool operator==(const FaceAttrs&) const = default;
};

struct Face {
  /// Runs counter-clockwise about the plane's normal.
  Loop outer;
  /// The holes, each clockwise.
  std::vector<Loop> inner;
  Plane plane;
  FaceAttrs attrs;

  bool operator==(const Face&) const = default;
};

/// Calls `visit` with the outer loop of a face, const or not, then with each hole.
template <class FaceRecord, class Visit>
void for_each_loop(FaceRecord& face, Visit&& visit) {
  visit(face.outer);
  for (auto& hole : face.inner) visit(hole);
}

/// Calls `visit` with every `EdgeUse` of a face: the outer loop's, then each hole's.
template <class Visit>
void for_each_use(const Face& face, Visit&& visit) {
  for_each_loop(face, [&](const Loop& loop) {
    for (const EdgeUse& use : loop) visit(use);
  });
}

/// A placement of a component definition or a group.
struct ComponentInstance {
  DefinitionId definition;
  /// From the definition's frame to that of the container holding the instance.
  Mat4 transform;
  std::string name;
  TagId tag = kUntagged;
  /// Handed down to everything inside that has no material of its own.
  std::optional<MaterialId> material;
  bool hidden = false;
  bool locked = false;
  /// A face of the same container.
  std::optional<FaceId> glued_to;

  bool operator==(const ComponentInstance&) const = default;
};

/// The kind of a curve that follows no circle.
struct Polyline {
  bool operator==(const Polyline&) const = default;
};

using CurveKind = std::variant<Polyline, ArcData>;

/// A run of edges drawn as one line. Its edges name it in their `curve` field.
struct Curve {
  CurveKind kind;
  std::uint32_t segments = 1;

  /// Null for a polyline.
  const ArcData* arc() const { return std::get_if<ArcData>(&kind); }

  bool operator==(const Curve&) const = default;
};

}  // namespace qm
