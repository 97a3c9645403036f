#include <cstddef>
#include <cstdint>

#include "base/check.h"
#include "image/decode.h"
#include "image/encode.h"

// Whatever decodes has the size that its header announced, and survives being written as a PNG.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const ByteView file(data, size);
  const auto info = probe_image(file);
  const auto image = decode_image(file, {.max_side = 1024, .max_bytes = 1 << 20});
  if (!image) return 0;
  QM_CHECK(info && info->width == image->width && info->height == image->height);
  QM_CHECK(decode_image(encode_image_png(*image).value()) == *image);
  return 0;
}
