#include <atomic>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/sample_model.h"
#include "trace/photo.h"

namespace qm {
namespace {

std::vector<float> sample_house(std::uint32_t samples, bool denoise) {
  const Model house = build_sample_model().value();
  TraceSettings settings{.seed = samples, .width = 320, .height = 180, .samples = samples, .max_bounces = 8};
  settings.clamp = 4;
  settings.denoise = denoise;
  const std::atomic<bool> cancel = false;
  return trace_render_photo(house, house.camera, settings, cancel, [](const TraceProgress&) {}).value().render.pixels;
}

/// Squared error over reference² + 0.01, per channel.
double relative_mse(const std::vector<float>& image, const std::vector<float>& reference) {
  double sum = 0;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const double d = image[i] - reference[i];
    sum += d * d / (double{reference[i]} * reference[i] + 0.01);
  }
  return sum / static_cast<double>(image.size());
}

double mean_luminance(const std::vector<float>& image) {
  double sum = 0;
  for (std::size_t p = 0; p < image.size() / 3; ++p) {
    sum += 0.2126 * image[3 * p] + 0.7152 * image[3 * p + 1] + 0.0722 * image[3 * p + 2];
  }
  return sum / static_cast<double>(image.size() / 3);
}

/// The sample house denoised at 16 samples against the raw image at 64, both measured against 1024 samples: the
/// denoised one should have no more relative error (`denoised_over_raw` at most 1) and keep the mean luminance
/// within 2 %.
void photo_denoise_quality(benchmark::State& state) {
  const std::vector<float> reference = sample_house(1024, false);
  double denoised_error = 0, raw_error = 0, luminance = 0;
  for (auto _ : state) {
    const std::vector<float> denoised = sample_house(16, true), raw = sample_house(64, false);
    denoised_error = relative_mse(denoised, reference);
    raw_error = relative_mse(raw, reference);
    luminance = mean_luminance(denoised) / mean_luminance(reference);
  }
  state.counters["denoised_over_raw"] = denoised_error / raw_error;
  state.counters["luminance_ratio"] = luminance;
}
BENCHMARK(photo_denoise_quality)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace qm
