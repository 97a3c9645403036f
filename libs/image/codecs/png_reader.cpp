/*
 * Reads PNG files with libspng. Each pass opens a context of its own over the whole file in
 * memory, and every status goes through `checked`, so that the first failure ends the pass with
 * the library's message.
 */
#include <memory>
#include <string>

#include <spng.h>

#include "image/codecs/codec.h"

namespace qm {
namespace {

using PngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

/// Text and colour profile chunks are inflated as they are met, and so need a limit of their own.
constexpr std::size_t kMaxMetadataBytes = 64 << 20;

Result<void> checked(int status) {
  if (status != SPNG_OK) return fail(std::string("PNG: ") + spng_strerror(status));
  return {};
}

Result<PngContext> open_png(ByteView file) {
  PngContext png(spng_ctx_new(0), spng_ctx_free);
  // A context that could not be allocated is reported as out of memory through the same path.
  QM_TRY(checked(png ? spng_set_png_buffer(png.get(), file.data(), file.size()) : SPNG_EMEM));
  QM_TRY(checked(spng_set_chunk_limits(png.get(), kMaxMetadataBytes, kMaxMetadataBytes)));
  return png;
}

Result<ImageHeader> read_header(ByteView file) {
  const PngContext png = QM_TRY(open_png(file));
  spng_ihdr header{};
  QM_TRY(checked(spng_get_ihdr(png.get(), &header)));
  return ImageHeader{header.width, header.height};
}

Result<FilePixels> read_pixels(ByteView file, const ImageHeader& header) {
  const PngContext png = QM_TRY(open_png(file));
  RgbaImage image = bytes_for(header);
  // The format makes four bytes per pixel of any PNG, matching the buffer from `bytes_for`.
  // Without the flag, transparency kept in a tRNS chunk would be lost.
  QM_TRY(checked(
      spng_decode_image(png.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)));
  return image;
}

}  // namespace

const ImageReader kPngReader{read_header, read_pixels};

}  // namespace qm
