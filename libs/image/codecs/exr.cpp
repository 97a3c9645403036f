/*
 * Reads and writes OpenEXR images as three floats per pixel. `read_header` checks a file with the
 * C interface and reports its size; `read_pixels` then decodes it with the C++ interface, straight
 * into the image for red, green and blue, or row by row through `read_luminance` for brightness.
 * Both directions describe the image's memory with `frame_of`. Exceptions from the library end
 * here as failed results.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <ImfStdIO.h>
#include <openexr.h>

#include "base/check.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "image/codecs/codec.h"
#include "image/encode.h"

namespace qm {
namespace {

// The order is that of the floats within a pixel: `frame_of` uses the index as the offset.
constexpr const char* kChannelNames[]{"R", "G", "B"};
constexpr int kMaxTileSide = 4096;

// Clamps the offset first and the count second, without adding them, so huge values cannot
// overflow. In a file of 100 bytes, offset 90 and count 20 give 10 bytes, and offset 200 gives
// none.
ByteView piece_of(ByteView file, std::uint64_t offset, std::uint64_t count) {
  const ByteView rest = file.subspan(std::min<std::uint64_t>(offset, file.size()));
  return rest.first(std::min<std::uint64_t>(count, rest.size()));
}

class MemoryInput : public Imf::IStream {
 public:
  explicit MemoryInput(ByteView file) : Imf::IStream("image"), file_(file) {}

  bool read(char* into, int count) override {
    const ByteView piece = piece_of(file_, position_, static_cast<std::uint64_t>(count));
    // The C++ library expects an exception when bytes are missing. A negative count ends here too,
    // as no piece has that length.
    if (std::ssize(piece) != count) throw std::runtime_error(kImageCutShort);
    std::ranges::copy(piece, into);
    position_ += piece.size();
    // False means that this read reached the end of the file, not that it failed.
    return position_ < file_.size();
  }

  std::uint64_t tellg() override { return position_; }
  // Any position is accepted; one past the end shows up at the next read that wants bytes.
  void seekg(std::uint64_t position) override { position_ = position; }

 private:
  ByteView file_;
  std::uint64_t position_ = 0;
};

/// The library's C interface checks each size in a header against the file's own; its C++ interface, which has all the
/// decompressors, allocates what it is told to. So the first vets every file before the second sees it.
Result<ImageHeader> read_header(ByteView file) {
  exr_context_initializer_t options = EXR_DEFAULT_CONTEXT_INITIALIZER;
  // The callbacks get this pointer back as their `void*`. It points to the parameter, which
  // outlives the context that `release` finishes.
  options.user_data = &file;
  options.max_tile_width = options.max_tile_height = kMaxTileSide;
  // Replaces the default handler, which prints to stderr. The status code becomes the message
  // further down.
  options.error_handler_fn = [](exr_const_context_t, exr_result_t, const char*) {};
  options.size_fn = [](exr_const_context_t, void* bytes) { return std::ssize(*static_cast<ByteView*>(bytes)); };
  options.read_fn = [](exr_const_context_t, void* bytes, void* into, std::uint64_t count, std::uint64_t offset,
                       exr_stream_error_func_ptr_t) {
    const ByteView piece = piece_of(*static_cast<ByteView*>(bytes), offset, count);
    std::ranges::copy(piece, static_cast<std::uint8_t*>(into));
    return std::ssize(piece);
  };

  exr_context_t context = nullptr;
  const ScopeExit release([&] { exr_finish(&context); });
  exr_attr_box2i_t window{};
  exr_storage_t storage{};
  int parts = 0;
  // Each step runs only if those before it succeeded, so `status` holds the first failure.
  exr_result_t status = exr_start_read(&context, "image", &options);
  if (status == EXR_ERR_SUCCESS) status = exr_get_data_window(context, 0, &window);
  if (status == EXR_ERR_SUCCESS) status = exr_get_storage(context, 0, &storage);
  if (status == EXR_ERR_SUCCESS) status = exr_get_count(context, &parts);
  if (status != EXR_ERR_SUCCESS) return fail(std::string("EXR: ") + exr_get_default_error_message(status));
  if (parts != 1 || (storage != EXR_STORAGE_SCANLINE && storage != EXR_STORAGE_TILED)) {
    return fail("EXR: deep files and files of several parts are not supported");
  }
  // Both ends of the window belong to it: -10 to 89 makes 100 pixels. The subtraction is done in
  // 64 bits because the distance between two ints may not fit in an int.
  const auto side = [](std::int64_t first, std::int64_t last) { return static_cast<std::uint32_t>(last - first + 1); };
  return ImageHeader{side(window.min.x, window.max.x), side(window.min.y, window.max.y), true};
}

Imf::FrameBuffer frame_of(const FloatImage& image, const Imath::Box2i& window) {
  // `size()` is the last coordinate minus the first, hence the added 1. The slices below address
  // memory by this window, so a mismatch would lead outside the image.
  QM_CHECK(window.size() + Imath::V2i(1) == Imath::V2i(static_cast<int>(image.width), static_cast<int>(image.height)));
  Imf::FrameBuffer frame;
  for (std::size_t c = 0; c < 3; ++c) {
    frame.insert(kChannelNames[c], Imf::Slice::Make(Imf::FLOAT, &image.pixels[c], window, 3 * sizeof(float)));
  }
  return frame;
}

/// Reads a file that stores brightness, with or without chroma, in the place of red, green and blue.
void read_luminance(ByteView file, FloatImage& image) {
  MemoryInput input(file);
  Imf::RgbaInputFile exr(input);
  const Imath::Box2i window = exr.dataWindow();
  std::vector<Imf::Rgba> row(image.width, Imf::Rgba(0, 0, 0));
  // A row stride of 0 puts every line of the file in the same `row`, so each must be copied out
  // before the next is read. The base is shifted by the window's left edge, which lands on
  // `row[0]`.
  exr.setFrameBuffer(Imf::ComputeBasePointer(row.data(), Imath::V2i(window.min.x, 0), image.width), 1, 0);
  auto out = image.pixels.begin();
  for (int y = window.min.y; y <= window.max.y; ++y) {
    exr.readPixels(y);
    for (const Imf::Rgba& pixel : row)
      out = std::ranges::copy(std::array<float, 3>{pixel.r, pixel.g, pixel.b}, out).out;
  }
}

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) try {
  MemoryInput input(file);
  Imf::InputFile exr(input);
  const Imath::Box2i window = exr.header().dataWindow();
  FloatImage image = floats_for(header);
  exr.setFrameBuffer(frame_of(image, window));
  const auto has = [&exr](const char* name) { return exr.header().channels().findChannel(name) != nullptr; };
  // One of the three is enough. The library fills a channel that the file lacks with the slice's
  // default of 0, so a file with only R gives red on black.
  if (std::ranges::any_of(kChannelNames, has)) {
    exr.readPixels(window.min.y, window.max.y);
  } else if (has("Y")) {
    read_luminance(file, image);
  } else {
    return fail("EXR: the file has no colour channels");
  }
  return DecodedFloats{std::move(image), true};
} catch (const std::exception& error) {
  return fail("EXR: " + lossy_utf8(error.what()));
}

}  // namespace

const ImageReader kExrReader{read_header, read_pixels};

Result<Bytes> encode_image_exr(const FloatImage& image) {
  QM_CHECK(image.pixels.size() == 3 * image.pixel_count());
  Imf::StdOSStream output;
  try {
    Imf::Header header(static_cast<int>(image.width), static_cast<int>(image.height));
    for (const char* name : kChannelNames) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    Imf::OutputFile exr(output, header);
    exr.setFrameBuffer(frame_of(image, header.dataWindow()));
    exr.writePixels(static_cast<int>(image.height));
  } catch (const std::exception& error) {
    return fail(std::string("EXR: ") + error.what());
  }
  // Read only after `exr` has gone out of scope, since its destructor completes the table of line
  // offsets in the output.
  return to_bytes(output.str());
}

}  // namespace qm
