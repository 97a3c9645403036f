#include "model/terrain/terrain_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <unordered_set>
#include <utility>

#include "model/edit/arguments.h"
#include "model/edit/import.h"

namespace qm {
namespace {

const FaceAttrs kDefaultFaceAttrs{};

/// Twice the signed plan area of a triangle.
double plan_cross(const TerrainMesh& mesh, const TriangleIndices& t) {
  const Vec3& p0 = mesh.points[t[0]];
  const Vec3& p1 = mesh.points[t[1]];
  const Vec3& p2 = mesh.points[t[2]];
  return (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
}

std::int64_t cell_coordinate(double value, double cell) {
  const double c = std::floor(value / cell);
  if (std::isnan(c)) return 0;
  return static_cast<std::int64_t>(std::clamp(c, -9e15, 9e15));
}

ModelError too_many_points() { return ModelError::limit_exceeded("terrain points"); }

/// The sides of a triangle in the order of `SideUse`: corner 0 to 1, 1 to 2 and 0 to 2.
std::array<TerrainPair, 3> triangle_sides(const TriangleIndices& t) {
  return {terrain_pair(t[0], t[1]), terrain_pair(t[1], t[2]), terrain_pair(t[0], t[2])};
}

/// Whether every corner of every triangle is a point of the mesh, so that sides can be counted out by point.
bool corners_are_points(const TerrainMesh& mesh) {
  return std::ranges::all_of(mesh.triangles,
                             [&](const TriangleIndices& t) { return std::ranges::max(t) < mesh.points.size(); });
}

}  // namespace

ModelResult<std::uint32_t> add_terrain_point(TerrainMesh& mesh, const Vec3& point) {
  if (mesh.points.size() >= kMaxTerrainPoints) return fail(too_many_points());
  mesh.points.push_back(point);
  return static_cast<std::uint32_t>(mesh.points.size() - 1);
}

ModelResult<> add_terrain_triangle(TerrainMesh& mesh, TriangleIndices corners, FaceAttrs attrs,
                                   std::optional<FaceId> source, std::uint32_t polygon) {
  if (mesh.triangles.size() >= kMaxTerrainTriangles) return fail(ModelError::limit_exceeded("terrain triangles"));
  // Readers tolerate short lists; a triangle appended after them must still find its own entries.
  mesh.triangle_attrs.resize(mesh.triangles.size());
  mesh.triangle_faces.resize(mesh.triangles.size());
  if (polygon != kOwnPolygon || !mesh.triangle_polygons.empty()) {
    mesh.triangle_polygons.resize(mesh.triangles.size(), kOwnPolygon);
    mesh.triangle_polygons.push_back(polygon);
  }
  mesh.triangles.push_back(corners);
  mesh.triangle_attrs.push_back(std::move(attrs));
  mesh.triangle_faces.push_back(source);
  return {};
}

ModelResult<TerrainMesh> terrain_mesh_from_points(std::span<const Vec3> points,
                                                  std::span<const TriangleIndices> triangles) {
  if (points.size() > kMaxTerrainPoints) return fail(too_many_points());
  TerrainMesh mesh;
  mesh.points.assign(points.begin(), points.end());
  for (const TriangleIndices& triangle : triangles) QM_TRY(add_terrain_triangle(mesh, triangle));
  return mesh;
}

bool triangle_is_valid(const TerrainMesh& mesh, const TriangleIndices& triangle) {
  return std::ranges::all_of(triangle, [&](std::uint32_t corner) { return corner < mesh.points.size(); });
}

double triangle_plan_width(const Vec3& a, const Vec3& b, const Vec3& c) {
  const double longest = std::max({distance(a.xy(), b.xy()), distance(b.xy(), c.xy()), distance(c.xy(), a.xy())});
  return longest > 0 ? std::abs(cross(b.xy() - a.xy(), c.xy() - a.xy())) / longest : 0;
}

const FaceAttrs& terrain_triangle_attrs(const TerrainMesh& mesh, std::size_t triangle) {
  return triangle < mesh.triangle_attrs.size() ? mesh.triangle_attrs[triangle] : kDefaultFaceAttrs;
}

std::optional<FaceId> terrain_triangle_face(const TerrainMesh& mesh, std::size_t triangle) {
  return triangle < mesh.triangle_faces.size() ? mesh.triangle_faces[triangle] : std::nullopt;
}

std::uint32_t terrain_triangle_polygon(const TerrainMesh& mesh, std::size_t triangle) {
  return triangle < mesh.triangle_polygons.size() ? mesh.triangle_polygons[triangle] : kOwnPolygon;
}

EdgeAttrs terrain_edge_attrs(const TerrainMesh& mesh, std::uint32_t a, std::uint32_t b) {
  const EdgeAttrs* found = mesh.edge_attrs.find(terrain_pair(a, b));
  return found ? *found : kTerrainEdgeDefault;
}

std::unordered_map<std::uint64_t, std::uint32_t> terrain_edge_counts(const TerrainMesh& mesh) {
  std::unordered_map<std::uint64_t, std::uint32_t> counts;
  counts.reserve(2 * mesh.triangles.size());
  for (const auto& [a, b, c] : mesh.triangles) {
    for (const TerrainPair& side : {terrain_pair(a, b), terrain_pair(b, c), terrain_pair(a, c)}) {
      ++counts[terrain_pair_key(side)];
    }
  }
  return counts;
}

std::vector<std::optional<std::uint32_t>> triangle_neighbours(const TriangleIndices& triangle,
                                                              const TerrainSideMap& sides, std::size_t first,
                                                              std::size_t last) {
  std::vector<std::optional<std::uint32_t>> found;
  for (std::size_t k = first; k < std::min<std::size_t>(last, 3); ++k) {
    const auto held = sides.find(terrain_pair_key(terrain_pair(triangle[k], triangle[(k + 1) % 3])));
    const bool holds =
        held != sides.end() && held->second >= 0 && held->second <= std::numeric_limits<std::uint32_t>::max();
    found.push_back(holds ? std::optional(static_cast<std::uint32_t>(held->second)) : std::nullopt);
  }
  return found;
}

std::vector<SideUse> sorted_side_uses(const TerrainMesh& mesh) {
  std::vector<SideUse> uses(3 * mesh.triangles.size());
  if (!corners_are_points(mesh)) {
    for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
      const auto sides = triangle_sides(mesh.triangles[k]);
      for (std::size_t j = 0; j < 3; ++j) uses[3 * k + j] = {terrain_pair_key(sides[j]), 3 * k + j};
    }
    std::ranges::sort(uses, {}, [](const SideUse& use) { return std::pair(use.key, use.order); });
    return uses;
  }
  // The uses counted out by their lower point, in the order of use, and each point's few then put in order by the
  // other point: the order of a sort by key and order, which on a large mesh reads and writes memory only near
  // where the triangles lead.
  std::vector<std::uint32_t> ends(mesh.points.size() + 1);
  for (const TriangleIndices& t : mesh.triangles) {
    for (const TerrainPair& side : triangle_sides(t)) ++ends[side.first + 1];
  }
  std::partial_sum(ends.begin(), ends.end(), ends.begin());
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    const auto sides = triangle_sides(mesh.triangles[k]);
    for (std::size_t j = 0; j < 3; ++j) uses[ends[sides[j].first]++] = {terrain_pair_key(sides[j]), 3 * k + j};
  }
  // Each point's uses now end where the next point's begin, and stand in the order of use.
  constexpr std::size_t kFewUses = 16;
  std::size_t begin = 0;
  for (const std::uint32_t end : ends) {
    const std::span<SideUse> point_uses(uses.data() + begin, end - begin);
    if (point_uses.size() <= kFewUses) {
      for (std::size_t i = 1; i < point_uses.size(); ++i) {
        const SideUse use = point_uses[i];
        std::size_t at = i;
        for (; at > 0 && point_uses[at - 1].key > use.key; --at) point_uses[at] = point_uses[at - 1];
        point_uses[at] = use;
      }
    } else {
      std::ranges::stable_sort(point_uses, {}, &SideUse::key);
    }
    begin = end;
  }
  return uses;
}

void harden_terrain_border(TerrainMesh& mesh) {
  const std::vector<SideUse> uses = sorted_side_uses(mesh);
  for (std::size_t i = 0; i < uses.size(); ++i) {
    if (!side_used_once(uses, i)) continue;
    EdgeAttrs& attrs = mesh.edge_attrs[terrain_pair_of_key(uses[i].key)];
    attrs.soft = false;
    attrs.smooth = false;
  }
}

void orient_terrain_triangles(TerrainMesh& mesh) {
  // Kept triangles move down in place, so that a large mesh needs no second set of lists.
  mesh.triangle_attrs.resize(mesh.triangles.size());
  mesh.triangle_faces.resize(mesh.triangles.size());
  const bool has_polygons = !mesh.triangle_polygons.empty();
  if (has_polygons) mesh.triangle_polygons.resize(mesh.triangles.size(), kOwnPolygon);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    const auto [i0, i1, i2] = mesh.triangles[k];
    if (!triangle_is_valid(mesh, mesh.triangles[k])) continue;
    const double d = plan_cross(mesh, mesh.triangles[k]);
    if (!std::isfinite(d) || std::abs(d) <= 1e-12) continue;
    mesh.triangles[kept] = d > 0 ? TriangleIndices{i0, i1, i2} : TriangleIndices{i0, i2, i1};
    if (kept != k) {
      mesh.triangle_attrs[kept] = std::move(mesh.triangle_attrs[k]);
      mesh.triangle_faces[kept] = mesh.triangle_faces[k];
      if (has_polygons) mesh.triangle_polygons[kept] = mesh.triangle_polygons[k];
    }
    ++kept;
  }
  mesh.triangles.resize(kept);
  mesh.triangle_attrs.resize(kept);
  mesh.triangle_faces.resize(kept);
  if (has_polygons) mesh.triangle_polygons.resize(kept);
}

double mesh_plan_area(const TerrainMesh& mesh) {
  double area = 0;
  for (const TriangleIndices& t : mesh.triangles) {
    if (triangle_is_valid(mesh, t)) area += std::abs(plan_cross(mesh, t)) / 2;
  }
  return area;
}

double mesh_surface_area(const TerrainMesh& mesh) {
  double area = 0;
  for (const TriangleIndices& t : mesh.triangles) {
    if (!triangle_is_valid(mesh, t)) continue;
    const Vec3& p0 = mesh.points[t[0]];
    area += length(cross(mesh.points[t[1]] - p0, mesh.points[t[2]] - p0)) / 2;
  }
  return area;
}

namespace {

/// One line for each side with the attributes stored for it, in the order of first use.
std::vector<IndexedEdge> terrain_lines(const TerrainMesh& mesh) {
  const std::span<const TerrainEdgeTable::Entry> entries = mesh.edge_attrs.entries();
  const auto line_of = [&](TerrainPair side, const EdgeAttrs* attrs) {
    return IndexedEdge{.attrs = attrs ? *attrs : kTerrainEdgeDefault, .a = side.first, .b = side.second};
  };
  std::vector<IndexedEdge> lines;
  const auto sorted_out = [&] {
    // Sides in the order of their first use, each named once.
    const std::vector<SideUse> uses = sorted_side_uses(mesh);
    std::vector<std::uint64_t> first_orders;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      if (i == 0 || uses[i - 1].key != uses[i].key) first_orders.push_back(uses[i].order << 32 | i);
    }
    std::ranges::sort(first_orders);
    for (const std::uint64_t first : first_orders) {
      const TerrainPair side = terrain_pair_of_key(uses[static_cast<std::uint32_t>(first)].key);
      lines.push_back(line_of(side, mesh.edge_attrs.find(side)));
    }
    return lines;
  };
  if (!corners_are_points(mesh)) return sorted_out();
  // The triangles are walked once, in order, and each side is looked for among the sides already met at its lower
  // point, which are few and lie near each other: the first use of a side makes its line. Stored attributes laid in
  // ascending order, as the generators lay them, are looked for among those of the same lower point.
  const std::size_t points = mesh.points.size();
  // The other points of the sides met at each point, from where that point's room begins up to its end so far.
  std::vector<std::uint32_t> met_end(points + 1);
  for (const TriangleIndices& t : mesh.triangles) {
    for (const TerrainPair& side : triangle_sides(t)) ++met_end[side.first + 1];
  }
  // The hub of a fan, as a far corner joined to a finely sampled outline, would be searched once for each of its sides.
  constexpr std::uint32_t kManySides = 64;
  if (std::ranges::max(met_end) > kManySides) return sorted_out();
  std::partial_sum(met_end.begin(), met_end.end(), met_end.begin());
  const std::vector<std::uint32_t> met_begin(met_end.begin(), met_end.end() - 1);
  std::vector<std::uint32_t> met(3 * mesh.triangles.size());
  std::vector<std::uint32_t> stored_begin;
  if (mesh.edge_attrs.ascending()) {
    stored_begin.assign(points + 1, 0);
    for (const auto& [side, attrs] : entries) {
      if (side.first < points) ++stored_begin[side.first + 1];
    }
    std::partial_sum(stored_begin.begin(), stored_begin.end(), stored_begin.begin());
  }
  lines.reserve(std::min(3 * points, met.size()));
  for (const TriangleIndices& t : mesh.triangles) {
    for (const TerrainPair& side : triangle_sides(t)) {
      const auto first_met = met.begin() + met_begin[side.first];
      const auto end_met = met.begin() + met_end[side.first];
      if (std::find(first_met, end_met, side.second) != end_met) continue;
      *end_met = side.second;
      ++met_end[side.first];
      const EdgeAttrs* attrs = nullptr;
      if (!mesh.edge_attrs.ascending()) {
        attrs = mesh.edge_attrs.find(side);
      } else {
        const auto from = entries.begin() + stored_begin[side.first];
        const auto to = entries.begin() + stored_begin[side.first + 1];
        const auto stored = std::find_if(from, to, [&](const auto& entry) { return entry.first == side; });
        if (stored != to) attrs = &stored->second;
      }
      lines.push_back(line_of(side, attrs));
    }
  }
  return lines;
}

/// The faces that the triangles of a mesh with polygons make, in the order of each face's first triangle: a triangle
/// alone, or the loops of a polygon that several share, its outer loop first.
struct TerrainFaces {
  /// The first triangle of each face, and where its loops end in `loop_ends`: a face without loops is that triangle.
  std::vector<std::uint32_t> triangle;
  std::vector<std::uint32_t> loops_end;
  /// Where each loop ends in `corners`.
  std::vector<std::uint32_t> loop_ends;
  std::vector<std::uint32_t> corners;
  /// The sides inside a polygon, which are no edges.
  std::unordered_set<std::uint64_t> inner_sides;
  /// For each point, whether it left the polygons' loops; empty when none did.
  std::vector<bool> dropped;
  /// The sides that stand for the runs of sides between polygons that lost their points.
  std::vector<IndexedEdge> joined;

  std::size_t size() const { return triangle.size(); }

  void add_triangle(std::uint32_t k) {
    triangle.push_back(k);
    loops_end.push_back(static_cast<std::uint32_t>(loop_ends.size()));
  }
};

/// Twice the area vector of a loop, measured from its first point.
Vec3 loop_area_vector(std::span<const Vec3> points, std::span<const std::uint32_t> loop) {
  Vec3 sum{0, 0, 0};
  const Vec3& origin = points[loop[0]];
  for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
    sum = sum + cross(points[loop[i]] - origin, points[loop[i + 1]] - origin);
  }
  return sum;
}

/// Adds the face of a polygon's triangles: the sides that one of them uses alone, joined end to end into loops, the
/// largest first. Adds nothing and answers false where they are not one piece whose loops run apart: where two
/// triangles of it use a side the same way or three use one, where the loops meet at a point, or where more than one
/// loop faces the way the largest does.
bool add_polygon(const TerrainMesh& mesh, std::span<const std::uint32_t> triangles, TerrainFaces& faces) {
  struct SideUses {
    std::uint32_t from = 0;
    std::uint32_t count = 0;
  };
  std::unordered_map<std::uint64_t, SideUses> sides;
  for (const std::uint32_t k : triangles) {
    const TriangleIndices& t = mesh.triangles[k];
    if (!triangle_is_valid(mesh, t)) return false;
    for (std::size_t j = 0; j < 3; ++j) {
      const std::uint32_t u = t[j], v = t[(j + 1) % 3];
      if (u == v) return false;
      const auto [at, added] = sides.try_emplace(terrain_pair_key(terrain_pair(u, v)), SideUses{u, 0});
      if (++at->second.count > 2 || (!added && at->second.from == u)) return false;
    }
  }
  std::unordered_map<std::uint32_t, std::uint32_t> next;
  std::vector<std::uint32_t> starts;
  for (const std::uint32_t k : triangles) {
    const TriangleIndices& t = mesh.triangles[k];
    for (std::size_t j = 0; j < 3; ++j) {
      if (sides.at(terrain_pair_key(terrain_pair(t[j], t[(j + 1) % 3]))).count != 1) continue;
      if (!next.emplace(t[j], t[(j + 1) % 3]).second) return false;
      starts.push_back(t[j]);
    }
  }
  std::vector<std::vector<std::uint32_t>> loops;
  for (const std::uint32_t start : starts) {
    if (!next.contains(start)) continue;
    std::vector<std::uint32_t>& loop = loops.emplace_back();
    std::uint32_t at = start;
    do {
      const auto found = next.find(at);
      if (found == next.end()) return false;
      loop.push_back(at);
      at = found->second;
      next.erase(found);
    } while (at != start);
    if (loop.size() < 3) return false;
  }
  if (loops.empty()) return false;
  std::vector<Vec3> normals;
  for (const std::vector<std::uint32_t>& loop : loops) normals.push_back(loop_area_vector(mesh.points, loop));
  const std::size_t outer = static_cast<std::size_t>(
      std::ranges::max_element(normals, {}, [](const Vec3& n) { return length(n); }) - normals.begin());
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (i != outer && !(dot(normals[i], normals[outer]) < 0)) return false;
  }
  std::swap(loops[0], loops[outer]);
  faces.triangle.push_back(triangles.front());
  for (const std::vector<std::uint32_t>& loop : loops) {
    faces.corners.insert(faces.corners.end(), loop.begin(), loop.end());
    faces.loop_ends.push_back(static_cast<std::uint32_t>(faces.corners.size()));
  }
  faces.loops_end.push_back(static_cast<std::uint32_t>(faces.loop_ends.size()));
  for (const auto& [key, uses] : sides) {
    if (uses.count == 2) faces.inner_sides.insert(key);
  }
  return true;
}

/// Where only two polygons share a point, off the mesh's rim and on a straight run of the side between them, it is a
/// corner of neither: the run becomes one side of each. Such points are where the pieces of a polygon met its side.
void join_straight_runs(const TerrainMesh& mesh, TerrainFaces& faces) {
  constexpr std::uint8_t kKept = std::numeric_limits<std::uint8_t>::max();
  std::vector<std::uint8_t> uses(mesh.points.size(), 0);
  for (std::size_t f = 0; f < faces.size(); ++f) {
    if (faces.loops_end[f] != (f == 0 ? 0 : faces.loops_end[f - 1])) continue;
    for (const std::uint32_t corner : mesh.triangles[faces.triangle[f]]) {
      if (corner < uses.size()) uses[corner] = kKept;
    }
  }
  for (const std::uint32_t corner : faces.corners) uses[corner] = uses[corner] == kKept ? kKept : uses[corner] + 1;
  const std::vector<SideUse> sides = sorted_side_uses(mesh);
  for (std::size_t i = 0; i < sides.size(); ++i) {
    if (!side_used_once(sides, i)) continue;
    const TerrainPair side = terrain_pair_of_key(sides[i].key);
    if (side.second < uses.size()) uses[side.first] = uses[side.second] = kKept;
  }
  const auto may_go = [&](std::uint32_t point) { return uses[point] == 2; };
  const auto on_segment = [&](std::uint32_t point, std::uint32_t from, std::uint32_t to) {
    const Vec3 a = mesh.points[from], d = mesh.points[to] - a, v = mesh.points[point] - a;
    const double length2 = dot(d, d);
    const double t = dot(v, d) / length2;
    return length2 > 0 && t > 0 && t < 1 && length(v - d * t) <= 1e-7 + 1e-9 * std::sqrt(length2);
  };
  std::vector<std::uint32_t> corners, loop_ends;
  corners.reserve(faces.corners.size());
  std::unordered_set<std::uint64_t> joined;
  for (std::size_t l = 0; l < faces.loop_ends.size(); ++l) {
    const std::span<const std::uint32_t> loop(faces.corners.data() + (l == 0 ? 0 : faces.loop_ends[l - 1]),
                                              faces.corners.data() + faces.loop_ends[l]);
    const std::size_t n = loop.size();
    const auto start = std::ranges::find_if_not(loop, may_go);
    if (start == loop.end()) {
      corners.insert(corners.end(), loop.begin(), loop.end());
      loop_ends.push_back(static_cast<std::uint32_t>(corners.size()));
      continue;
    }
    const auto first = static_cast<std::size_t>(start - loop.begin());
    std::size_t i = first;
    do {
      const std::uint32_t from = loop[i];
      corners.push_back(from);
      std::size_t j = (i + 1) % n;
      while (may_go(loop[j])) j = (j + 1) % n;
      const std::uint32_t to = loop[j];
      bool straight = j != (i + 1) % n;
      for (std::size_t k = (i + 1) % n; straight && k != j; k = (k + 1) % n) straight = on_segment(loop[k], from, to);
      if (straight) {
        if (faces.dropped.empty()) faces.dropped.resize(mesh.points.size());
        for (std::size_t k = (i + 1) % n; k != j; k = (k + 1) % n) faces.dropped[loop[k]] = true;
        if (joined.insert(terrain_pair_key(terrain_pair(from, to))).second) {
          faces.joined.push_back({.attrs = terrain_edge_attrs(mesh, from, loop[(i + 1) % n]), .a = from, .b = to});
        }
      } else {
        for (std::size_t k = (i + 1) % n; k != j; k = (k + 1) % n) corners.push_back(loop[k]);
      }
      i = j;
    } while (i != first);
    loop_ends.push_back(static_cast<std::uint32_t>(corners.size()));
  }
  faces.corners = std::move(corners);
  faces.loop_ends = std::move(loop_ends);
}

TerrainFaces terrain_faces(const TerrainMesh& mesh) {
  TerrainFaces faces;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> members;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (const std::uint32_t polygon = terrain_triangle_polygon(mesh, k); polygon != kOwnPolygon) {
      members[polygon].push_back(static_cast<std::uint32_t>(k));
    }
  }
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    const std::uint32_t polygon = terrain_triangle_polygon(mesh, k);
    if (polygon == kOwnPolygon) {
      faces.add_triangle(static_cast<std::uint32_t>(k));
      continue;
    }
    const std::vector<std::uint32_t>& triangles = members.at(polygon);
    if (triangles.front() != k) continue;
    if (triangles.size() < 2 || !add_polygon(mesh, triangles, faces)) {
      for (const std::uint32_t t : triangles) faces.add_triangle(t);
    }
  }
  join_straight_runs(mesh, faces);
  return faces;
}

/// Face `f` of the list, as a polygon of the mesh's points.
void terrain_face(const TerrainMesh& mesh, const TerrainFaces& faces, std::size_t f, IndexedFace& out) {
  out.attrs = terrain_triangle_attrs(mesh, faces.triangle[f]);
  out.holes.clear();
  const std::uint32_t first = f == 0 ? 0 : faces.loops_end[f - 1];
  if (first == faces.loops_end[f]) {
    const auto [a, b, c] = mesh.triangles[faces.triangle[f]];
    out.outer.assign({a, b, c});
    return;
  }
  for (std::uint32_t l = first; l < faces.loops_end[f]; ++l) {
    const auto begin = faces.corners.begin() + (l == 0 ? 0 : faces.loop_ends[l - 1]);
    const auto end = faces.corners.begin() + faces.loop_ends[l];
    if (l == first) {
      out.outer.assign(begin, end);
    } else {
      out.holes.emplace_back(begin, end);
    }
  }
}

/// The lines of a mesh but for the sides inside its polygons.
std::vector<IndexedEdge> polygon_lines(const TerrainMesh& mesh, const TerrainFaces& faces) {
  std::vector<IndexedEdge> lines = terrain_lines(mesh);
  if (!faces.inner_sides.empty() || !faces.dropped.empty()) {
    std::erase_if(lines, [&](const IndexedEdge& line) {
      return faces.inner_sides.contains(terrain_pair_key(terrain_pair(line.a, line.b))) ||
             (std::max(line.a, line.b) < faces.dropped.size() && (faces.dropped[line.a] || faces.dropped[line.b]));
    });
  }
  lines.insert(lines.end(), faces.joined.begin(), faces.joined.end());
  return lines;
}

}  // namespace

IndexedMesh terrain_geometry(const TerrainMesh& mesh) {
  IndexedMesh geometry;
  geometry.positions = mesh.points;
  if (!mesh.triangle_polygons.empty()) {
    const TerrainFaces faces = terrain_faces(mesh);
    geometry.faces.resize(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) terrain_face(mesh, faces, f, geometry.faces[f]);
    geometry.edges = polygon_lines(mesh, faces);
    return geometry;
  }
  geometry.faces.reserve(mesh.triangles.size());
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    const auto [a, b, c] = mesh.triangles[k];
    geometry.faces.push_back({.attrs = terrain_triangle_attrs(mesh, k), .outer = {a, b, c}, .holes = {}});
  }
  geometry.edges = terrain_lines(mesh);
  return geometry;
}

ModelResult<> import_terrain_geometry(Entities& entities, const TerrainMesh& mesh) {
  // The checks of `import_indexed_mesh`, in its order.
  QM_TRY(require_points(mesh.points));
  std::vector<bool> used(mesh.points.size());
  for (const TriangleIndices& triangle : mesh.triangles) {
    for (const std::uint32_t corner : triangle) {
      if (corner >= used.size()) return fail(ModelError::invalid_model("import: vertex index out of range"));
      used[corner] = true;
    }
  }
  std::vector<IndexedFace> run;
  if (!mesh.triangle_polygons.empty()) {
    // A point inside a polygon is no vertex.
    const TerrainFaces faces = terrain_faces(mesh);
    const std::vector<IndexedEdge> lines = polygon_lines(mesh, faces);
    used.assign(used.size(), false);
    for (const IndexedEdge& line : lines) used[line.a] = used[line.b] = true;
    for (std::size_t f = 0; f < faces.size(); ++f) {
      if (faces.loops_end[f] == (f == 0 ? 0 : faces.loops_end[f - 1])) {
        for (const std::uint32_t corner : mesh.triangles[faces.triangle[f]]) used[corner] = true;
      }
    }
    for (const std::uint32_t corner : faces.corners) used[corner] = true;
    const auto runs = [&](std::size_t first, std::size_t count) {
      run.resize(count);
      for (std::size_t i = 0; i < count; ++i) terrain_face(mesh, faces, first + i, run[i]);
      return std::span<const IndexedFace>(run);
    };
    QM_TRY(import_face_runs(entities, mesh.points, faces.size(), runs, lines, used));
    return {};
  }
  const std::vector<IndexedEdge> lines = terrain_lines(mesh);
  // Each run's polygons keep their lists for the next run.
  const auto runs = [&](std::size_t first, std::size_t count) {
    run.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto [a, b, c] = mesh.triangles[first + i];
      run[i].attrs = terrain_triangle_attrs(mesh, first + i);
      run[i].outer.assign({a, b, c});
    }
    return std::span<const IndexedFace>(run);
  };
  QM_TRY(import_face_runs(entities, mesh.points, mesh.triangles.size(), runs, lines, used));
  return {};
}

std::vector<FaceId> terrain_source_faces(const TerrainMesh& mesh) {
  std::vector<FaceId> faces;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (const std::optional<FaceId> face = terrain_triangle_face(mesh, k)) faces.push_back(*face);
  }
  std::ranges::sort(faces);
  faces.erase(std::ranges::unique(faces).begin(), faces.end());
  return faces;
}

PlanCell plan_cell(Vec2 point, double cell) { return {cell_coordinate(point.x, cell), cell_coordinate(point.y, cell)}; }

std::size_t PlanPointGrid::slot_of(PlanCell cell) const {
  const std::size_t mask = slots_.size() - 1;
  // Neighbouring cells hash to neighbouring values, which would make long runs in the table: mix them apart.
  std::uint64_t h = PlanCellHash{}(cell);
  h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdULL;
  for (std::size_t at = static_cast<std::size_t>(h ^ (h >> 33)) & mask;; at = (at + 1) & mask) {
    if (slots_[at].first == kNone || slots_[at].cell == cell) return at;
  }
}

void PlanPointGrid::grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
  for (const Slot& slot : old) {
    if (slot.first != kNone) slots_[slot_of(slot.cell)] = slot;
  }
}

ModelResult<std::uint32_t> PlanPointGrid::find_or_add(std::vector<Vec3>& points, const Vec3& point) {
  const auto [cx, cy] = plan_cell(point.xy(), cell_);
  if (2 * (used_ + 1) > slots_.size()) grow();
  for (std::int64_t dy = -1; dy <= 1; ++dy) {
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      const Slot& slot = slots_[slot_of({cx + dx, cy + dy})];
      for (std::uint32_t e = slot.first; e != kNone; e = entries_[e].next) {
        const std::uint32_t index = entries_[e].index;
        if (index < points.size() && distance(points[index].xy(), point.xy()) <= cell_) return index;
      }
    }
  }
  if (points.size() >= kMaxTerrainPoints) return fail(too_many_points());
  points.push_back(point);
  const auto index = static_cast<std::uint32_t>(points.size() - 1);
  const auto entry = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({index});
  Slot& slot = slots_[slot_of({cx, cy})];
  if (slot.first == kNone) {
    slot = {{cx, cy}, entry, entry};
    ++used_;
  } else {
    entries_[slot.last].next = entry;
    slot.last = entry;
  }
  return index;
}

bool PlanPointNearness::near(PlanCell centre, int dy, Vec2 point) const {
  for (std::int64_t dx = -1; dx <= 1; ++dx) {
    const auto found = cells_.find({centre.first + dx, centre.second + dy});
    if (found == cells_.end()) continue;
    for (const Vec2 stored : found->second) {
      if (distance(stored, point) < tolerance_) return true;
    }
  }
  return false;
}

void PlanPointNearness::add(Vec2 point) { cells_[plan_cell(point, cell_)].push_back(point); }

}  // namespace qm
