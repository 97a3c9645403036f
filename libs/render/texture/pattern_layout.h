#pragma once

#include <cstdint>
#include <optional>

#include "base/function_ref.h"
#include "color/color.h"
#include "image/image.h"
#include "render/texture/noise.h"

// Where the bricks, boards and stones of the procedural materials lie, so that their colour and their relief agree.
// (u, v) is a place in the unit square, with v down.

namespace qm {

/// The side of a pattern image that was asked for at `size`.
std::uint32_t pattern_side(std::uint32_t size);

/// The square image whose pixels are `pixel(x, y)`.
RgbaImage paint_pattern(std::uint32_t side, FunctionRef<Rgba8(std::uint32_t, std::uint32_t)> pixel);

/// A place on one of a row of bricks, slabs or slates.
struct CoursePlace {
  std::uint32_t column, row;
  float x, y;  ///< Within the piece, 0..1.

  float to_side() const;  ///< In widths of a piece.
  float to_top_or_foot() const;
};

CoursePlace tile_place(float u, float v);
CoursePlace brick_place(float u, float v);
CoursePlace paving_place(float u, float v);
/// None in the gap between two slates.
std::optional<CoursePlace> slate_place(float u, float v);

/// The distance to the nearest joint between slabs, in quarters of the image.
float paving_joint_distance(const CoursePlace& slab);

/// A random number in 0..1 for each slate.
float slate_random(const CoursePlace& slate);

struct BoardPlace {
  float across;  ///< 0..1.
  float random;  ///< 0..1, the same for the whole board.
  WoodGrain grain;
};

/// None in a gap between boards.
std::optional<BoardPlace> decking_place(float u, float v);

float grass_blades(float u, float v);
CellularNoise gravel_stones(float u, float v);
CellularNoise mulch_chips(float u, float v);
float mulch_streaks(float u, float v);
CellularNoise soil_crumbs(float u, float v);
float soil_grit(float u, float v);

}  // namespace qm
