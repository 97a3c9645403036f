/*
 * Converts between image files and panoramas. Loading probes the width first, then decodes to a
 * size derived from it, and a failure in either step goes back to the caller as an error.
 */
#include "render/light/environment_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "image/decode.h"
#include "image/encode.h"

namespace qm {

Result<EnvironmentImage, TextureError> load_environment_image(ByteView file) {
  const ImageInfo info = QM_TRY(decode_or_unreadable(file, probe_image));
  // A width of 5000 gives 1024 by 512, and 301 gives 300 by 150.
  const std::uint32_t height = std::clamp(info.width, 128u, 1024u) / 2;
  const DecodedFloats decoded =
      QM_TRY(decode_or_unreadable(file, [=](ByteView bytes) { return decode_float_image(bytes, 2 * height, height); }));
  const FloatImage& image = decoded.image;

  EnvironmentImage panorama = uniform_environment(image.width, image.height, {});
  for (std::size_t i = 0; i < panorama.pixels.size(); ++i) {
    const LinearRgb stored{image.pixels[3 * i], image.pixels[3 * i + 1], image.pixels[3 * i + 2]};
    // Linear files keep radiance above 1, up to the texel limit; the others are cut to 0..1 before
    // the sRGB curve is undone.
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
