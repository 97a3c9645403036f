#include "render/raster/line_pass.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

#include "base/overloaded.h"
#include "render/dash_pattern.h"
#include "render/raster/strokes.h"

namespace qm {
namespace {

/// How far a line is drawn in front of where it lies, in pixels at its depth, so that rounding does not lose it in the
/// faces it lies on...
constexpr double kLineLift = 1.5;
/// ...but never more than this, in inches: a face a centimetre above a line hides it however large the pixels are.
constexpr double kMostLineLift = 0.0625;
constexpr OnOffDash kBehindFacesDash{4, 4};

/// A stroke cut to the screen.
struct ScreenLine {
  Stroke stroke;
  LineSteps steps;
  double first_depth, last_depth;  ///< As `RasterView::screen_linear` gives them.
  PixelRange pen;                  ///< The samples that each step covers across the line, from the step's own.

  /// The rows that the pen reaches from steps in `rows`.
  PixelRange rows_reached(PixelRange rows) const {
    return steps.is_flat() ? PixelRange{rows.begin + pen.begin, rows.end + pen.end - 1} : rows;
  }
  /// The rows of steps from which the pen reaches `rows`.
  PixelRange rows_reaching(PixelRange rows) const {
    return steps.is_flat() ? PixelRange{rows.begin - pen.end + 1, rows.end - pen.begin} : rows;
  }
};

/// Moves both ends outwards. They are (x, y, screen-linear depth).
void extend(Vec3& from, Vec3& to, double samples, bool perspective) {
  const double length = distance(from.xy(), to.xy());
  if (length <= 1e-9) return;
  const Vec3 overshoot = (to - from) * (samples / length);
  const bool passes_horizon = perspective && std::min(from.z - overshoot.z, to.z + overshoot.z) <= 0;
  if (passes_horizon) return;
  from -= overshoot;
  to += overshoot;
}

std::optional<ScreenLine> screen_line(const RasterView& view, std::size_t index) {
  const Projector& projector = view.projector;
  const auto stroke = stroke_at(view, index);
  const auto ends =
      stroke ? clip_and_project(projector, stroke->from, stroke->to, projector.depths.near) : std::nullopt;
  if (!ends) return std::nullopt;
  // The lines of the open group are as much nearer as its faces, which would hide them otherwise.
  const auto linear = [&](double depth) { return view.screen_linear(depth - stroke->nearer * std::abs(depth)); };
  Vec3 from = at_height((*ends)[0].pixel, linear((*ends)[0].depth));
  Vec3 to = at_height((*ends)[1].pixel, linear((*ends)[1].depth));
  if (stroke->extension > 0) extend(from, to, stroke->extension * view.scale, projector.perspective);

  const int width = stroke->width * view.scale;
  const auto kept = clip_to_window(from.xy(), to.xy(), Aabb2{{}, {projector.width, projector.height}}.grown(width + 2));
  if (!kept) return std::nullopt;
  const Vec3 first = lerp(from, to, (*kept)[0]);
  const Vec3 last = lerp(from, to, (*kept)[1]);
  return ScreenLine{*stroke, {first.xy(), last.xy()}, first.z, last.z, {-((width - 1) / 2), width / 2 + 1}};
}

bool pen_is_down(const LineDash& dash, const LineSteps& steps, int step, int scale) {
  return match(
      dash, [&](OnOffDash pattern) { return step / scale % (pattern.on + pattern.off) < pattern.on; },
      [&](DashStyle style) {
        return style == DashStyle::Solid || tag_dash_on(style, static_cast<float>(step * steps.step_length() / scale));
      });
}

/// Whether a line that passes `point` at `depth` is nearer there than the plane of the opaque face seen in a pixel, or
/// no face is seen. Each pixel of a wide line is judged where the line runs, not at the pixel's centre, so that the
/// faces it lies on or bounds take it in all its width, however steep they are.
bool in_front_of_faces(const RasterView& view, const Band& band, int x, int y, Vec2 point, double depth) {
  const ScreenPlane* face = band.seen_plane(x, y);
  if (!face) return true;
  const double linear = face->at(point);
  if (!view.projector.perspective) return depth <= linear;
  // The measure is the depth's inverse. A slanted face's plane, followed past where its pixel lies, may turn through
  // the horizon: the face is far there.
  return !(linear > 0) || depth * linear <= 1;
}

void draw_line(const RasterView& view, const ScreenLine& line, Band& band) {
  const Stroke& stroke = line.stroke;
  const Rgba8 colour = stroke.colour.with_alpha(255);
  const bool foggy = stroke.fogged && view.options.fog;
  const bool flat = line.steps.is_flat();
  const double pixel = view.projector.pixel_size_at(1);

  const PixelRange steps = line.steps.steps_in(line.rows_reaching(band.rows()));
  for (int step = steps.begin; step < steps.end; ++step) {
    const double depth = view.screen_linear(std::lerp(line.first_depth, line.last_depth, line.steps.fraction(step)));
    if (!std::isfinite(depth)) continue;
    const double lift =
        std::min(kLineLift * (view.projector.perspective ? pixel * std::abs(depth) : pixel), kMostLineLift);
    const double lifted = depth - lift;
    const bool in_front = pen_is_down(stroke.dash, line.steps, step, view.scale);
    const bool behind =
        stroke.depth == LineDepth::Off
            ? in_front
            : stroke.depth == LineDepth::ShowHidden && pen_is_down(kBehindFacesDash, line.steps, step, view.scale);
    const Vec2 point = line.steps.at(step);
    const int column = pixel_of(point.x);
    const int row = pixel_of(point.y);
    for (int across = line.pen.begin; across < line.pen.end; ++across) {
      const int x = flat ? column : column + across;
      const int y = flat ? row + across : row;
      if (!band.columns().contains(x) || !band.rows().contains(y)) continue;
      if (!(in_front_of_faces(view, band, x, y, point, lifted) ? in_front : behind)) continue;
      band.colour(x, y) =
          foggy ? view.fogged(colour, unproject_pixel(view.projector, pixel_centre(x, y), depth)) : colour;
    }
  }
}

}  // namespace

LinePass::LinePass(const RasterView& view)
    : view_(view), strokes_(stroke_count(view), [&](std::size_t index) {
        const auto line = screen_line(view, index);
        return line ? line->rows_reached(line->steps.rows()).within(view.rows) : PixelRange{};
      }) {}

void LinePass::draw(Band& band) const {
  strokes_.for_each_in(band.rows(), [&](std::size_t index) {
    if (const auto line = screen_line(view_, index)) draw_line(view_, *line, band);
  });
}

}  // namespace qm
