#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "color/color.h"
#include "geom/aabb.h"
#include "geom/vec3f.h"
#include "model/core/entity_records.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/tag.h"

namespace qm {

/// The face of the model that a part of a mesh was made from.
struct FaceRef {
  std::uint32_t path = 0;  ///< Index into `RenderMesh::paths`.
  FaceId face{};
  bool operator==(const FaceRef&) const = default;
};

/// The edge of the model that a line was made from.
struct EdgeRef {
  std::uint32_t path = 0;  ///< Index into `RenderMesh::paths`.
  EdgeId edge{};
  bool operator==(const EdgeRef&) const = default;
};

/// A material that sides of the mesh use.
struct MeshMaterial {
  MaterialId id{};
  std::string image{};  ///< The name of its texture image; empty when it shows none.
  bool operator==(const MeshMaterial&) const = default;
};

/// How one side of a face looks.
struct MeshSide {
  Rgba8 color{255, 255, 255, 255};
  std::optional<std::uint32_t> material{};  ///< Index into `RenderMesh::materials`.
  Vec3f tangent{1, 0, 0};                   ///< The unit direction in which u grows.
  float handedness = 1;                     ///< v grows along (the side's normal × tangent) times this, ±1.
  bool operator==(const MeshSide&) const = default;
};

/// What all triangles of one flat face share.
struct MeshFace {
  std::optional<FaceRef> source{};  ///< None for the fill of a section cut.
  Vec3f normal{0, 0, 1};            ///< Unit, towards the front.
  MeshSide front{};
  MeshSide back{};
  bool hidden = false;  ///< Hidden geometry that is shown all the same, as a ghost.
  bool faded = false;   ///< Outside the open group: its colours are faded already, its textures are when drawn.

  const MeshSide& side(FaceSide which) const { return which == FaceSide::Front ? front : back; }
  Vec3f normal_of(FaceSide which) const { return which == FaceSide::Front ? normal : -normal; }
  bool operator==(const MeshFace&) const = default;
};

struct MeshTriangle {
  std::array<std::uint32_t, 3> corners{};  ///< Vertex indices, counter-clockwise about the face's normal.
  std::uint32_t face = 0;                  ///< Index into `RenderMesh::faces`.
  bool operator==(const MeshTriangle&) const = default;
};

enum class LineKind : std::uint8_t {
  Free,       ///< An edge of no face.
  Border,     ///< An edge of exactly one face.
  Crease,     ///< An edge of two faces or more.
  SectionCut  ///< Where a section plane cuts a face.
};

struct MeshLine {
  Vec3f start{};
  Vec3f end{};
  /// Of the edge's first two faces, or of the section plane for a section cut; zero where there is none.
  std::array<Vec3f, 2> normals{};
  Rgba8 color{};
  LineKind kind = LineKind::Free;
  DashStyle dash = DashStyle::Solid;
  bool soft = false;  ///< Not drawn.
  bool smooth = false;
  bool hidden = false;              ///< Hidden geometry that is shown all the same, dashed.
  bool faded = false;               ///< Outside the open group: it is faded when drawn.
  std::optional<EdgeRef> source{};  ///< None for a section cut.
  bool operator==(const MeshLine&) const = default;
};

/// The visible geometry of a model as triangles and lines in world coordinates, for renderers and exporters. It holds
/// no reference into the model. Every index in it is in range; a position need not be finite.
struct RenderMesh {
  // One entry for each vertex; faces share no vertices. The texture coordinates of a side without a texture are
  // (0, 0), and a mesh in which no side has a texture keeps none: `uv` reads them either way.
  std::vector<Vec3f> positions;
  std::vector<Vec2f> front_uvs;
  std::vector<Vec2f> back_uvs;

  std::vector<MeshTriangle> triangles;
  std::vector<MeshFace> faces;
  std::vector<MeshLine> lines;
  std::vector<MeshMaterial> materials;
  std::vector<InstancePath> paths;  ///< From the walked container down to those that hold the faces and edges.

  Aabb bounds;                     ///< Of the finite vertices of the faces.
  std::uint64_t failed_faces = 0;  ///< Faces left out because they could not be triangulated.
  bool too_large = false;          ///< The model needs more than a mesh may hold, so the mesh is empty.

  /// The side's texture coordinates at a vertex: (0, 0) where the mesh keeps none.
  Vec2f uv(FaceSide side, std::uint32_t vertex) const {
    const std::vector<Vec2f>& list = side == FaceSide::Front ? front_uvs : back_uvs;
    return vertex < list.size() ? list[vertex] : Vec2f{};
  }
  bool operator==(const RenderMesh&) const = default;
};

inline std::array<Vec3, 3> triangle_positions(const RenderMesh& mesh, const MeshTriangle& triangle) {
  const auto corner = [&](std::size_t i) { return to_vec3(mesh.positions[triangle.corners[i]]); };
  return {corner(0), corner(1), corner(2)};
}

}  // namespace qm
