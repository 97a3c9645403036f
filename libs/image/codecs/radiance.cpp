/*
 * Converts between shared-exponent pixels and floats, three to a pixel. The reader is a cursor
 * over the file: each step takes bytes from the front of `rest_`, so the header must be read
 * before the rows, and the rows from top to bottom. `read_pixels` starts a new cursor and reads
 * the header again just to reach the first row. The writer takes the same steps in reverse, and
 * its header has the lines that the reader looks for.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/check.h"
#include "base/number_text.h"
#include "base/text.h"
#include "image/codecs/codec.h"
#include "image/encode.h"

// Radiance HDR: lines of text, then rows of pixels in which three 8-bit mantissas share one exponent. A row is stored
// either plainly or channel by channel in runs.

namespace qm {
namespace {

using Rgbe = std::array<std::uint8_t, 4>;

constexpr std::string_view kFormatLine = "FORMAT=32-bit_rle_rgbe";
constexpr int kExponentBias = 128;
/// A count above this stands for one repeated byte, and a count up to it for that many different ones.
constexpr std::size_t kRunFlag = 128;
constexpr std::size_t kShortestRun = 3;

// Below 0x8000 the third byte of the mark stays under 128, as do the two before it, while the
// brightest mantissa of a normalised pixel is at least 128.
constexpr bool may_use_runs(std::size_t width) { return width >= 8 && width < 0x8000; }

/// What a row in runs starts with; no normalised pixel looks like it.
constexpr Rgbe run_mark(std::size_t width) {
  // The width is split into two bytes, the high one first: 1000 gives 2, 2, 3, 232.
  return {2, 2, static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width)};
}

class RadianceReader {
 public:
  explicit RadianceReader(ByteView file) : rest_(file) {}

  Result<ImageHeader> header() {
    // Skips the lines up to the blank one that ends the header. A file without a FORMAT line
    // passes.
    for (std::string_view text = QM_TRY(line()); !text.empty();) {
      if (text.starts_with("FORMAT=") && text != kFormatLine) return fail("HDR: only RGBE pixels are supported");
      text = QM_TRY(line());
    }
    // The height comes first, as in `-Y 600 +X 800`, so the width is word 3 and the height word 1.
    const auto words = split_words(QM_TRY(line()));
    if (words.size() != 4 || words[0] != "-Y" || words[2] != "+X") return fail("HDR: unsupported order of pixels");
    const std::uint32_t width = QM_TRY(side(words[3]));
    const std::uint32_t height = QM_TRY(side(words[1]));
    return ImageHeader{width, height, true};
  }

  Result<void> row(std::span<Rgbe> pixels) {
    // The mark must name this very width. Without it the same bytes are read as plain pixels.
    if (may_use_runs(pixels.size()) && text_of(rest_).starts_with(text_of(run_mark(pixels.size())))) {
      rest_ = rest_.subspan(sizeof(Rgbe));
      for (std::size_t channel = 0; channel < 4; ++channel) QM_TRY(runs(pixels, channel));
      return {};
    }
    for (Rgbe& pixel : pixels) std::ranges::copy(QM_TRY(take(pixel.size())), pixel.begin());
    return {};
  }

 private:
  static Result<std::uint32_t> side(std::string_view word) {
    // A side of 0 passes here and is refused by `recognise` in decode.cpp.
    const auto number = parse_u64(word);
    if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return fail("HDR: invalid image size");
    return static_cast<std::uint32_t>(*number);
  }

  Result<ByteView> take(std::size_t count) {
    // `line`, `row` and `runs` all get their bytes here, so a file that ends early gives an error
    // instead of a read past its end.
    if (count > rest_.size()) return fail(kImageCutShort);
    return std::exchange(rest_, rest_.subspan(count)).first(count);
  }

  Result<std::string_view> line() {
    // Without a newline `length` is all that is left, and asking for one byte more makes `take`
    // fail.
    const auto length = static_cast<std::size_t>(std::ranges::find(rest_, '\n') - rest_.begin());
    return trim(text_of(QM_TRY(take(length + 1))));
  }

  Result<void> runs(std::span<Rgbe> pixels, std::size_t channel) {
    while (!pixels.empty()) {
      const std::size_t code = QM_TRY(take(1)).front();
      const bool repeated = code > kRunFlag;
      // The bytes 131, 7 set three pixels to 7, while 3, 7, 8, 9 give three pixels a value each.
      const std::size_t count = repeated ? code - kRunFlag : code;
      // A count of 0 would make no progress, and one beyond the rest of the row would write
      // outside `pixels`.
      if (count == 0 || count > pixels.size()) return fail("HDR: a run does not fit its row");
      const ByteView values = QM_TRY(take(repeated ? 1 : count));
      for (std::size_t i = 0; i < count; ++i) pixels[i][channel] = values[repeated ? 0 : i];
      pixels = pixels.subspan(count);
    }
    return {};
  }

  ByteView rest_;
};

Result<ImageHeader> read_header(ByteView file) { return RadianceReader(file).header(); }

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) {
  RadianceReader reader(file);
  QM_TRY(reader.header());
  FloatImage image = floats_for(header);
  auto out = image.pixels.begin();
  std::vector<Rgbe> row(header.width);
  for (std::uint32_t y = 0; y < header.height; ++y) {
    QM_TRY(reader.row(row));
    for (const Rgbe& pixel : row) {
      // An exponent byte of 0 means black. The further 8 turns the mantissas into fractions: 128
      // with the exponent byte 129 gives 128 * 2^(129 - 136) = 1.
      const float scale = pixel[3] == 0 ? 0 : std::ldexp(1.0F, pixel[3] - kExponentBias - 8);
      for (std::size_t c = 0; c < 3; ++c) *out++ = pixel[c] * scale;
    }
  }
  return DecodedFloats{std::move(image), true};
}

Rgbe to_rgbe(const float* rgb) {
  // Negative values and NaN fail the comparison and become 0. The upper bound keeps the exponent
  // at 127 or less, so that it fits a byte once the bias is added.
  const auto storable = [](float value) { return value > 0 ? std::min(value, 1e38F) : 0; };
  const std::array light{storable(rgb[0]), storable(rgb[1]), storable(rgb[2])};
  const float brightest = std::ranges::max(light);
  // Too dark to store, so it becomes four zero bytes, which `read_pixels` takes for black.
  if (brightest < 1e-32F) return {};
  int exponent = 0;
  // The fraction that `frexp` splits off is at least 0.5 and below 1, so the largest mantissa
  // lands in 128 to 255. For 1.0 the exponent is 1, the mantissa 128 and the last byte 129.
  std::frexp(brightest, &exponent);
  const auto mantissa = [exponent](float value) { return static_cast<std::uint8_t>(std::ldexp(value, 8 - exponent)); };
  return {mantissa(light[0]), mantissa(light[1]), mantissa(light[2]),
          static_cast<std::uint8_t>(exponent + kExponentBias)};
}

void append_runs(Bytes& out, std::span<const Rgbe> pixels, std::size_t channel) {
  // Counts the equal bytes from `start` on, up to 127, because 128 + 127 is the largest code that
  // fits a byte.
  const auto run_at = [&](std::size_t start) {
    std::size_t end = start + 1;
    while (end < pixels.size() && end - start < kRunFlag - 1 && pixels[end][channel] == pixels[start][channel]) ++end;
    return end - start;
  };
  while (!pixels.empty()) {
    std::size_t count = run_at(0);
    // Two equal bytes save nothing as a run, so they stay among the different ones, which go on
    // until a run of three begins or 128 are gathered. The bytes 5, 5, 9, 9, 9 become 2, 5, 5,
    // 131, 9.
    if (count >= kShortestRun) {
      out.insert(out.end(), {static_cast<std::uint8_t>(kRunFlag + count), pixels.front()[channel]});
    } else {
      while (count < std::min(pixels.size(), kRunFlag) && run_at(count) < kShortestRun) ++count;
      out.push_back(static_cast<std::uint8_t>(count));
      for (const Rgbe& pixel : pixels.first(count)) out.push_back(pixel[channel]);
    }
    pixels = pixels.subspan(count);
  }
}

void append_row(Bytes& out, std::span<const Rgbe> pixels) {
  const auto append = [&out](const Rgbe& pixel) { out.insert(out.end(), pixel.begin(), pixel.end()); };
  if (may_use_runs(pixels.size())) {
    append(run_mark(pixels.size()));
    for (std::size_t channel = 0; channel < 4; ++channel) append_runs(out, pixels, channel);
  } else {
    std::ranges::for_each(pixels, append);
  }
}

}  // namespace

const ImageReader kHdrReader{read_header, read_pixels};

Result<Bytes> encode_image_hdr(const FloatImage& image) {
  // `to_rgbe` reads three floats through a bare pointer, so the buffer must match the size.
  QM_CHECK(image.pixels.size() == 3 * image.pixel_count());
  if (image.pixels.empty()) return fail("the image has no pixels");
  Bytes file =
      to_bytes(fmt::format("#?RADIANCE\n# Quillmere\n{}\n\n-Y {} +X {}\n", kFormatLine, image.height, image.width));
  std::vector<Rgbe> row(image.width);
  for (std::size_t y = 0; y < image.height; ++y) {
    for (std::size_t x = 0; x < image.width; ++x) row[x] = to_rgbe(&image.pixels[3 * (y * image.width + x)]);
    append_row(file, row);
  }
  return file;
}

}  // namespace qm
