/*
 * Measures with Google Benchmark how long PNG encoding, PNG decoding and shrinking take. Each
 * benchmark builds its input from `view_image` before the timed loop, so that only the call under
 * test counts.
 */
#include <cstddef>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "image/decode.h"
#include "image/encode.h"
#include "image/resize.h"

namespace qm {
namespace {

/// Like a rendered view: a smooth sky above a textured ground.
RgbaImage view_image(std::uint32_t width, std::uint32_t height) {
  RgbaImage image = blank_image(width, height).value();
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      // `*` binds before `>>`, and that before `&`, so the grain is 0 in the upper half and 0 to
      // 15 below. The cast in the next line wraps: in a 3000-row image, channel 0 at y = 2048 is
      // 256 plus grain, which leaves the grain alone.
      const std::size_t grain = y < height / 2 ? 0 : (x * x + y * y * y) * 2654435761 >> 12 & 15;
      for (std::size_t c = 0; c < 3; ++c) image.at(x, y)[c] = static_cast<std::uint8_t>(y / 8 + 30 * c + grain);
      image.at(x, y)[3] = 255;
    }
  }
  return image;
}

void encode_png(benchmark::State& state) {
  const RgbaImage image = view_image(1920, 1080);
  for (auto _ : state) state.counters["bytes"] = static_cast<double>(encode_image_png(image).value().size());
}
BENCHMARK(encode_png)->Unit(benchmark::kMillisecond);

void decode_png(benchmark::State& state) {
  const Bytes file = encode_image_png(view_image(1920, 1080)).value();
  for (auto _ : state) benchmark::DoNotOptimize(decode_image(file));
}
BENCHMARK(decode_png)->Unit(benchmark::kMillisecond);

void shrink_photograph(benchmark::State& state) {
  const RgbaImage image = view_image(4000, 3000);
  for (auto _ : state) benchmark::DoNotOptimize(shrink_to_fit(image, 2048));
}
BENCHMARK(shrink_photograph)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
