/*
 * Reads and writes BMP and TGA through the stb libraries, without temporary files. Both reading
 * passes start a new `StbInput` at the front of the file: the first learns the size, the second
 * decodes to RGBA and must find the same size again. Writing collects the pieces that stb hands
 * out in one byte buffer.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <stb_image.h>
#include <stb_image_write.h>

#include "image/codecs/codec.h"

namespace qm {
namespace {

constexpr int kChannels = 4;

/// Feeds a file to stb and notes when it asks for more than there is, which it would not report itself.
struct StbInput {
  static int read(void* self, char* into, int wanted) {
    auto& input = *static_cast<StbInput*>(self);
    const ByteView piece = input.take(wanted);
    std::ranges::copy(piece, into);
    // The first call fills stb's read-ahead buffer, which may well come up short. Any other is for a row of pixels.
    if (!input.read_ahead) input.read_ahead = into;
    // A refill of the read-ahead buffer counts as running out only when it brings nothing; a
    // direct read counts once a single byte is missing, such as 100 left of 300 wanted. `|=` keeps
    // the flag set through later reads.
    input.ran_out |= into == input.read_ahead ? piece.empty() : std::ssize(piece) < wanted;
    return static_cast<int>(piece.size());
  }

  static void skip(void* self, int count) { static_cast<StbInput*>(self)->take(count); }

  static int at_end(void* self) { return static_cast<StbInput*>(self)->rest.empty(); }

  // Clamps at both ends: a negative count takes nothing, and one beyond the end takes what is
  // left. A skip past the end therefore sets no flag by itself; the next read does.
  ByteView take(int count) {
    const ByteView piece = rest.first(std::min(rest.size(), static_cast<std::size_t>(std::max(count, 0))));
    rest = rest.subspan(piece.size());
    return piece;
  }

  ByteView rest;
  const char* read_ahead = nullptr;
  bool ran_out = false;
};

constexpr stbi_io_callbacks kCallbacks{StbInput::read, StbInput::skip, StbInput::at_end};
constexpr const char* kUnreadable = "the BMP or TGA file is damaged or of a kind that is not supported";

/// Rows stored from the top are announced by a negative height.
std::uint32_t side(int announced) { return static_cast<std::uint32_t>(std::llabs(announced)); }

Result<ImageHeader> read_header(ByteView file) {
  StbInput input{file};
  int width = 0;
  int height = 0;
  if (!stbi_info_from_callbacks(&kCallbacks, &input, &width, &height, nullptr)) return fail(kUnreadable);
  return ImageHeader{side(width), side(height)};
}

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) {
  StbInput input{file};
  int width = 0;
  int height = 0;
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_callbacks(&kCallbacks, &input, &width, &height, nullptr, kChannels), stbi_image_free);
  // Must come before the copy below, whose length follows from `header` and not from what stb
  // allocated. Signs are dropped, so heights of -480 and 480 agree.
  if (!pixels || side(width) != header.width || side(height) != header.height) return fail(kUnreadable);
  if (input.ran_out) return fail(kImageCutShort);
  RgbaImage image{header.width, header.height};
  image.pixels.assign(pixels.get(), pixels.get() + kChannels * image.pixel_count());
  return image;
}

// `write` may call `append` many times, so each piece goes to the end of `file`. The BMP and TGA
// writers share one signature, which lets one function serve both.
Result<Bytes> write_with(decltype(stbi_write_bmp_to_func) write, const RgbaImage& image) {
  const auto append = [](void* file, void* data, int size) {
    auto& bytes = *static_cast<Bytes*>(file);
    bytes.insert(bytes.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  Bytes file;
  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  if (!write(append, &file, width, height, kChannels, image.pixels.data())) return fail("image encoding failed");
  return file;
}

}  // namespace

const ImageReader kBmpAndTgaReader{read_header, read_pixels};

Result<Bytes> encode_image_bmp(const RgbaImage& image) { return write_with(stbi_write_bmp_to_func, image); }

Result<Bytes> encode_image_tga(const RgbaImage& image) { return write_with(stbi_write_tga_to_func, image); }

}  // namespace qm
