#pragma once

#include <cstdint>
#include <vector>

// Removes the noise of a path-traced image with an edge-avoiding à-trous wavelet filter on the irradiance, steered
// by the albedo, the normal and the variance of each pixel's mean.
namespace qm {

/// Row by row from the top, one entry a pixel.
struct TraceGuides {
  std::vector<float> albedo;    ///< Three floats a pixel; 1 where no sample was taken.
  std::vector<float> normals;   ///< Three floats a pixel, unit or zero.
  std::vector<float> variance;  ///< Of the mean luminance.
};

/// The filtered colour, three floats a pixel. Input that does not fit the size comes back unchanged.
std::vector<float> denoise_atrous(std::uint32_t width, std::uint32_t height, const std::vector<float>& colour,
                                  const TraceGuides& guides);

}  // namespace qm
