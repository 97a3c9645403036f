#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "image/image.h"
#include "model/view/rendering.h"

// What leaves the path tracer: 8-bit pictures for display and PNG files, and linear Radiance HDR and OpenEXR files.
namespace qm {

struct FinishedRender;

/// Exposure (in stops, within ±20), the tone curve and sRGB encoding.
Result<RgbaImage> tonemap_to_rgba8(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels,
                                   ToneMap curve, float exposure_ev);

Result<Bytes> save_render_png(const FinishedRender& render, ToneMap curve, float exposure_ev);

/// Linear light, every channel that is not positive and finite written as 0.
Result<Bytes> encode_hdr(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels);
Result<Bytes> encode_exr(std::uint32_t width, std::uint32_t height, const std::vector<float>& pixels);

}  // namespace qm
