/*
 * Builds solid band meshes along a path and holds the two passes that finish such a mesh. The
 * sections are checked, thinned near corners, turned into rows of shared points, and joined by
 * triangles for top, underside, sides, risers and open ends. Softening then marks edges by the
 * angle between normals, and joining gives coplanar neighbours a common polygon number. Both
 * passes find neighbours from sorted side uses, where order / 3 is the triangle and order % 3 its
 * side.
 */
#include "model/terrain/solid_band.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "model/terrain/terrain_index.h"

namespace qm {

double face_strip_area(std::span<const Vec3> strip, bool closed, const Mat4& measured_in) {
  const auto placed = [&](const Vec3& p) {
    // Foot and height are carried separately: the foot as a point, of which x and y count, and the
    // height as a vector, whose full length counts even when the transform tilts it.
    const Vec3 foot = mat4_transform_point(measured_in, {p.x, p.y, 0});
    return std::pair{Vec2{foot.x, foot.y}, length(mat4_transform_vector(measured_in, {0, 0, p.z}))};
  };
  double area = 0;
  const std::size_t pieces = closed || strip.empty() ? strip.size() : strip.size() - 1;
  for (std::size_t i = 0; i < pieces; ++i) {
    const auto [a, ha] = placed(strip[i]);
    const auto [b, hb] = placed(strip[(i + 1) % strip.size()]);
    area += distance(a, b) * (ha + hb) / 2;
  }
  return area;
}

namespace {

constexpr double kMinHalfWidth = 0.0005;
constexpr double kRiserStep = 0.001;
constexpr double kOnStation = 0.0005;
constexpr double kMinCornerExtent = 0.001;
constexpr double kMaxHeight = 1e9;
constexpr double kMinTriangleArea = 1e-6;

struct Corner {
  double station = 0;
  double extent = 0;
};

/// The points of one retained section: bottom, top and top after a riser, left and right.
struct SectionPoints {
  std::uint32_t bl = 0, br = 0, tl = 0, tr = 0, tl2 = 0, tr2 = 0;
};

std::vector<Corner> corner_zones(const PlanPath& path, double half_width) {
  std::vector<Corner> zones;
  for (const double s : path.stations) {
    const double m = length(path_miter_at(path, s));
    // By Pythagoras, how far the mitre reaches along the path: a mitre of length 1.414 gives an
    // extent of about half_width, and a length of 1 gives 0. The max keeps rounding below 1 from
    // putting a negative number under the root.
    const double extent = half_width * std::sqrt(std::max(m * m - 1, 0.0));
    if (extent > kMinCornerExtent) zones.push_back({s, extent});
  }
  return zones;
}

bool retained(const PlanPath& path, std::span<const Corner> zones, const WallSection& section) {
  // Kept even inside a corner zone, since dropping the section would lose the step.
  if (section.top_after - section.top_before > kRiserStep) return true;
  if (std::ranges::any_of(path.stations, [&](double s) { return std::abs(section.station - s) <= kOnStation; })) {
    return true;
  }
  // Other sections inside a corner's extent go, because their cross lines could cut the mitre line
  // and fold the band over on the inner side.
  return std::ranges::all_of(zones, [&](const Corner& zone) {
    return std::abs(section.station - zone.station) > zone.extent * 1.0001 + 0.001;
  });
}

double triangle_area(const TerrainMesh& mesh, const TriangleIndices& t) {
  return length(cross(mesh.points[t[1]] - mesh.points[t[0]], mesh.points[t[2]] - mesh.points[t[0]])) / 2;
}

}  // namespace

ModelResult<TerrainMesh> wall_from_sections(const PlanPath& path, std::span<const WallSection> sections, bool closed,
                                            const FaceAttrs& attrs, double half_width) {
  if (!std::isfinite(half_width) || !(half_width > kMinHalfWidth)) {
    return fail(ModelError::degenerate("the width must be positive"));
  }
  if (sections.size() < 2) return fail(ModelError::degenerate("a solid needs two sections"));
  if (sections.size() > kMaxWallSections) return fail(ModelError::limit_exceeded("sections"));
  for (const WallSection& s : sections) {
    if (!std::isfinite(s.station) || !std::isfinite(s.bottom) || !std::isfinite(s.top_before) ||
        !std::isfinite(s.top_after)) {
      return fail(ModelError::non_finite());
    }
  }
  const std::vector<Corner> zones = corner_zones(path, half_width);
  std::vector<WallSection> kept;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (i == 0 || i + 1 == sections.size() || retained(path, zones, sections[i])) kept.push_back(sections[i]);
  }

  TerrainMesh mesh;
  std::vector<SectionPoints> points;
  const std::size_t n = kept.size();
  for (std::size_t k = 0; k < n; ++k) {
    const WallSection& s = kept[k];
    const Vec2 p = path_point_at(path, s.station);
    const Vec2 m = path_miter_at(path, s.station) * half_width;
    double before = s.top_before;
    double after = s.top_after;
    // An open band's end has no neighbour on one side, so the top that faces outwards takes the
    // value of the inner one. No riser forms there, and the end caps can be plain quads.
    if (!closed && k == 0) before = after;
    if (!closed && k + 1 == n) after = before;
    // Heights can only rise from bottom to top1 to top2: a bottom of 0, a top before of 5 and a
    // top after of 3 give 5 for both tops.
    const double top1 = std::max(before, s.bottom);
    const double top2 = std::max(after, top1);
    const auto add = [&](Vec2 at, double z) {
      return add_terrain_point(mesh, at_height(at, std::clamp(z, -kMaxHeight, kMaxHeight)));
    };
    SectionPoints sp;
    sp.bl = QM_TRY(add(p + m, s.bottom));
    sp.br = QM_TRY(add(p - m, s.bottom));
    sp.tl = QM_TRY(add(p + m, top1));
    sp.tr = QM_TRY(add(p - m, top1));
    if (top2 - top1 > kRiserStep) {
      sp.tl2 = QM_TRY(add(p + m, top2));
      sp.tr2 = QM_TRY(add(p - m, top2));
    } else {
      // Sharing the indices is how the later steps recognise a section without a riser.
      sp.tl2 = sp.tl;
      sp.tr2 = sp.tr;
    }
    points.push_back(sp);
  }

  std::vector<TriangleIndices> triangles;
  const std::size_t spans = closed ? n : n - 1;
  for (std::size_t k = 0; k < spans; ++k) {
    const SectionPoints& a = points[k];
    const SectionPoints& b = points[(k + 1) % n];
    // A span runs from the upper top of a to the lower top of b; the step between b's two tops is
    // left to the riser at b.
    triangles.push_back({a.tr2, b.tr, b.tl});
    triangles.push_back({a.tr2, b.tl, a.tl2});
    triangles.push_back({a.br, a.bl, b.bl});
    triangles.push_back({a.br, b.bl, b.br});
    triangles.push_back({b.br, b.tr, a.tr2});
    // Fills the part of the side between a's two tops, so that the riser's lower corner is a
    // vertex of the side too and no gap opens along it.
    if (a.tr2 != a.tr) triangles.push_back({b.br, a.tr2, a.tr});
    triangles.push_back({b.br, a.tr, a.br});
    triangles.push_back({b.bl, a.tl2, b.tl});
    if (a.tl2 != a.tl) triangles.push_back({b.bl, a.tl, a.tl2});
    triangles.push_back({b.bl, a.bl, a.tl});
  }
  // A closed band's first section joins its last, so its riser comes first.
  for (std::size_t k = closed ? 0 : 1; k < n; ++k) {
    const SectionPoints& s = points[k];
    if (s.tl2 == s.tl) continue;
    triangles.push_back({s.tl, s.tr, s.tr2});
    triangles.push_back({s.tl, s.tr2, s.tl2});
  }
  if (!closed) {
    const SectionPoints& first = points.front();
    const SectionPoints& last = points.back();
    triangles.push_back({first.bl, first.br, first.tr2});
    triangles.push_back({first.bl, first.tr2, first.tl2});
    triangles.push_back({last.bl, last.tl2, last.tr2});
    triangles.push_back({last.bl, last.tr2, last.br});
  }
  for (const TriangleIndices& t : triangles) {
    // Where the top comes down to the bottom, side triangles collapse; they are dropped here.
    if (triangle_is_valid(mesh, t) && triangle_area(mesh, t) > kMinTriangleArea) {
      QM_TRY(add_terrain_triangle(mesh, t, attrs));
    }
  }
  soften_by_angle(mesh, kSoftAngle);
  join_flat_faces(mesh);
  return mesh;
}

void soften_by_angle(TerrainMesh& mesh, double angle) {
  const std::vector<std::optional<Vec3>> normals = triangle_normals(mesh);
  const std::vector<SideUse> uses = sorted_side_uses(mesh);
  const double c = std::cos(angle);
  for (std::size_t i = 0; i < uses.size();) {
    std::size_t end = i + 1;
    while (end < uses.size() && uses[end].key == uses[i].key) ++end;
    bool soft = false;
    // One use is a border and three or more are a junction: both stay hard, as does a side next to
    // a triangle without a normal.
    if (end - i == 2) {
      const std::optional<Vec3>& n0 = normals[uses[i].order / 3];
      const std::optional<Vec3>& n1 = normals[uses[i + 1].order / 3];
      soft = n0 && n1 && dot(*n0, *n1) >= c;
    }
    const TerrainPair side = terrain_pair_of_key(uses[i].key);
    mesh.edge_attrs[side] = EdgeAttrs{.soft = soft, .smooth = soft};
    i = end;
  }
}

void join_flat_faces(TerrainMesh& mesh, std::size_t first) {
  const std::vector<std::optional<Vec3>> normals = triangle_normals(mesh);
  const std::vector<SideUse> uses = sorted_side_uses(mesh);
  std::vector<std::array<std::uint32_t, 3>> beside(mesh.triangles.size(), {kOwnPolygon, kOwnPolygon, kOwnPolygon});
  for (std::size_t i = 0; i + 1 < uses.size(); ++i) {
    // Pairs triangles only across a side with exactly two uses: this test refuses a third use
    // after the pair, the next one a use before it.
    if (uses[i].key != uses[i + 1].key || (i + 2 < uses.size() && uses[i + 2].key == uses[i].key)) continue;
    if (i > 0 && uses[i - 1].key == uses[i].key) continue;
    const auto a = static_cast<std::uint32_t>(uses[i].order / 3), b = static_cast<std::uint32_t>(uses[i + 1].order / 3);
    beside[a][uses[i].order % 3] = b;
    beside[b][uses[i + 1].order % 3] = a;
  }
  first = std::min(first, mesh.triangles.size());
  // Cutting to first and growing again clears the old numbers of the triangles that are to be
  // joined.
  mesh.triangle_polygons.resize(first, kOwnPolygon);
  mesh.triangle_polygons.resize(mesh.triangles.size(), kOwnPolygon);
  std::uint32_t next = 0;
  for (std::size_t t = 0; t < first; ++t) {
    if (const std::uint32_t polygon = mesh.triangle_polygons[t]; polygon != kOwnPolygon) {
      next = std::max(next, polygon + 1);
    }
  }
  std::vector<std::uint32_t> work;
  for (auto seed = static_cast<std::uint32_t>(first); seed < mesh.triangles.size(); ++seed) {
    if (mesh.triangle_polygons[seed] != kOwnPolygon || !normals[seed]) continue;
    const Vec3 normal = *normals[seed];
    const Vec3 origin = mesh.points[mesh.triangles[seed][0]];
    // Measured against the seed's plane and not the previous triangle's, so small tilts cannot add
    // up along a gently curved run. The positive dot product keeps out a triangle folded back onto
    // the plane.
    const auto in_plane = [&](std::uint32_t t) {
      return normals[t] && dot(*normals[t], normal) > 0 && std::ranges::all_of(mesh.triangles[t], [&](std::uint32_t p) {
               return std::abs(dot(mesh.points[p] - origin, normal)) <= kFlatFaceGap;
             });
    };
    const std::uint32_t polygon = next++;
    mesh.triangle_polygons[seed] = polygon;
    work.assign(1, seed);
    while (!work.empty()) {
      const std::uint32_t t = work.back();
      work.pop_back();
      for (const std::uint32_t other : beside[t]) {
        if (other == kOwnPolygon || other < first || mesh.triangle_polygons[other] != kOwnPolygon || !in_plane(other)) {
          continue;
        }
        // Marked when pushed, so a triangle reached from two neighbours enters the work list once.
        mesh.triangle_polygons[other] = polygon;
        work.push_back(other);
      }
    }
  }
}

}  // namespace qm
