/*
 * Writes an RGBA image as a PNG with a single IDAT chunk. Rows are filtered in parallel, each with
 * the cheapest of three filters by a sampled trial, then compressed by one libdeflate call and
 * wrapped in chunks.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include <libdeflate.h>

#include "base/check.h"
#include "base/parallel.h"
#include "image/encode.h"

// Thumbnails, screenshots and animation frames are written while the user waits. Filtering on all cores and
// compressing in one call is several times faster than a streaming encoder.

namespace qm {
namespace {

constexpr int kFastestLevel = 1;
constexpr std::size_t kPixelSize = 4;
constexpr std::size_t kRowsPerTask = 32;
/// A row's filter is chosen from one byte in this many; the number is odd, so that all channels take part.
constexpr std::size_t kTrialStride = 13;

// The values are PNG's own filter type bytes and are written to the file, so they must not be
// renumbered.
enum class Filter : std::uint8_t { Sub = 1, Up = 2, Paeth = 4 };

/// The difference of byte `i` of a row, which lies past the first pixel, from what the filter predicts.
template <Filter kFilter>
std::uint8_t residual(const std::uint8_t* row, const std::uint8_t* above, std::size_t i) {
  const int left = row[i - kPixelSize];
  const int up = above[i];
  int predicted = kFilter == Filter::Sub ? left : up;
  if constexpr (kFilter == Filter::Paeth) {
    const int corner = above[i - kPixelSize];
    // Distances of the neighbours from the estimate left + up - corner. Ties must go to left, then
    // up, then corner, as decoders do. With left 100, up 50 and corner 60 the errors are 10, 40
    // and 30, so left is chosen.
    const int left_error = std::abs(up - corner);
    const int up_error = std::abs(left - corner);
    const int corner_error = std::abs(left + up - 2 * corner);
    predicted = up_error <= corner_error ? up : corner;
    predicted = left_error <= std::min(up_error, corner_error) ? left : predicted;
  }
  // Wraps modulo 256, which decoders undo: 5 minus a predicted 250 is stored as 11.
  return static_cast<std::uint8_t>(row[i] - predicted);
}

template <Filter kFilter>
int trial_cost(ByteView row, const std::uint8_t* above) {
  int cost = 0;
  for (std::size_t i = kPixelSize; i < row.size(); i += kTrialStride) {
    // Taken as signed, a residual of 250 costs 6, as a small step down should.
    cost += std::abs(static_cast<std::int8_t>(residual<kFilter>(row.data(), above, i)));
  }
  return cost;
}

template <Filter kFilter>
void write_row(ByteView row, const std::uint8_t* above, std::uint8_t* out) {
  *out++ = static_cast<std::uint8_t>(kFilter);
  // The first pixel has no left neighbour, and PNG counts left and corner as 0. Sub then stores
  // the byte itself, and Paeth comes down to Up.
  for (std::size_t i = 0; i < kPixelSize; ++i) {
    out[i] = static_cast<std::uint8_t>(kFilter == Filter::Sub ? row[i] : row[i] - above[i]);
  }
  for (std::size_t i = kPixelSize; i < row.size(); ++i) out[i] = residual<kFilter>(row.data(), above, i);
}

void filter_row(ByteView row, const std::uint8_t* above, std::uint8_t* out) {
  const int sub = trial_cost<Filter::Sub>(row, above);
  const int up = trial_cost<Filter::Up>(row, above);
  // Paeth must be strictly cheapest, and Sub wins a tie with Up. A row of one pixel has no
  // samples, so all costs are 0 and it gets Sub.
  if (trial_cost<Filter::Paeth>(row, above) < std::min(sub, up)) return write_row<Filter::Paeth>(row, above, out);
  if (up < sub) return write_row<Filter::Up>(row, above, out);
  write_row<Filter::Sub>(row, above, out);
}

Bytes filtered_rows(const RgbaImage& image) {
  const std::size_t row_size = kPixelSize * image.width;
  const Bytes above_first(row_size);
  Bytes filtered((row_size + 1) * image.height);
  // Tasks can run in any order: prediction reads the unfiltered `image`, and each row has its own
  // slot in `filtered`. At width 100 a slot is 401 bytes with its filter byte, so row 3 starts at
  // 1203.
  parallel_runs(image.height, kRowsPerTask, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const std::uint8_t* above = y == 0 ? above_first.data() : image.at(0, y - 1);
      filter_row({image.at(0, y), row_size}, above, &filtered[y * (row_size + 1)]);
    }
  });
  return filtered;
}

// PNG stores numbers with the highest byte first: 400 becomes 0, 0, 1, 144.
void append_word(Bytes& out, std::size_t word) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

void append_chunk(Bytes& out, std::string_view type, ByteView data) {
  append_word(out, data.size());
  // Taken after the length, because the checksum covers type and data but not the length, which
  // itself counts only the data.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  append_word(out, libdeflate_crc32(0, &out[start], out.size() - start));
}

Bytes header_chunk(const RgbaImage& image) {
  constexpr std::uint8_t kBitDepth = 8;
  constexpr std::uint8_t kColourAndAlpha = 6;
  Bytes header;
  append_word(header, image.width);
  append_word(header, image.height);
  // The zeros stand for the compression method, the filter method and no interlacing.
  header.insert(header.end(), {kBitDepth, kColourAndAlpha, 0, 0, 0});
  return header;
}

}  // namespace

Result<Bytes, PixelsError> encode_image_png(const RgbaImage& image) {
  QM_CHECK(image.pixels.size() == kPixelSize * image.pixel_count());
  if (image.pixels.empty()) return fail(PixelsError{.kind = PixelsError::Kind::Png, .detail = "no pixels"});

  const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(kFastestLevel), libdeflate_free_compressor);
  if (!compressor) return fail(PixelsError{PixelsError::Kind::OutOfMemory});
  const Bytes rows = filtered_rows(image);
  // The bound covers the worst case, so the one call below has enough room.
  const std::size_t room = libdeflate_zlib_compress_bound(compressor.get(), rows.size());
  const auto packed = std::make_unique_for_overwrite<std::uint8_t[]>(room);
  const std::size_t size = libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), packed.get(), room);

  Bytes file = to_bytes("\x89PNG\r\n\x1a\n");
  append_chunk(file, "IHDR", header_chunk(image));
  append_chunk(file, "IDAT", {packed.get(), size});
  append_chunk(file, "IEND", {});
  return file;
}

}  // namespace qm
