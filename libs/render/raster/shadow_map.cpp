/*
 * Fits a box along the sun's rays around a scene, draws the nearest depths into a square map over
 * it, and compares points with that map. The constructor first indexes triangles and edges by row,
 * then draws the map in strips of rows, one Strip object to each, which share the depth array
 * without locks because their rows do not overlap. Afterwards a caller takes an offset from bias
 * and passes it to lit_fraction.
 */
#include "render/raster/shadow_map.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <span>

#include "base/parallel.h"
#include "render/raster/raster_view.h"
#include "render/raster/row_index.h"
#include "render/raster/scan.h"

namespace qm {
namespace {

// The sine of the lowest sun height accepted; shadow_frustum divides by the sun's z.
constexpr double kLowestSun = 0.001;
/// A face that is less opaque than this on either side casts no shadow.
constexpr float kLeastCastingAlpha = 0.7f * 255;
constexpr std::size_t kStripRows = 32;

// The less opaque side decides: the limit is 178.5, so an alpha of 179 on both sides casts and 178
// on one does not.
bool casts_shadow(const MeshFace& face) {
  return !face.hidden && std::min(face.front.color.a, face.back.color.a) >= kLeastCastingAlpha;
}

/// The rows of a map of `size` texels that the points span; none when one of them is not finite.
PixelRange rows_spanned(std::span<const Vec3> points, int size) {
  Aabb bounds;
  for (const Vec3& point : points) {
    if (!is_finite(point)) return {};
    bounds.add(point);
  }
  // The extra row either side is for the sides, which are drawn by the texel they fall in and not
  // by its centre. Heights 2.7 to 2.9 hold no centre, but widened to 1.7..3.9 they give rows 2 and
  // 3.
  return centres_between(bounds.min.y - 1, bounds.max.y + 1, {0, size});
}

}  // namespace

std::optional<ShadowFrustum> shadow_frustum(const Aabb& scene, const Vec3& to_sun, ShadowReach reach) {
  const auto sun = vec3_normalize_checked(to_sun);
  if (!sun || sun->z <= kLowestSun || scene.empty() || !is_finite(scene.min) || !is_finite(scene.max))
    return std::nullopt;
  // With the sun straight overhead this vector is zero and has no direction, so the x axis stands
  // in.
  const Vec3 axis_u = vec3_normalize_checked({-sun->y, sun->x, 0}).value_or(kUnitX);
  ShadowFrustum frustum{axis_u, cross(*sun, axis_u), -*sun, {}, {}};
  const double size = std::max(aabb_diagonal(scene), 1.0);

  Aabb lit;
  for (unsigned i = 0; i < 8; ++i) {
    const Vec3 corner = scene.corner(i);
    lit.add(frustum.to_light(corner));
    if (reach == ShadowReach::SceneAndGround && corner.z >= 0) {
      // Slides the corner down its ray to z = 0: at height 10 with a sun z of 0.5 it travels 20
      // units. The cap keeps a low sun from stretching the box, and so the texels, without limit.
      lit.add(frustum.to_light(corner - *sun * std::min(corner.z / sun->z, 20 * size)));
    }
  }
  if (reach == ShadowReach::SceneAndGround) {
    lit.add(frustum.to_light(at_height(scene.min.xy(), 0)));
    lit.add(frustum.to_light(at_height(scene.max.xy(), 0)));
  }
  // The margin is at least 1.02, so even a flat scene has a width and height that the map can
  // divide by.
  lit = lit.grown(0.02 * size + 1);
  if (!is_finite(lit.min) || !is_finite(lit.max)) return std::nullopt;
  frustum.min = lit.min;
  frustum.max = lit.max;
  return frustum;
}

/// Some rows of a map that one thread draws. Points are (column, row, depth).
class ShadowMap::Strip {
 public:
  Strip(ShadowMap& map, PixelRange rows) : map_(map), rows_(rows), columns_{0, map.size_} {
    // The array is allocated uninitialised, so each strip must clear its rows before it draws.
    // Infinity is never less than a finite depth, so untouched texels count as lit.
    std::fill_n(&texel(0, rows.begin), rows.size() * map.size_, std::numeric_limits<float>::infinity());
  }

  void draw_triangle(const std::array<Vec3, 3>& corners) {
    const auto& [a, b, c] = corners;
    // The sides are drawn too, so that what is thinner than a texel still casts a shadow.
    draw_segment(a, b);
    draw_segment(b, c);
    const auto scan = TriangleScan::of(a.xy(), b.xy(), c.xy());
    if (!scan) return;
    // Without area the corners lie in one line as seen from the sun, and the two sides drawn above
    // already run across this one.
    draw_segment(c, a);

    const ScreenPlane depth = scan->interpolate(a.z, b.z, c.z);
    const PixelRange rows = scan->rows(rows_);
    for (int y = rows.begin; y < rows.end; ++y) {
      const PixelRange columns = scan->columns(y, columns_);
      for (int x = columns.begin; x < columns.end; ++x) keep_nearer(x, y, depth.at(pixel_centre(x, y)));
    }
  }

  void draw_segment(const Vec3& a, const Vec3& b) {
    // Keeps both ends within 8 map sizes of the origin. For the largest map, 4096, a segment then
    // spans at most 65536 texels, which is also the most steps LineSteps takes, so its points stay
    // no more than a texel apart.
    const Aabb2 nearby = Aabb2{{}, {}}.grown(8.0 * map_.size_);
    if (!nearby.contains(a.xy()) || !nearby.contains(b.xy())) return;
    const LineSteps line(a.xy(), b.xy());
    const PixelRange steps = line.steps_in(rows_);
    for (int step = steps.begin; step < steps.end; ++step) {
      const Vec3 point = lerp(a, b, line.fraction(step));
      const int x = pixel_of(point.x);
      const int y = pixel_of(point.y);
      // steps_in returns a few steps too many, so the row is tested again; a write outside rows_
      // would race with another strip.
      if (columns_.contains(x) && rows_.contains(y)) keep_nearer(x, y, point.z);
    }
  }

 private:
  float& texel(int x, int y) { return map_.depths_[static_cast<std::size_t>(y * map_.size_ + x)]; }
  void keep_nearer(int x, int y, double depth) { texel(x, y) = std::min(texel(x, y), static_cast<float>(depth)); }

  ShadowMap& map_;
  PixelRange rows_;
  PixelRange columns_;
};

// size_ is clamped first and the scale and the array are computed from it, so it must stay
// declared before them. The clamp also keeps row numbers within the 16 bits that RowIndex stores.
ShadowMap::ShadowMap(const RenderMesh& mesh, const ShadowFrustum& frustum, int size, ShadowCasters casters)
    : frustum_(frustum),
      size_(std::clamp(size, 16, 4096)),
      texels_per_unit_{size_ / (frustum.max.x - frustum.min.x), size_ / (frustum.max.y - frustum.min.y)},
      depths_(std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(size_ * size_))) {
  const auto corners_of = [&](std::size_t triangle) {
    const auto [a, b, c] = triangle_positions(mesh, mesh.triangles[triangle]);
    return std::array{to_texels(a), to_texels(b), to_texels(c)};
  };
  const auto ends_of = [&](std::size_t line) {
    return std::array{to_texels(to_vec3(mesh.lines[line].start)), to_texels(to_vec3(mesh.lines[line].end))};
  };
  const RowIndex triangles(mesh.triangles.size(), [&](std::size_t i) {
    return casts_shadow(mesh.faces[mesh.triangles[i].face]) ? rows_spanned(corners_of(i), size_) : PixelRange{};
  });
  const RowIndex lines(casters == ShadowCasters::FacesAndEdges ? mesh.lines.size() : 0, [&](std::size_t i) {
    return mesh.lines[i].soft ? PixelRange{} : rows_spanned(ends_of(i), size_);
  });

  parallel_runs(static_cast<std::size_t>(size_), kStripRows, [&](std::size_t first, std::size_t end) {
    const PixelRange rows{static_cast<int>(first), static_cast<int>(end)};
    Strip strip(*this, rows);
    triangles.for_each_in(rows, [&](std::size_t i) { strip.draw_triangle(corners_of(i)); });
    lines.for_each_in(rows, [&](std::size_t i) {
      const auto [start, stop] = ends_of(i);
      strip.draw_segment(start, stop);
    });
  });
}

// Measured in the longer side of a texel, since depth changes more across it. A face square to the
// light gets 1.5 texels, one tilted by 45 degrees 3, and the steepest 16.5, where the slope is
// capped at 10. Without a normal the 45 degree value is used.
double ShadowMap::bias(const std::optional<Vec3>& normal) const {
  const double texel = 1 / std::min(texels_per_unit_.x, texels_per_unit_.y);
  if (!normal) return 3 * texel;
  const double cosine = std::clamp(-dot(*normal, frustum_.light_dir), 0.05, 1.0);
  const double slope = std::sqrt(1 - cosine * cosine) / cosine;
  return (1.5 * std::min(slope, 10.0) + 1.5) * texel;
}

float ShadowMap::lit_fraction(const Vec3& point, double bias) const {
  const Vec3 seen = to_texels(point);
  const double beyond = size_ + 1.0;
  // Written as a negation so that NaN coordinates fail it too and come out lit.
  if (!(seen.x >= -1 && seen.x < beyond && seen.y >= -1 && seen.y < beyond && std::isfinite(seen.z))) return 1;
  const auto around = [&](double coordinate) {
    // The coordinate is at least -1 here, so adding 1 makes the cast round down. For 5.3 next is
    // 6, and the range 4..7 holds texels 4, 5 and 6.
    const int next = static_cast<int>(coordinate + 1);
    return PixelRange{next - 2, next + 1}.within({0, size_});
  };
  const PixelRange columns = around(seen.x);
  const PixelRange rows = around(seen.y);
  const double depth = seen.z - bias;
  int shadowed = 0;
  for (int y = rows.begin; y < rows.end; ++y) {
    const float* row = &depths_[static_cast<std::size_t>(y * size_)];
    for (int x = columns.begin; x < columns.end; ++x) shadowed += row[x] < depth;
  }
  // Texels cut off at the border still count among the 9, as lit ones; 4 shadowed texels give 5/9.
  return static_cast<float>(9 - shadowed) / 9;
}

std::optional<ShadowMap> sun_shadow_map(const RenderMesh& mesh, const Vec3& to_sun, ShadowReach reach,
                                        ShadowCasters casters) {
  const Aabb casting = casters == ShadowCasters::FacesAndEdges ? drawn_bounds(mesh) : mesh.bounds;
  const auto frustum = shadow_frustum(casting, to_sun, reach);
  if (!frustum) return std::nullopt;
  try {
    // The depths alone take 16 MiB at this size.
    return ShadowMap(mesh, *frustum, 2048, casters);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace qm
