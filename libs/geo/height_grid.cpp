/*
 * Turns a height service's answer into a grid of heights and looks heights up in it. Decoding cuts
 * the TIFF out of the answer, checks the sides, settles where the grid lies on the map, and then
 * fills the cells. Implausible values become NaN last, so the lookups meet a single mark for a
 * missing height. Rows run downwards while y runs upwards, which is why y is subtracted from `top`
 * but `left` from x.
 */
#include "geo/height_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/check.h"
#include "image/codecs/tiff_file.h"

namespace qm::geo {
namespace {

constexpr std::size_t kMaxAnswer = 64 << 20;
/// Room for the directories and the largest strip that a grid of the largest size may come in.
constexpr tmsize_t kMaxAllocation = (64 << 20) + kMaxGridSide * kMaxGridSide * 8;

constexpr std::uint32_t kPixelScaleTag = 33550;
constexpr std::uint32_t kTiepointTag = 33922;

// Metres. A service may mark an empty cell with a number instead of NaN; a marker such as -9999
// falls outside this range.
constexpr float kLowest = -500, kHighest = 9000;

HeightGridError unreadable(std::string reason) { return {HeightGridError::Kind::Unreadable, std::move(reason)}; }

std::string_view view(ByteView bytes) { return text_of(bytes); }

/// A tag's values, when the file holds it as doubles.
std::vector<double> double_list(TIFF* tiff, std::uint32_t tag) {
  // TIFFGetField takes untyped arguments and writes what the field's definition says, so the value
  // type and the passing of a count are checked before the call.
  const TIFFField* field = TIFFFindField(tiff, tag, TIFF_ANY);
  if (!field || TIFFFieldDataType(field) != TIFF_DOUBLE || !TIFFFieldPassCount(field)) return {};
  std::uint32_t count = 0;
  const double* values = nullptr;
  // The definition also sets the width of the count: 32 bits for TIFF_VARIABLE2, otherwise 16
  // here. The variable must match it.
  if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
    if (!TIFFGetField(tiff, tag, &count, &values)) return {};
  } else {
    std::uint16_t short_count = 0;
    if (!TIFFGetField(tiff, tag, &short_count, &values)) return {};
    count = short_count;
  }
  if (!values) return {};
  return {values, values + count};
}

enum class SampleType { U16, I16, I32, F32, F64 };

std::optional<SampleType> sample_type(const TiffFile& tiff) {
  const auto format = tiff.field<std::uint16_t>(TIFFTAG_SAMPLEFORMAT);
  const auto bits = tiff.field<std::uint16_t>(TIFFTAG_BITSPERSAMPLE);
  if (format == SAMPLEFORMAT_UINT && bits == 16) return SampleType::U16;
  if (format == SAMPLEFORMAT_INT && bits == 16) return SampleType::I16;
  if (format == SAMPLEFORMAT_INT && bits == 32) return SampleType::I32;
  if (format == SAMPLEFORMAT_IEEEFP && bits == 32) return SampleType::F32;
  if (format == SAMPLEFORMAT_IEEEFP && bits == 64) return SampleType::F64;
  return std::nullopt;
}

std::size_t sample_bytes(SampleType type) {
  switch (type) {
    case SampleType::U16:
    case SampleType::I16: return 2;
    case SampleType::I32:
    case SampleType::F32: return 4;
    case SampleType::F64: return 8;
  }
  QM_UNREACHABLE();
}

template <class T>
float load(const std::uint8_t* at) {
  // A sample in the byte buffer need not be aligned for T, so it is copied out instead of read
  // through a cast pointer.
  T value;
  std::memcpy(&value, at, sizeof value);
  return static_cast<float>(value);
}

float sample_at(SampleType type, const std::uint8_t* at) {
  switch (type) {
    case SampleType::U16: return load<std::uint16_t>(at);
    case SampleType::I16: return load<std::int16_t>(at);
    case SampleType::I32: return load<std::int32_t>(at);
    case SampleType::F32: return load<float>(at);
    case SampleType::F64: return load<double>(at);
  }
  QM_UNREACHABLE();
}

/// Reads the first band of every pixel into `grid.heights`, whether the image comes in strips or tiles.
Result<void, HeightGridError> read_first_band(const TiffFile& tiff, SampleType type, HeightGrid& grid) {
  TIFF* file = tiff.get();
  const std::size_t width = grid.width, height = grid.height, size = sample_bytes(type);
  const bool interleaved = tiff.field<std::uint16_t>(TIFFTAG_PLANARCONFIG) == PLANARCONFIG_CONTIG;
  // Bytes from one pixel's sample to the next pixel's. Three interleaved 16-bit bands give 2 * 3 =
  // 6; with separate planes it is 2, since plane 0 then holds the first band alone.
  const std::size_t stride =
      size * (interleaved ? std::max<std::uint16_t>(tiff.field<std::uint16_t>(TIFFTAG_SAMPLESPERPIXEL), 1) : 1);
  grid.heights.assign(width * height, 0);
  const auto short_grid = [&] { return fail(unreadable("short grid")); };
  // A file may declare strips or tiles of any size; none that a grid of the largest size comes in is this large.
  const auto too_large = [](tmsize_t size) { return size > kMaxAllocation; };
  if (TIFFIsTiled(file)) {
    const std::size_t tile_width = tiff.field<std::uint32_t>(TIFFTAG_TILEWIDTH);
    const std::size_t tile_height = tiff.field<std::uint32_t>(TIFFTAG_TILELENGTH);
    const tmsize_t tile_size = TIFFTileSize(file);
    if (too_large(tile_size)) return fail(HeightGridError{HeightGridError::Kind::TooLarge});
    // The pixel loop finds samples by the tile's sides and the stride, so the buffer must cover
    // them. A side of 0 would keep the loops below from advancing.
    if (tile_width == 0 || tile_height == 0 || tile_size <= 0 ||
        static_cast<std::size_t>(tile_size) < tile_width * tile_height * stride) {
      return short_grid();
    }
    Bytes tile(static_cast<std::size_t>(tile_size));
    for (std::size_t y0 = 0; y0 < height; y0 += tile_height) {
      for (std::size_t x0 = 0; x0 < width; x0 += tile_width) {
        if (TIFFReadTile(file, tile.data(), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0, 0) < 0) {
          return fail(unreadable(tiff.failure().error()));
        }
        // Tiles at the right and bottom may reach past the image, so the copy stops at its edge:
        // for a width of 300 and tiles of 256, the second tile gives 44 columns. Offsets in the
        // buffer still use the full tile width.
        for (std::size_t y = y0; y < std::min(height, y0 + tile_height); ++y) {
          for (std::size_t x = x0; x < std::min(width, x0 + tile_width); ++x) {
            grid.heights[y * width + x] = sample_at(type, &tile[((y - y0) * tile_width + (x - x0)) * stride]);
          }
        }
      }
    }
    return {};
  }
  const tmsize_t line_size = TIFFScanlineSize(file);
  if (too_large(line_size)) return fail(HeightGridError{HeightGridError::Kind::TooLarge});
  if (line_size <= 0 || static_cast<std::size_t>(line_size) < width * stride) return short_grid();
  Bytes line(static_cast<std::size_t>(line_size));
  for (std::size_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(file, line.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      return fail(unreadable(tiff.failure().error()));
    }
    for (std::size_t x = 0; x < width; ++x) grid.heights[y * width + x] = sample_at(type, &line[x * stride]);
  }
  return {};
}

}  // namespace

std::string HeightGridError::text() const {
  switch (kind) {
    case Kind::TooLarge: return "the height grid is too large";
    case Kind::NoTiff: return "the answer holds no height grid (TIFF)";
    case Kind::Unreadable: return "the height grid can't be read: " + reason;
  }
  QM_UNREACHABLE();
}

std::optional<std::pair<std::size_t, std::size_t>> locate_tiff(ByteView answer) {
  static constexpr std::string_view kSignatures[]{"II*\0", "MM\0*", "II+\0", "MM\0+"};
  const std::string_view text = view(answer);
  for (const std::string_view signature : kSignatures) {
    if (text.starts_with(signature)) return std::pair{std::size_t{0}, text.size()};
  }
  if (text.size() < 10) return std::nullopt;
  const std::size_t type = text.find("image/tiff");
  if (type == text.npos) return std::nullopt;
  std::size_t start = text.npos;
  for (const std::string_view signature : kSignatures) start = std::min(start, text.find(signature, type));
  if (start == text.npos) return std::nullopt;
  // The part ends where the answer's own boundary comes again; compressed samples may hold any other bytes.
  std::size_t end = text.size();
  // The first boundary opens the answer or follows a preamble. If the answer begins with `--wcs`
  // and a line break, `from` is 2, the boundary is `wcs`, and the part ends before the next line
  // break followed by `--wcs`.
  const std::size_t boundary_line = text.starts_with("--") ? 0 : text.find("\r\n--");
  if (boundary_line != text.npos) {
    const std::size_t from = boundary_line == 0 ? 2 : boundary_line + 4;
    const std::size_t line_end = text.find_first_of("\r\n", from);
    const std::string_view boundary = text.substr(from, line_end == text.npos ? text.npos : line_end - from);
    // Dashes first met after the image's start may be samples, so they define no boundary. If the
    // boundary doesn't come again, find gives npos and min keeps the answer's end.
    if (!boundary.empty() && boundary_line < start) {
      end = std::min(end, text.find("\r\n--" + std::string(boundary), start));
    }
  }
  return std::pair{start, end - start};
}

Result<HeightGrid, HeightGridError> decode_height_grid(ByteView answer, const SiteBox& box) {
  if (answer.size() > kMaxAnswer) return fail(HeightGridError{HeightGridError::Kind::TooLarge});
  const auto range = locate_tiff(answer);
  if (!range) return fail(HeightGridError{HeightGridError::Kind::NoTiff});
  const TiffFile tiff(answer.subspan(range->first, range->second), kMaxAllocation);
  if (!tiff.get()) return fail(unreadable(tiff.failure().error()));

  HeightGrid grid;
  grid.width = tiff.field<std::uint32_t>(TIFFTAG_IMAGEWIDTH);
  grid.height = tiff.field<std::uint32_t>(TIFFTAG_IMAGELENGTH);
  // Must come before the cells are allocated, which takes up to 4000 * 4000 floats, or 64,000,000
  // bytes. A side of 0 gives the same error kind.
  if (grid.width < 1 || grid.width > kMaxGridSide || grid.height < 1 || grid.height > kMaxGridSide) {
    return fail(HeightGridError{HeightGridError::Kind::TooLarge});
  }

  const std::vector<double> scale = double_list(tiff.get(), kPixelScaleTag);
  const std::vector<double> tiepoint = double_list(tiff.get(), kTiepointTag);
  // A tiepoint holds column, row and level, then x, y and z. It is moved back to the grid's
  // corner: (10, 20, 0, 1000, 2000, 0) with a scale of 0.5 gives left = 1000 - 5 = 995 and top =
  // 2000 + 10 = 2010. Without usable tags the image is taken to fill `box`.
  if (scale.size() >= 2 && tiepoint.size() >= 5 && scale[0] > 0 && scale[1] > 0) {
    grid.cell_x = scale[0];
    grid.cell_y = scale[1];
    grid.left = tiepoint[3] - tiepoint[0] * grid.cell_x;
    grid.top = tiepoint[4] + tiepoint[1] * grid.cell_y;
  } else {
    grid.left = box.min_x;
    grid.top = box.max_y;
    grid.cell_x = (box.max_x - box.min_x) / static_cast<double>(grid.width);
    grid.cell_y = (box.max_y - box.min_y) / static_cast<double>(grid.height);
  }
  if (!std::isfinite(grid.left) || !std::isfinite(grid.top) || !std::isfinite(grid.cell_x) ||
      !std::isfinite(grid.cell_y) || !(grid.cell_x > 0) || !(grid.cell_y > 0)) {
    return fail(unreadable("bad grid placement"));
  }

  const auto type = sample_type(tiff);
  if (!type) return fail(unreadable("unsupported sample type"));
  QM_TRY(read_first_band(tiff, *type, grid));
  for (float& value : grid.heights) {
    // The range test is negated so that NaN, which fails both comparisons, takes this branch as
    // well.
    if (!(value >= kLowest && value <= kHighest)) value = std::numeric_limits<float>::quiet_NaN();
  }
  return grid;
}

double height_at(const HeightGrid& grid, Vec2 point) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // Counted in cells from the first cell's centre: with left = 0 and cell_x = 2, x = 5 gives 2.5 -
  // 0.5 = 2, the centre of column 2. The grid's edges therefore lie at -0.5 and width - 0.5.
  const double fx = (point.x - grid.left) / grid.cell_x - 0.5, fy = (grid.top - point.y) / grid.cell_y - 0.5;
  const double width = static_cast<double>(grid.width), height = static_cast<double>(grid.height);
  if (!std::isfinite(fx) || !std::isfinite(fy) || fx < -0.5 || fy < -0.5 || fx > width - 0.5 || fy > height - 0.5) {
    return kNaN;
  }
  // The outer half cell has a centre on one side only. At the left and top the clamps make the
  // weight 0; at the right and bottom both neighbours are the last cell. Either way the border
  // height continues to the edge.
  const std::size_t i = static_cast<std::size_t>(std::max(std::floor(fx), 0.0));
  const std::size_t j = static_cast<std::size_t>(std::max(std::floor(fy), 0.0));
  const std::size_t i1 = std::min<std::size_t>(i + 1, grid.width - 1),
                    j1 = std::min<std::size_t>(j + 1, grid.height - 1);
  const double tx = std::clamp(fx - static_cast<double>(i), 0.0, 1.0);
  const double ty = std::clamp(fy - static_cast<double>(j), 0.0, 1.0);
  const auto at = [&](std::size_t column, std::size_t row) {
    const std::size_t index = row * grid.width + column;
    return index < grid.heights.size() ? static_cast<double>(grid.heights[index]) : kNaN;
  };
  const double corners[4]{at(i, j), at(i1, j), at(i, j1), at(i1, j1)};
  if (std::none_of(std::begin(corners), std::end(corners), [](double q) { return std::isnan(q); })) {
    const double a = corners[0] + (corners[1] - corners[0]) * tx, b = corners[2] + (corners[3] - corners[2]) * tx;
    return a + (b - a) * ty;
  }
  // Interpolating with a NaN corner would give NaN, so the nearest corner with a height is taken.
  // For tx = 0.25, ty = 0 and corner 0 missing, corner 1 at a squared distance of 0.5625 beats
  // corner 2 at 1.0625. With all four missing the result is NaN.
  constexpr Vec2 kOffsets[4]{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  double best = kNaN, best_distance = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 4; ++k) {
    if (std::isnan(corners[k])) continue;
    const double dx = tx - kOffsets[k].x, dy = ty - kOffsets[k].y, distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best = corners[k];
      best_distance = distance;
    }
  }
  return best;
}

std::optional<CellBlock> grid_window(const HeightGrid& grid, const std::vector<Vec2>& polygon, double margin) {
  if (grid.width == 0 || grid.height == 0 || !(grid.cell_x > 0) || !(grid.cell_y > 0) || polygon.empty()) {
    return std::nullopt;
  }
  double min_x = std::numeric_limits<double>::infinity(), max_x = -min_x, min_y = min_x, max_y = -min_x;
  for (const Vec2 p : polygon) {
    if (!std::isnan(p.x)) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    if (!std::isnan(p.y)) min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  if (min_x > max_x || min_y > max_y) return std::nullopt;
  const double last_column = static_cast<double>(grid.width - 1), last_row = static_cast<double>(grid.height - 1);
  // Clamped before the cast to an index, which is undefined for negative or huge numbers. A
  // polygon beside the grid therefore still gets a block at the nearest edge, not nullopt.
  const auto column = [&](double x) { return std::clamp((x - grid.left) / grid.cell_x - 0.5, 0.0, last_column); };
  const auto row = [&](double y) { return std::clamp((grid.top - y) / grid.cell_y - 0.5, 0.0, last_row); };
  const auto index = [](double v) { return std::isnan(v) ? std::size_t{0} : static_cast<std::size_t>(v); };
  // Rounds outwards to cell centres: for x from 2.2 to 4.1, 1 m cells from 0 and no margin,
  // positions 1.7 and 3.6 give columns 1 to 4. The largest y gives the first row.
  return CellBlock{index(std::floor(column(min_x - margin))), index(std::ceil(column(max_x + margin))),
                   index(std::floor(row(max_y + margin))), index(std::ceil(row(min_y - margin)))};
}

}  // namespace qm::geo
