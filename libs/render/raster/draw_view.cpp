#include "render/raster/draw_view.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>

#include "base/parallel.h"
#include "render/pixel.h"
#include "render/raster/band.h"
#include "render/raster/face_pass.h"
#include "render/raster/line_pass.h"
#include "render/raster/look.h"
#include "render/raster/raster_view.h"

namespace qm {
namespace {

/// Even, so that the samples of one pixel lie in one band.
constexpr std::size_t kBandRows = 16;

/// The mean of four samples, each counting for as much as it is opaque.
Rgba8 mean_of(const std::array<Rgba8, 4>& samples) {
  const auto sum = [&](auto term) { return term(samples[0]) + term(samples[1]) + term(samples[2]) + term(samples[3]); };
  const unsigned alpha = sum([](Rgba8 c) -> unsigned { return c.a; });
  const auto channel = [&](std::uint8_t Rgba8::*member) {
    const bool even = alpha == 0 || alpha == 4 * 255;
    return static_cast<std::uint8_t>(even ? (sum([=](Rgba8 c) -> unsigned { return c.*member; }) + 2) / 4
                                          : (sum([=](Rgba8 c) -> unsigned { return c.*member * c.a; }) + alpha / 2) /
                                                alpha);
  };
  return {channel(&Rgba8::r), channel(&Rgba8::g), channel(&Rgba8::b), static_cast<std::uint8_t>((alpha + 2) / 4)};
}

void resolve_band(const Band& band, int scale, RgbaImage& image) {
  for (int y = band.rows().begin; y < band.rows().end; y += scale) {
    const auto row = static_cast<std::size_t>(y / scale);
    for (std::size_t column = 0; column < image.width; ++column) {
      const int x = static_cast<int>(column) * scale;
      set_pixel(image, column, row,
                scale == 1 ? band.colour(x, y)
                           : mean_of({band.colour(x, y), band.colour(x + 1, y), band.colour(x, y + 1),
                                      band.colour(x + 1, y + 1)}));
    }
  }
}

void draw_bands(const RasterView& view, RgbaImage& image) {
  const DrawOptions& options = view.options;
  const bool realistic = options.mode == DrawMode::Realistic && options.realistic_scene;
  const auto look = realistic ? make_realistic_look(view, *options.realistic_scene) : make_styled_look(view);
  const FacePass faces(view, *look);
  const LinePass lines(view);
  parallel_runs(static_cast<std::size_t>(view.rows.size()), kBandRows, [&](std::size_t first, std::size_t end) {
    // Each thread keeps its band's memory for its next band: a band of a large picture, freed and made again, would
    // come back from the system as fresh pages every time.
    thread_local BandStorage kept;
    Band band({static_cast<int>(first), static_cast<int>(end)}, view.columns.size(), std::move(kept));
    faces.draw(band);
    lines.draw(band);
    resolve_band(band, view.scale, image);
    kept = std::move(band).release();
  });
}

}  // namespace

Result<RgbaImage, PixelsError> draw_view(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options) {
  if (mesh.too_large) return fail(PixelsError{.kind = PixelsError::Kind::TooMuchGeometry});
  RgbaImage image = QM_TRY(blank_image(view.width, view.height));
  const int scale = options.antialias && check_image_size(2 * view.width, 2 * view.height) ? 2 : 1;
  try {
    draw_bands(RasterView(mesh, view, options, scale), image);
  } catch (const std::bad_alloc&) {
    return fail(PixelsError{.kind = PixelsError::Kind::OutOfMemory});
  }
  return image;
}

}  // namespace qm
