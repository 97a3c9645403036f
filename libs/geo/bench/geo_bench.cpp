/*
 * Times the reading of the sun from shadows and the decoding of a height grid. Both benchmarks
 * prepare their input before the `state` loop, so only the call inside it is measured.
 */
#include <cmath>

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include "base/parallel.h"
#include "base/tests/fixtures/temp_folder.h"
#include "geo/height_grid.h"
#include "geo/sun_estimate.h"
#include "geo/tests/fixtures/site_scenes.h"

namespace qm::geo {
namespace {

/// The sun read from two buildings' shadows: 3,480 candidates and then 525, each casting every roof point's shadow.
void sun_fit(benchmark::State& state) {
  const ShadowScene scene(10);
  // The thread count comes from the `Arg` values below, 1 and 8. Real time is used because the
  // main thread's CPU time would leave out the work of other threads.
  with_threads(static_cast<int>(state.range(0)), [&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(sun_from_shadows(scene.mask, scene.surface, scene.terrain, scene.buildings));
    }
  });
}
BENCHMARK(sun_fit)->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

/// The largest grid that a service may send: 4000 x 4000 floats in strips.
void decode_largest_grid(benchmark::State& state) {
  TempFolder folder;
  const std::string path = folder / "grid.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  constexpr std::uint32_t kSide = 4000;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  // 4000 rows at 16 a strip make 250 strips.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  std::vector<float> row(kSide);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    // The values change from cell to cell, so the grid is not one constant.
    for (std::uint32_t x = 0; x < kSide; ++x) row[x] = static_cast<float>(std::sin(x * 0.01) * y * 0.01);
    TIFFWriteScanline(tiff, row.data(), y, 0);
  }
  TIFFClose(tiff);
  // Read into memory once, so the loop does not time the disk.
  const std::string file = folder.read("grid.tif");
  for (auto _ : state) benchmark::DoNotOptimize(decode_height_grid(bytes_of(file), {0, 0, 2000, 2000}));
}
BENCHMARK(decode_largest_grid)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::geo
