#include "render/light/environment_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/decode.h"
#include "image/encode.h"
#include "image/resize.h"

namespace qm {

Result<EnvironmentImage, TextureError> load_environment_image(ByteView file) {
  DecodedFloats decoded = QM_TRY(decode_or_unreadable(file, [](ByteView bytes) { return decode_float_image(bytes); }));
  FloatImage& image = decoded.image;
  const std::uint32_t height = std::clamp(image.width, 128u, 1024u) / 2;
  if (image.width != 2 * height || image.height != height) image = resize_image(image, 2 * height, height);

  EnvironmentImage panorama = uniform_environment(image.width, image.height, {});
  for (std::size_t i = 0; i < panorama.pixels.size(); ++i) {
    const LinearRgb stored{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
    panorama.pixels[i] = decoded.linear ? stored.clamped(0, kBrightestTexel) : stored.clamped(0, 1).map(srgb_to_linear);
  }
  return panorama;
}

Result<Bytes> encode_environment_hdr(const EnvironmentImage& image) {
  FloatImage floats{image.width, image.height, {}};
  floats.pixels.reserve(3 * image.pixels.size());
  for (const LinearRgb& texel : image.pixels) floats.pixels.insert(floats.pixels.end(), {texel.r, texel.g, texel.b});
  return encode_image_hdr(floats);
}

}  // namespace qm
