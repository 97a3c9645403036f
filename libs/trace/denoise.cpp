/*
 * Divides the albedo out of the colour, smooths what is left over several passes, and multiplies
 * the albedo back in, so that texture detail escapes the blur. Each pass averages a 5 by 5 pattern
 * of pixels, weighted by likeness of normal, albedo and luminance, and carries a variance along
 * with the irradiance for the next pass to judge by. Within a pass the rows run in parallel,
 * reading one buffer and writing the other.
 */
#include "trace/denoise.h"

#include <cmath>

#include "base/parallel.h"
#include "trace/constants.h"

// The twin of the denoiser in ui/gpu/trace/trace_post.comp.glsl; a change here must be made there too.
namespace qm {
namespace {

using namespace trace;

float luminance3(const float* c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

}  // namespace

std::vector<float> denoise_atrous(std::uint32_t width, std::uint32_t height, const std::vector<float>& colour,
                                  const TraceGuides& guides) {
  const std::size_t n = std::size_t{width} * height;
  // The loops below index without bounds checks and rely on these sizes.
  if (n == 0 || colour.size() != 3 * n || guides.albedo.size() != 3 * n || guides.normals.size() != 3 * n ||
      guides.variance.size() != n) {
    return colour;
  }
  const std::vector<float>& albedo = guides.albedo;
  const std::vector<float>& normals = guides.normals;
  // Four floats a pixel: the irradiance and its variance.
  std::vector<float> current(4 * n), next(4 * n);
  parallel_runs(n, width, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      for (int c = 0; c < 3; ++c) current[4 * p + c] = colour[3 * p + c] / (albedo[3 * p + c] + kDemodulationFloor);
      const float v = guides.variance[p];
      const float la = luminance3(&albedo[3 * p]) + kDemodulationFloor;
      // Dividing a luminance by la divides its variance by la squared: at la = 0.5, a variance of
      // 0.01 becomes 0.04.
      current[4 * p + 3] = std::isfinite(v) ? std::max(v, 0.0f) / (la * la) : 0.0f;
    }
  });
  const auto is_zero = [](const float* v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; };
  for (int pass = 0; pass < kDenoisePasses; ++pass) {
    // The taps spread while their number stays the same: step 1 reaches 2 pixels out, step 2
    // reaches 4, step 4 reaches 8.
    const int step = 1 << pass;
    parallel_for(height, [&](std::size_t y) {
      for (std::size_t x = 0; x < width; ++x) {
        const std::size_t p = y * width + x;
        const float* cp = &current[4 * p];
        const float lp = luminance3(cp);
        // The noisier the pixel, the larger the luminance difference it tolerates; at zero
        // variance only the slack remains.
        const float sigma = kLuminanceSigmas * std::sqrt(std::max(cp[3], 0.0f)) + kLuminanceSlack;
        const float* np = &normals[3 * p];
        const float* ap = &albedo[3 * p];
        const bool np_zero = is_zero(np);
        float w_sum = 0, c_sum[3] = {0, 0, 0}, v_sum = 0;
        for (int i = 0; i < 5; ++i) {
          // Signed, since taps above the first row give negative values.
          const long long qy = static_cast<long long>(y) + static_cast<long long>(step) * (i - 2);
          if (qy < 0 || qy >= height) continue;
          for (int j = 0; j < 5; ++j) {
            const long long qx = static_cast<long long>(x) + static_cast<long long>(step) * (j - 2);
            if (qx < 0 || qx >= width) continue;
            const std::size_t q = static_cast<std::size_t>(qy) * width + static_cast<std::size_t>(qx);
            const float* nq = &normals[3 * q];
            const bool nq_zero = is_zero(nq);
            float wn = 1;
            // A pixel with a zero normal mixes only with others like it, and wn then stays 1.
            if (np_zero != nq_zero) continue;
            if (!np_zero) {
              const float d = std::max(np[0] * nq[0] + np[1] * nq[1] + np[2] * nq[2], 0.0f);
              wn = std::pow(d, kNormalExponent);
              if (wn == 0) continue;
            }
            const float* aq = &albedo[3 * q];
            const float da = (ap[0] - aq[0]) * (ap[0] - aq[0]) + (ap[1] - aq[1]) * (ap[1] - aq[1]) +
                             (ap[2] - aq[2]) * (ap[2] - aq[2]);
            // Across a surface of one colour, or between equal luminances, the weight is the exponential of -0: 1.
            const float wa = da == 0 ? 1.0f : std::exp(-da / kAlbedoSigma2);
            const float* cq = &current[4 * q];
            const float dl = std::fabs(lp - luminance3(cq));
            const float wl = dl == 0 && sigma > 0 ? 1.0f : std::exp(-dl / sigma);
            const float w = kKernel[i] * kKernel[j] * wn * wa * wl;
            // A NaN luminance in either pixel ends up here and must not reach the sums.
            if (!std::isfinite(w)) continue;
            w_sum += w;
            for (int c = 0; c < 3; ++c) c_sum[c] += w * cq[c];
            // Variances add with squared weights: two pixels of variance 1 and equal weight
            // average to 2 / 4 = 0.5, which narrows sigma in the next pass.
            v_sum += w * w * cq[3];
          }
        }
        float* out = &next[4 * p];
        if (w_sum > 0) {
          for (int c = 0; c < 3; ++c) out[c] = c_sum[c] / w_sum;
          out[3] = v_sum / (w_sum * w_sum);
        } else {
          // No tap counted, as when the pixel's own luminance is NaN, so it passes through
          // unchanged.
          for (int c = 0; c < 4; ++c) out[c] = cp[c];
        }
      }
    });
    // Swapped only once all rows are done; the latest values are thus in current after the loop.
    current.swap(next);
  }
  std::vector<float> result(3 * n);
  parallel_runs(n, width, [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      for (int c = 0; c < 3; ++c) {
        // The same floor as in the division, so an unfiltered pixel would get its colour back.
        const float v = (albedo[3 * p + c] + kDemodulationFloor) * current[4 * p + c];
        result[3 * p + c] = std::isfinite(v) && v > 0 ? v : 0.0f;
      }
    }
  });
  return result;
}

}  // namespace qm
