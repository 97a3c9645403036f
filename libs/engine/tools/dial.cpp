/*
 * Pulls swept angles onto nearby steps and draws the ring shown around the centre of the sweep.
 * The ring is a loop of 24 segments whose radius is a pixel count times pixel_size, so it keeps
 * its size on screen.
 */
#include "engine/tools/dial.h"

#include <cmath>

#include "engine/drawing_plane.h"
#include "engine/tools/feedback.h"
#include "model/edit/shape_outlines.h"

namespace qm {
namespace {

Rgba8 dial_color(const Vec3& normal) {
  for (const Axis axis : kAxes) {
    if (vectors_parallel(normal, axis_vector(axis), 1e-6)) return axis_hint_color(axis);
  }
  // Grey marks a dial that turns about none of the axes.
  return {80, 80, 80};
}

}  // namespace

double snapped_angle(double angle, const InferenceResult& inference) {
  constexpr double kStepDegrees = 15;
  constexpr double kReachDegrees = 1.5;
  if (is_point_snap(inference.kind)) return angle;
  // Adding zero turns a negative zero, which would be shown with its sign, into a plain one.
  const double step = kStepDegrees * std::round(to_degrees(angle) / kStepDegrees) + 0.0;
  // 46.2 degrees is 1.2 away from 45 and becomes 45; 47 is 2 away and stays, so angles between the
  // steps can still be reached.
  return std::abs(to_degrees(angle) - step) <= kReachDegrees ? to_radians(step) : angle;
}

void preview_dial(ToolPreview& preview, const PlacedPoint& centre, double pixel_size, std::optional<Vec3> start) {
  const auto rim = circle_points({.center = centre.point,
                                  .normal = centre.normal,
                                  .radius = kDialPixels * pixel_size,
                                  .segments = 24,
                                  .start_direction = start.value_or(plane_axes_for_normal(centre.normal).x)});
  if (rim) preview_loop(preview, *rim, dial_color(centre.normal));
}

}  // namespace qm
