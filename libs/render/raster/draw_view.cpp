#include "render/raster/draw_view.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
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
/// The bands of a strip that `draw_view_strips` hands on at once: enough to keep every core busy.
constexpr std::size_t kStripBands = 32;

/// The mean of four samples, each counting for as much as it is opaque.
Rgba8 mean_of(Rgba8 p, Rgba8 q, Rgba8 s, Rgba8 t) {
  const unsigned alpha = unsigned{p.a} + q.a + s.a + t.a;
  const auto out = [](unsigned value) { return static_cast<std::uint8_t>(value); };
  if (alpha == 0 || alpha == 4 * 255) {
    return {out((unsigned{p.r} + q.r + s.r + t.r + 2) / 4), out((unsigned{p.g} + q.g + s.g + t.g + 2) / 4),
            out((unsigned{p.b} + q.b + s.b + t.b + 2) / 4), out((alpha + 2) / 4)};
  }
  const auto weighted = [&](std::uint8_t Rgba8::*channel) {
    return out((unsigned{p.*channel} * p.a + unsigned{q.*channel} * q.a + unsigned{s.*channel} * s.a +
                unsigned{t.*channel} * t.a + alpha / 2) /
               alpha);
  };
  return {weighted(&Rgba8::r), weighted(&Rgba8::g), weighted(&Rgba8::b), out((alpha + 2) / 4)};
}

/// Averages the band's samples into the rows of `image`, whose top row is picture row `first_row`.
void resolve_band(const Band& band, int scale, RgbaImage& image, std::size_t first_row) {
  for (int y = band.rows().begin; y < band.rows().end; y += scale) {
    const auto row = static_cast<std::size_t>(y / scale) - first_row;
    const Rgba8* top = band.row(y);
    if (scale == 1) {
      std::memcpy(image.at(0, row), top, sizeof(Rgba8) * image.width);
      continue;
    }
    const Rgba8* bottom = band.row(y + 1);
    for (std::size_t column = 0; column < image.width; ++column) {
      const std::size_t x = 2 * column;
      set_pixel(image, column, row, mean_of(top[x], top[x + 1], bottom[x], bottom[x + 1]));
    }
  }
}

/// The passes of one drawing, made once and then run over any rows of it.
class BandPainter {
 public:
  explicit BandPainter(const RasterView& view)
      : view_(view), look_(make_look(view)), faces_(view, *look_), lines_(view) {}

  /// Draws the picture rows `rows` into `image`, which holds just those rows; they begin at a band's edge.
  void draw(PixelRange rows, RgbaImage& image) const {
    const auto first = static_cast<std::size_t>(rows.begin);
    const auto samples = static_cast<std::size_t>(std::min(rows.end * view_.scale, view_.rows.end));
    parallel_runs(samples - first * view_.scale, kBandRows, [&](std::size_t begin, std::size_t end) {
      // Each thread keeps its band's memory for its next band: a band of a large picture, freed and made again, would
      // come back from the system as fresh pages every time.
      thread_local BandStorage kept;
      const std::size_t offset = first * view_.scale;
      Band band({static_cast<int>(offset + begin), static_cast<int>(offset + end)}, view_.columns.size(),
                std::move(kept));
      faces_.draw(band);
      lines_.draw(band);
      resolve_band(band, view_.scale, image, first);
      kept = std::move(band).release();
    });
  }

 private:
  static std::unique_ptr<Look> make_look(const RasterView& view) {
    const DrawOptions& options = view.options;
    const bool realistic = options.mode == DrawMode::Realistic && options.realistic_scene;
    return realistic ? make_realistic_look(view, *options.realistic_scene) : make_styled_look(view);
  }

  const RasterView& view_;
  std::unique_ptr<Look> look_;
  FacePass faces_;
  LinePass lines_;
};

/// Whether the picture is drawn from twice as many samples each way.
int sample_scale(const ViewParams& view, const DrawOptions& options) {
  return options.antialias && check_image_size(2 * view.width, 2 * view.height) ? 2 : 1;
}

}  // namespace

Result<RgbaImage, PixelsError> draw_view(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options) {
  if (mesh.too_large) return fail(PixelsError{.kind = PixelsError::Kind::TooMuchGeometry});
  RgbaImage image = QM_TRY(blank_image(view.width, view.height));
  try {
    const RasterView raster(mesh, view, options, sample_scale(view, options));
    BandPainter(raster).draw({0, static_cast<int>(view.height)}, image);
  } catch (const std::bad_alloc&) {
    return fail(PixelsError{.kind = PixelsError::Kind::OutOfMemory});
  }
  return image;
}

Result<void, PixelsError> draw_view_strips(const RenderMesh& mesh, const ViewParams& view, const DrawOptions& options,
                                           StripSink take) {
  if (mesh.too_large) return fail(PixelsError{.kind = PixelsError::Kind::TooMuchGeometry});
  QM_TRY(check_image_size(view.width, view.height));
  const int scale = sample_scale(view, options);
  const int strip_rows = static_cast<int>(kBandRows * kStripBands) / scale;
  const int height = static_cast<int>(view.height);
  // Two strips' memory, one being drawn while the other is handed on, so that no strip comes as fresh pages.
  const auto fit_strip = [&](RgbaImage& strip, int first) {
    strip.width = view.width;
    strip.height = static_cast<std::uint32_t>(std::min(strip_rows, height - first));
    strip.pixels.resize(std::size_t{4} * strip.width * strip.height);
  };
  try {
    const RasterView raster(mesh, view, options, scale);
    const BandPainter painter(raster);
    RgbaImage ready, drawn;
    fit_strip(ready, 0);
    painter.draw({0, static_cast<int>(ready.height)}, ready);
    for (int first = 0;;) {
      const int next = first + static_cast<int>(ready.height);
      if (next >= height) return take(ready, static_cast<std::uint32_t>(first));
      fit_strip(drawn, next);
      Result<void, PixelsError> taken;
      parallel_join([&] { taken = take(ready, static_cast<std::uint32_t>(first)); },
                    [&] {
                      painter.draw({next, next + static_cast<int>(drawn.height)}, drawn);
                    });
      QM_TRY(std::move(taken));
      std::swap(ready, drawn);
      first = next;
    }
  } catch (const std::bad_alloc&) {
    return fail(PixelsError{.kind = PixelsError::Kind::OutOfMemory});
  }
}

}  // namespace qm
