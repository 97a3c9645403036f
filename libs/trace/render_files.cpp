/*
 * Turns the path tracer's linear floats, three per pixel, into 8-bit pictures or encoded file
 * bytes. The PNG path scales by exposure, applies the tone curve and encodes sRGB across the
 * pool's threads; the HDR and EXR paths share one helper that copies the linear values with bad
 * channels zeroed. Size mismatches and encoder errors come back as message strings.
 */
#include "trace/render_files.h"

#include <cmath>
#include <new>

#include "base/parallel.h"
#include "image/encode.h"
#include "render/light/tone_map.h"
#include "trace/constants.h"
#include "trace/render.h"

namespace qm {
namespace {

float positive(float c) { return std::isfinite(c) && c > 0 ? c : 0.0f; }

// For example, 0.5 takes the power branch to about 0.7354, times 255 is 187.52, and the added half
// makes the truncating cast round to 188.
std::uint8_t srgb_byte(float v) {
  if (!std::isfinite(v)) v = 0;
  v = std::clamp(v, 0.0f, 1.0f);
  const float e = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::clamp(e * 255 + 0.5f, 0.0f, 255.0f));
}

Result<FloatImage> linear_image(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels) {
  FloatImage image{width, height, {}};
  if (pixels.size() != 3 * image.pixel_count()) return fail(std::string("size mismatch"));
  image.pixels.reserve(pixels.size());
  for (const float c : pixels) image.pixels.push_back(positive(c));
  return image;
}

}  // namespace

Result<RgbaImage> tonemap_to_rgba8(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels,
                                   ToneMap curve, float exposure_ev) {
  const float scale = exposure_factor(exposure_ev);
  if (auto checked = check_image_size(width, height); !checked) return fail(checked.error().message());
  const std::size_t count = std::size_t{width} * height;
  // The loop below reads three floats per pixel without a bounds check, so the count must match
  // exactly.
  if (pixels.size() != 3 * count) return fail(PixelsError{PixelsError::Kind::InvalidSize, width, height, {}}.message());
  RgbaImage image{width, height, {}};
  try {
    image.pixels.resize(std::max<std::size_t>(4 * count, 8));
  } catch (const std::bad_alloc&) {
    return fail(std::string("out of memory"));
  }
  // Never grows the buffer, so it can stand outside the try; it shrinks only images of fewer than
  // two pixels.
  image.pixels.resize(4 * count);
  parallel_runs(count, width, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      // Checked after scaling, so a product that overflows to infinity also reaches the curve as
      // 0.
      const LinearRgb light{positive(pixels[3 * p] * scale), positive(pixels[3 * p + 1] * scale),
                            positive(pixels[3 * p + 2] * scale)};
      const LinearRgb mapped = tone_map_pixel(light, curve);
      std::uint8_t* out = &image.pixels[4 * p];
      out[0] = srgb_byte(mapped.r);
      out[1] = srgb_byte(mapped.g);
      out[2] = srgb_byte(mapped.b);
      out[3] = 255;
    }
  });
  return image;
}

Result<Bytes> save_render_png(const FinishedRender& render, ToneMap curve, float exposure_ev) {
  const RgbaImage image = QM_TRY(tonemap_to_rgba8(render.width, render.height, render.pixels, curve, exposure_ev));
  return map_error(encode_image_png(image), [](const PixelsError& e) { return e.message(); });
}

Result<Bytes> encode_hdr(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels) {
  return encode_image_hdr(QM_TRY(linear_image(width, height, pixels)));
}

Result<Bytes> encode_exr(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels) {
  return encode_image_exr(QM_TRY(linear_image(width, height, pixels)));
}

}  // namespace qm
