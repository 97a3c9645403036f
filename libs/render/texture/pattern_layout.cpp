/*
 * Maps a place in the unit square to a place on a brick, slab, slate or board, and supplies the
 * noise of the loose materials. The layouts in courses share course_place, each with its own
 * counts and stagger. paint_pattern stands apart and fills a square image from a pixel function.
 */
#include "render/texture/pattern_layout.h"

#include <algorithm>
#include <cstddef>

#include "base/parallel.h"
#include "geom/easing.h"
#include "render/pixel.h"

namespace qm {
namespace {

/// Every other row is moved along by `stagger`.
CoursePlace course_place(float u, float v, float columns, float rows, float stagger) {
  const auto row = static_cast<std::uint32_t>(rows * v);
  // On a staggered row the column can reach `columns`. For bricks, u = 0.9 gives x = 2 * 1.15 =
  // 2.3, so column 2, which continues column 0 from the left edge.
  const float x = columns * (row % 2 == 1 ? u + stagger : u);
  return {static_cast<std::uint32_t>(x), row, fract(x), fract(rows * v)};
}

}  // namespace

std::uint32_t pattern_side(std::uint32_t size) { return std::clamp(size, 8u, 1024u); }

RgbaImage paint_pattern(std::uint32_t side, FunctionRef<Rgba8(std::uint32_t, std::uint32_t)> pixel) {
  RgbaImage image{side, side, Bytes(std::size_t{4} * side * side)};
  // Rows run in parallel, so `pixel` must bear calls from several threads at once.
  parallel_for(side, [&](std::size_t y) {
    for (std::uint32_t x = 0; x < side; ++x) set_pixel(image, x, y, pixel(x, static_cast<std::uint32_t>(y)));
  });
  return image;
}

float CoursePlace::to_side() const { return std::min(x, 1 - x); }
float CoursePlace::to_top_or_foot() const { return std::min(y, 1 - y); }

CoursePlace tile_place(float u, float v) { return course_place(u, v, 2, 2, 0); }
CoursePlace brick_place(float u, float v) { return course_place(u, v, 2, 4, 0.25f); }
CoursePlace paving_place(float u, float v) { return course_place(u, v, 2, 3, 0.25f); }

std::optional<CoursePlace> slate_place(float u, float v) {
  const CoursePlace slate = course_place(u, v, 3, 6, 1.0f / 6);
  if (slate.x < 0.02f || slate.x > 0.98f) return std::nullopt;
  return slate;
}

float paving_joint_distance(const CoursePlace& slab) {
  // A slab is 1/2 wide and 1/3 high. At its middle that makes 4 * min(0.25, 0.167) = 0.67.
  return 4 * std::min(0.5f * slab.to_side(), slab.to_top_or_foot() / 3);
}

// The remainder gives a slate cut by the right edge the same number on both sides.
float slate_random(const CoursePlace& slate) { return lattice_random(slate.column % 3, slate.row % 6, 61); }

std::optional<BoardPlace> decking_place(float u, float v) {
  const std::uint32_t board = lattice_index(6 * v, 6);
  const float across = fract(6 * v);
  // Each board is shifted by its own random amount, which keeps the end joints from lining up.
  const float along = fract(u - lattice_random(board, 0, 131));
  if (across < 0.06f || across > 0.94f || along < 0.004f || along > 0.996f) return std::nullopt;
  return BoardPlace{across, lattice_random(board, 0, 132), wood_grain(v, u)};
}

float grass_blades(float u, float v) {
  return 0.6f * value_noise(96 * u, 24 * v, 96, 96, 51) + 0.4f * value_noise(192 * u, 48 * v, 192, 192, 52);
}

CellularNoise gravel_stones(float u, float v) { return cellular_noise(28, 141, u, v); }
CellularNoise mulch_chips(float u, float v) { return cellular_noise(18, 151, u, v); }
float mulch_streaks(float u, float v) { return value_noise(12 * u, 96 * v, 12, 96, 152); }
CellularNoise soil_crumbs(float u, float v) { return cellular_noise(40, 161, u, v); }
float soil_grit(float u, float v) { return tile_noise(u, v, 128, 162); }

}  // namespace qm
