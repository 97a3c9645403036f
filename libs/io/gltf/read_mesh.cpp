/*
 * Turns one glTF mesh into model faces. import_gltf_mesh reads the primitives, and WeldedMesh
 * collects their triangles and joins their corners into a soup in the model's axes and unit. From
 * that soup it derives the regions that become faces, their material and texture placement, and
 * the soft edges, and add_soup_faces puts all of it into the entities. Welding loses the normals
 * and texture coordinates of the corners, so these are looked up in the source triangles through
 * the soup's list of sources.
 */
#include "io/gltf/read_mesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "io/file_material.h"
#include "io/gltf/read_primitive.h"
#include "io/import/soup_faces.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

constexpr std::size_t kMaxPrimitives = 1'000'000;
constexpr double kMinNormalLength = 1e-9;

/// A triangle as the file has it.
struct SourceTriangle {
  // Points into the span given to WeldedMesh, so the primitives must outlive it and must not move.
  const GltfPrimitive* primitive;
  std::array<std::uint32_t, 3> elements;
};

/// The triangles of one mesh, welded, with what the file says of their corners. A `triangle` is one of the soup's.
class WeldedMesh {
 public:
  // Gathers the triangles of all primitives before welding, so that corners can also be joined
  // across primitives. Triangles that a primitive does not yield are counted as degenerate.
  WeldedMesh(std::span<const GltfPrimitive> primitives, ImportCounters& counters) {
    for (const GltfPrimitive& primitive : primitives) {
      for (std::size_t i = 0; i < primitive.triangle_count(); ++i) {
        if (const auto elements = primitive.triangle(i)) {
          sources_.push_back({&primitive, *elements});
        } else {
          ++counters.degenerate_faces;
        }
      }
    }
    soup_ = weld_soup(
        sources_.size(), [&](std::size_t i) { return corner_points(sources_[i]); }, counters);
  }

  const WeldedSoup& soup() const { return soup_; }

  /// Sorted.
  std::vector<VertexPair> soft_edges() const {
    std::vector<VertexPair> soft;
    // Both normals and materials are compared per pair of neighbours, so an edge has to be shared
    // in the welded soup to become soft.
    for (const SharedEdge& edge : shared_edges(soup_.triangles)) {
      if (is_soft(edge)) soft.push_back(edge.ends);
    }
    return soft;
  }

  /// Those without a material first, then by material.
  PlanarRegions regions() const {
    // Grouping by material first keeps triangles of different materials out of one region, which
    // attrs_of relies on.
    std::map<std::optional<MaterialId>, std::vector<std::uint32_t>> groups;
    for (std::uint32_t i = 0; i < soup_.triangles.size(); ++i) groups[material_of(i)].push_back(i);
    PlanarRegions all;
    for (const auto& [material, members] : groups) {
      append_seamless_regions(
          soup_, members,
          [this](std::uint32_t triangle, std::uint32_t corner) { return coordinates_at(triangle, corner); }, all);
    }
    return all;
  }

  // The triangles must not be empty and must share one material, since the first one speaks for
  // all. A map is made only when the material has a texture repeat and the coordinates allow it.
  FaceAttrs attrs_of(std::span<const std::uint32_t> triangles, const Materials& materials) const {
    FaceAttrs attrs;
    attrs.front_material = material_of(triangles.front());
    const auto repeat =
        attrs.front_material ? texture_repeat(materials.materials.at(*attrs.front_material)) : std::nullopt;
    if (const auto map = repeat ? texture_map(triangles, *repeat) : std::nullopt) attrs.uv = FaceUv{map, std::nullopt};
    return attrs;
  }

 private:
  // Soup triangles have their own numbering, and the soup's sources lead back to the file's
  // triangle. Indexing sources_ with a soup index directly could pick the wrong one.
  const SourceTriangle& source_of(std::uint32_t triangle) const { return sources_[soup_.sources[triangle]]; }
  std::optional<MaterialId> material_of(std::uint32_t triangle) const {
    return source_of(triangle).primitive->material;
  }
  Vec3 flat_normal(std::uint32_t triangle) const {
    return triangle_normal(soup_.positions, soup_.triangles[triangle]).value_or(Vec3{});
  }

  std::array<Vec3, 3> corner_points(const SourceTriangle& source) const {
    const auto point = [&](std::size_t corner) {
      return mat4_transform_point(to_model_, source.primitive->positions.vec3(source.elements[corner]));
    };
    return {point(0), point(1), point(2)};
  }

  /// Zero when the file gives none.
  Vec3 normal_at(std::uint32_t triangle, std::uint32_t vertex) const {
    const auto& [primitive, elements] = source_of(triangle);
    if (!primitive->normals) return {};
    const TriangleIndices& vertices = soup_.triangles[triangle];
    // The position of the welded vertex among the triangle's three corners gives the corner of the
    // source triangle. With vertices 7, 4, 9 and vertex 4, it is the second element.
    const Vec3 normal = primitive->normals->vec3(elements[std::ranges::find(vertices, vertex) - vertices.begin()]);
    // Too short a normal counts as missing, which also avoids a division by almost zero.
    return length(normal) > kMinNormalLength ? normal / length(normal) : Vec3{};
  }

  std::optional<Vec2> coordinates_at(std::uint32_t triangle, std::uint32_t corner) const {
    const auto& [primitive, elements] = source_of(triangle);
    if (!primitive->texture_coordinates) return std::nullopt;
    return primitive->texture_coordinates->vec2(elements[corner]);
  }

  bool is_soft(const SharedEdge& edge) const {
    const std::uint32_t a = edge.sides[0].triangle;
    const std::uint32_t b = edge.sides[1].triangle;
    // Compares the file's normals of both triangles at one end of the edge. A missing normal is
    // the zero vector, whose dot product is 0, so the edge does not count as smooth there.
    const auto is_smooth_at = [&](std::uint32_t v) {
      return dot(normal_at(a, v), normal_at(b, v)) >= kParallelNormalCosine;
    };
    // Both ends must be smooth, and the triangles must really meet at an angle: an edge within a
    // plane is not marked soft.
    return material_of(a) == material_of(b) && is_smooth_at(edge.ends.first) && is_smooth_at(edge.ends.second) &&
           dot(flat_normal(a), flat_normal(b)) < kCoplanarCosine;
  }

  // Fits one map to all corners of the region. With a repeat of 2 by 2, the file's coordinates
  // (0.25, 0.25) become (0.5, 1.5). A single corner without coordinates means no map for the whole
  // region.
  std::optional<UvMap> texture_map(std::span<const std::uint32_t> triangles, Vec2 repeat) const {
    std::vector<Vec3> points;
    std::vector<Vec2> coordinates;
    for (const std::uint32_t triangle : triangles) {
      const std::array<Vec3, 3> corners = corner_points(source_of(triangle));
      for (std::uint32_t corner = 0; corner < 3; ++corner) {
        const std::optional<Vec2> at = coordinates_at(triangle, corner);
        if (!at) return std::nullopt;
        points.push_back(corners[corner]);
        // In glTF v grows from the top of the image.
        coordinates.push_back({at->x * repeat.x, (1 - at->y) * repeat.y});
      }
    }
    return uv_map_from_coords(points, coordinates, flat_normal(triangles.front()));
  }

  // Must be initialised before the constructor's body runs, as welding calls corner_points, which
  // uses it.
  Mat4 to_model_ = kGltfFrame.to_model();
  std::vector<SourceTriangle> sources_;
  WeldedSoup soup_;
};

}  // namespace

IoResult<> import_gltf_mesh(GltfDocument& document, std::uint64_t index, Entities& entities) {
  const GltfValue record = QM_TRY(document.root.array_field("meshes")).element(index);
  if (!record.exists()) {
    document.warn(fmt::format("mesh {} does not exist", index));
    return {};
  }
  const GltfValue listed = record["primitives"];
  std::vector<GltfPrimitive> primitives;
  // Primitives past the limit are left out without an error.
  for (std::size_t i = 0; i < std::min(listed.size(), kMaxPrimitives); ++i) {
    // An empty result skips this primitive, while an error ends the import.
    if (const auto primitive = QM_TRY(read_primitive(document, listed.element(i)))) primitives.push_back(*primitive);
  }

  // Built after the list is complete, because it keeps pointers to the list's elements.
  const WeldedMesh mesh(primitives, document.counters);
  const auto attrs_of = [&](std::span<const std::uint32_t> triangles) {
    return mesh.attrs_of(triangles, document.result.model.materials);
  };
  return in_file(kGltfImport,
                 add_soup_faces(entities, mesh.soup(), mesh.regions(), attrs_of, mesh.soft_edges(), document.counters));
}

}  // namespace qm
