#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "geo/region.h"
#include "geom/vec.h"

// Rasters of heights as the height services answer them: terrain (the ground) or surface (whatever is highest).
namespace qm::geo {

struct HeightGrid {
  /// Metres, row by row from the top (largest y), each row from the left; NaN where there is no height.
  std::vector<float> heights;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  double left = 0;  ///< x of the left edge.
  double top = 0;   ///< y of the top edge.
  double cell_x = 0;
  double cell_y = 0;

  bool operator==(const HeightGrid&) const = default;
};

struct HeightGridError {
  enum class Kind { TooLarge, NoTiff, Unreadable };
  Kind kind = Kind::Unreadable;
  std::string reason;  ///< Of `Unreadable`.

  std::string text() const;
  bool operator==(const HeightGridError&) const = default;
};

/// The most cells along a side of a grid.
inline constexpr std::uint64_t kMaxGridSide = 4000;

/// The grid in a height service's answer: a TIFF, or a multipart answer with a TIFF part. `box` is what was asked
/// for; it places a TIFF that carries no placement of its own.
Result<HeightGrid, HeightGridError> decode_height_grid(ByteView answer, const SiteBox& box);

/// Where the TIFF lies in an answer, as offset and length.
std::optional<std::pair<std::size_t, std::size_t>> locate_tiff(ByteView answer);

/// The height at a plan point, interpolated between cell centres; NaN where there is none.
double height_at(const HeightGrid& grid, Vec2 point);

/// An inclusive block of cells.
struct CellBlock {
  std::size_t first_column = 0;
  std::size_t last_column = 0;
  std::size_t first_row = 0;
  std::size_t last_row = 0;

  bool operator==(const CellBlock&) const = default;
};

/// The cells that may lie under `polygon` grown by `margin` metres; the caller tests each.
std::optional<CellBlock> grid_window(const HeightGrid& grid, const std::vector<Vec2>& polygon, double margin);

/// The centre of a cell.
inline Vec2 cell_centre(const HeightGrid& grid, std::size_t column, std::size_t row) {
  return {grid.left + (static_cast<double>(column) + 0.5) * grid.cell_x,
          grid.top - (static_cast<double>(row) + 0.5) * grid.cell_y};
}

}  // namespace qm::geo
