/*
 * Fills the empty part of a band with a plain colour or with a sky and ground gradient, and offers
 * the blend for laying a translucent colour over a pixel. A gradient's colour is found from one
 * view ray a row and shared by all the runs of that row.
 */
#include "render/raster/background.h"

#include <algorithm>

#include "base/overloaded.h"
#include "geom/easing.h"
#include "render/pixel.h"

namespace qm {
namespace {

/// How far above and below the horizon the far colours are reached, and how wide its soft line is, as sines.
constexpr double kZenithReach = 0.6;
constexpr double kNadirReach = 0.35;
constexpr double kHorizonSoftness = 0.012;

Rgba8 gradient_row(const Projector& view, const GradientBackground& background, int y) {
  const SkyGradient gradient = seen_gradient(view, background);
  // The ray through the middle column, at the centre of the row, stands for the whole row.
  const Ray ray = view_ray(view, {view.width / 2, y + 0.5});
  const double rise = ray.direction.z;
  // A level ray, as in an elevation, is on the side of the ground plane that it passes the target on.
  const double height = std::abs(rise) < 1e-6 ? ray.at(dot(view.camera.target - ray.origin, ray.direction)).z : rise;
  // Changes fastest near the horizon and levels off at the far colour: a rise of 0.3 is half of
  // the reach and already gives 0.75 of the change.
  const auto eased = [](double t) { return static_cast<float>((2 - clamp01(t)) * clamp01(t)); };
  const Rgba8 colour = height < 0 ? lerp_rgba8(gradient.ground, gradient.ground_far, eased(-rise / kNadirReach))
                                  : lerp_rgba8(gradient.sky, gradient.sky_top, eased(rise / kZenithReach));
  // Full at the horizon and half at a sine of 0.006. The rays of a parallel view share one
  // direction, so this line would tint every row alike.
  const double on_horizon = view.perspective ? smoothstep(1 - std::abs(rise) / kHorizonSoftness) : 0;
  return lerp_rgba8(colour, lerp_rgba8(gradient.sky, gradient.ground, 0.5f), static_cast<float>(on_horizon))
      .with_alpha(255);
}

Rgba8 row_colour(const RasterView& view, int y) {
  return match(
      view.options.background, [](const PlainBackground& plain) { return plain.colour; },
      [&](const GradientBackground& gradient) { return gradient_row(view.projector, gradient, y); });
}

}  // namespace

SkyGradient seen_gradient(const Projector& view, const GradientBackground& background) {
  // Seen from below z = 0 in perspective, the ground is dropped from the gradient unless the
  // background asks for it.
  const bool ground_unseen = view.perspective && view.frame.eye.z < 0 && !background.ground_from_below;
  return sky_gradient(background.sky, ground_unseen ? std::nullopt : background.ground, background.colour);
}

void draw_background(const RasterView& view, std::span<const PixelRun> runs, Band& band) {
  int row = -1;
  Rgba8 colour;
  for (const PixelRun& run : runs) {
    // Worked out again only when the row changes, so runs of one row should follow each other.
    if (run.y != row) colour = row_colour(view, row = run.y);
    std::fill_n(&band.colour(run.columns.begin, run.y), run.columns.size(), colour);
  }
}

Rgba8 blend_over(Rgba8 colour, float alpha, Rgba8 under) {
  if (under.a == 255) return tinted(under, colour, alpha);
  // The opacity of both layers together. With `under` at 0.2 and `alpha` at 0.5 it is 0.6, and the
  // new colour then weighs 0.5 / 0.6, about 0.83.
  const float covered = mix(static_cast<float>(under.a) / 255, 1.0f, alpha);
  return tinted(under, colour, alpha / covered).with_alpha(channel_from_float(covered));
}

}  // namespace qm
