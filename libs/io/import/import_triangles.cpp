/*
 * Turns loose triangles into faces: their corners are welded, the welded triangles are grouped
 * into flat regions, and the regions go to `add_soup_faces` with their attributes and the edges to
 * soften. The welded soup is what all steps share. Its triangles have their own numbering, and
 * `sources` leads from each back to the triangle of the source, where material, tag, smoothing and
 * coordinates are looked up. Mixing the two numberings would give faces the attributes of other
 * triangles.
 */
#include "io/import/import_triangles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "geom/polygon.h"
#include "io/file_material.h"
#include "io/import/soup_faces.h"
#include "model/core/materials.h"
#include "model/edit/texture_placement.h"

namespace qm {
namespace {

/// The triangles of a list.
class TriangleList final : public TriangleSource {
 public:
  explicit TriangleList(std::span<const ImportTriangle> triangles) : triangles_(triangles) {}
  std::size_t size() const override { return triangles_.size(); }
  std::array<Vec3, 3> corners(std::size_t i) const override { return triangles_[i].corners; }
  std::optional<std::array<Vec2, 3>> uv(std::size_t i) const override { return triangles_[i].uv; }
  std::optional<MaterialId> material(std::size_t i) const override { return triangles_[i].material; }
  TagId tag(std::size_t i) const override { return triangles_[i].tag; }
  std::uint32_t smoothing(std::size_t i) const override { return triangles_[i].smoothing; }

 private:
  // A view, not a copy: the caller's triangles must outlive the list.
  std::span<const ImportTriangle> triangles_;
};

class TriangleFaces {
 public:
  TriangleFaces(const TriangleSource& triangles, const Materials& materials, ImportCounters& counters)
      : triangles_(triangles), materials_(materials) {
    soup_ = weld_soup(
        triangles.size(), [&](std::size_t i) { return triangles.corners(i); }, counters);
    // Asked once and kept, because the default answers walk the source up to the first hit, which
    // means all of it when there is none.
    smooth_ = triangles.any_smoothing();
    mapped_ = triangles.any_coordinates();
    painted_ = triangles.any_material();
  }

  const WeldedSoup& soup() const { return soup_; }
  /// Whether a triangle has coordinates, whose texture maps ask for its corners.
  bool mapped() const { return mapped_; }

  /// Sorted.
  std::vector<VertexPair> soft_edges() const {
    std::vector<VertexPair> soft;
    // Only triangles that share a smoothing bit can make an edge soft.
    if (!smooth_) return soft;
    // Nothing sorts the result afterwards, so its order is the one in which `shared_edges` gives
    // the edges.
    for (const SharedEdge& edge : shared_edges(soup_.triangles)) {
      const std::uint32_t a = edge.sides[0].triangle;
      const std::uint32_t b = edge.sides[1].triangle;
      // The groups are bit masks: 3 and 6 share bit 2, so the edge may become soft, while 1 and 2
      // share nothing and it stays hard.
      if ((smoothing(a) & smoothing(b)) == 0) continue;
      const auto na = triangle_normal(soup_.positions, soup_.triangles[a]);
      const auto nb = triangle_normal(soup_.positions, soup_.triangles[b]);
      // A triangle without a normal counts as bent. A pair that is flat within the tolerance is
      // left out, even where its edge remains between two materials.
      if (!na || !nb || dot(*na, *nb) < kCoplanarCosine) soft.push_back(edge.ends);
    }
    return soft;
  }

  /// By material, those without one first, then by tag.
  PlanarRegions regions(bool merge_coplanar) const {
    using Key = std::pair<std::optional<MaterialId>, TagId>;
    const auto key_of = [&](std::uint32_t i) {
      const std::size_t from = soup_.sources[i];
      return Key{material(from), triangles_.tag(from)};
    };
    // Without texture coordinates there is no seam, and one group holds every triangle in its order.
    if (merge_coplanar && !mapped_ && !soup_.triangles.empty()) {
      // The test for an empty soup above is what makes index 0 valid here.
      const Key first = key_of(0);
      bool one_group = true;
      for (std::uint32_t i = 1; i < soup_.triangles.size() && one_group; ++i) one_group = key_of(i) == first;
      if (one_group) return merge_coplanar_triangles(soup_.positions, soup_.triangles);
    }
    std::map<Key, std::vector<std::uint32_t>> groups;
    // Neighbouring triangles most often share their material and tag, which are then looked up once.
    std::optional<Key> last;
    std::vector<std::uint32_t>* members = nullptr;
    for (std::uint32_t i = 0; i < soup_.triangles.size(); ++i) {
      const Key key = key_of(i);
      // `last` starts empty and so differs from the first key, which sets `members` before its
      // first use. The pointer stays good while groups are added, since a `std::map` does not move
      // its entries.
      if (key != last) {
        last = key;
        members = &groups[key];
      }
      members->push_back(i);
    }
    PlanarRegions all;
    for (const auto& [key, members] : groups) {
      if (merge_coplanar) {
        // Merging happens inside one group at a time, so an edge between two materials or tags
        // survives even in a flat surface.
        append_seamless_regions(
            soup_, members,
            [this](std::uint32_t triangle, std::uint32_t corner) { return coordinates_at(triangle, corner); }, all);
      } else {
        for (const std::uint32_t member : members) all.add_triangle(soup_.triangles, member);
      }
    }
    return all;
  }

  // The first triangle speaks for the whole region, because a region holds triangles of one
  // material and tag. The span must not be empty.
  FaceAttrs attrs_of(std::span<const std::uint32_t> triangles) const {
    const std::size_t first = soup_.sources[triangles.front()];
    FaceAttrs attrs;
    attrs.front_material = material(first);
    attrs.tag = triangles_.tag(first);
    if (!attrs.front_material) return attrs;
    const Material* material = material_by_id(materials_, *attrs.front_material);
    // An id that names no material, or a material without a repeat, still leaves the face its
    // material and tag, but no texture map.
    const std::optional<Vec2> repeat = material ? texture_repeat(*material) : std::nullopt;
    if (const auto map = repeat ? texture_map(triangles, *repeat) : std::nullopt) attrs.uv = FaceUv{map, std::nullopt};
    return attrs;
  }

 private:
  std::uint32_t smoothing(std::uint32_t triangle) const { return triangles_.smoothing(soup_.sources[triangle]); }
  /// Of a triangle of the source.
  std::optional<MaterialId> material(std::size_t from) const {
    return painted_ ? triangles_.material(from) : std::nullopt;
  }

  /// The file's coordinates at a corner of a welded triangle, whose corners keep the file's order.
  std::optional<Vec2> coordinates_at(std::uint32_t triangle, std::uint32_t corner) const {
    if (!mapped_) return std::nullopt;
    return triangles_.corner_uv(soup_.sources[triangle], corner);
  }

  // Fits one map to all corners of a region that have coordinates. None when no triangle offers
  // enough of them.
  std::optional<UvMap> texture_map(std::span<const std::uint32_t> triangles, Vec2 repeat) const {
    std::vector<Vec3> points;
    std::vector<Vec2> coordinates;
    // The file's own corners give the plane, welding may have moved those of a small triangle. Each triangle's area
    // vector counts on its own: the corners of two triangles of a quad, walked as one loop, enclose nothing.
    Vec3 normal;
    for (const std::uint32_t triangle : triangles) {
      const std::size_t from = soup_.sources[triangle];
      const auto uv = triangles_.uv(from);
      if (!uv) continue;
      const std::array<Vec3, 3> corners = triangles_.corners(from);
      normal = normal + polygon_area_vector(corners);
      for (std::uint32_t corner = 0; corner < 3; ++corner) {
        const Vec2 at = (*uv)[corner];
        // Drops just this corner: the other corners of the triangle still count, and so does its
        // area in the normal.
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) continue;
        points.push_back(corners[corner]);
        // From repeats to lengths: with a repeat of 24 by 12, the pair (0.5, 2) becomes (12, 24).
        coordinates.push_back({at.x * repeat.x, at.y * repeat.y});
      }
    }
    // Fewer than three pairs cannot fix a map of the plane.
    if (points.size() < 3) return std::nullopt;
    return uv_map_from_coords(points, coordinates, normal);
  }

  // Both references are kept, so the source and the materials must outlive this object.
  const TriangleSource& triangles_;
  const Materials& materials_;
  WeldedSoup soup_;
  /// Whether any triangle has a smoothing bit, any has coordinates and any a material.
  bool smooth_ = false;
  bool mapped_ = false;
  bool painted_ = false;
};

}  // namespace

bool TriangleSource::any_coordinates() const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (uv(i)) return true;
  }
  return false;
}

bool TriangleSource::any_material() const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (material(i)) return true;
  }
  return false;
}

bool TriangleSource::any_smoothing() const {
  for (std::size_t i = 0; i < size(); ++i) {
    if (smoothing(i) != 0) return true;
  }
  return false;
}

IoResult<std::size_t> add_import_triangles(Entities& entities, const Materials& materials,
                                           std::span<const ImportTriangle> triangles, bool merge_coplanar,
                                           ImportCounters& counters) {
  // The temporary list lives until the call returns, which is long enough, as nothing keeps it
  // beyond that.
  return add_import_triangles(entities, materials, TriangleList(triangles), merge_coplanar, counters);
}

IoResult<std::size_t> add_import_triangles(Entities& entities, const Materials& materials,
                                           const TriangleSource& triangles, bool merge_coplanar,
                                           ImportCounters& counters, FunctionRef<void()> welded) {
  // Checked before the weld, so that a list that is too long costs no work. A list of exactly the
  // limit passes.
  if (triangles.size() > kMaxFileTriangles) return fail(IoError::limit("import", "triangle count", kMaxFileTriangles));
  const TriangleFaces faces(triangles, materials, counters);
  // From here on a source without coordinates may let go of its corners, since `texture_map` skips
  // triangles without coordinates before it asks for them. Materials, tags and smoothing bits are
  // still read below.
  if (!faces.mapped()) welded();
  // Input that leaves nothing after the weld is no error and makes no faces.
  if (faces.soup().triangles.empty()) return 0;
  const std::size_t before = entities.faces.size();
  QM_TRY(in_file("import", add_soup_faces(
                               entities, faces.soup(), faces.regions(merge_coplanar),
                               [&](std::span<const std::uint32_t> triangles) { return faces.attrs_of(triangles); },
                               faces.soft_edges(), counters)));
  // Counted as a difference, so that faces the container already had are left out.
  return entities.faces.size() - before;
}

}  // namespace qm
