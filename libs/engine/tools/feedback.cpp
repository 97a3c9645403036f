/*
 * Builds the lines, faces and texts that tools put into their views. The preview functions append
 * to the `ToolPreview` they are given, so a tool can call several in turn, and all lines end up in
 * `preview_line`. Loops are built on polylines and shapes on loops. The text functions turn inches
 * and radians into the units shown to the user.
 */
#include "engine/tools/feedback.h"

#include <fmt/format.h>

#include "base/number_text.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/typed_entry.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

// Only the kinds that follow a direction lend their colour to the line. Snaps to anything else
// leave it in the outline colour.
Rgba8 direction_color(const InferenceResult& inference) {
  using enum InferenceKind;
  switch (inference.kind) {
    case OnAxis:
    case FromPoint:
    case Parallel:
    case Perpendicular:
    case ExtendEdge: return inference.color;
    default: return kOutlineColor;
  }
}

}  // namespace

void show_inference(ToolView& view, const InferenceResult& inference) {
  view.inference = inference;
  // An inference without a hint leaves a tooltip that the view already has.
  if (!inference.tooltip.empty()) view.tooltip = inference.tooltip;
  preview_push_segment(view.preview, inference);
}

void preview_line(ToolPreview& preview, const Segment& line, Rgba8 color, LineStyle style) {
  preview.lines.push_back({line.a, line.b, color, style == LineStyle::Dashed});
}

void preview_rubber_band(ToolPreview& preview, const Segment& line, const InferenceResult& inference, LineStyle style) {
  preview_line(preview, line, direction_color(inference), style);
}

void preview_polyline(ToolPreview& preview, std::span<const Vec3> points, Rgba8 color, LineStyle style) {
  // Counting from 1 lets an empty list or a single point draw nothing, without `size() - 1`
  // wrapping round.
  for (std::size_t i = 1; i < points.size(); ++i) preview_line(preview, {points[i - 1], points[i]}, color, style);
}

void preview_loop(ToolPreview& preview, std::span<const Vec3> points, Rgba8 color, LineStyle style) {
  preview_polyline(preview, points, color, style);
  // With two points the closing line would only cover the first again. Four corners give three
  // lines and this one.
  if (points.size() > 2) preview_line(preview, {points.back(), points.front()}, color, style);
}

void preview_shape(ToolPreview& preview, std::span<const Vec3> corners) {
  preview_loop(preview, corners);
  preview.faces.push_back({{corners.begin(), corners.end()}, kShapeFaceColor});
}

void preview_carried(ToolPreview& preview, std::span<const Segment> edges, const Mat4& transform, Rgba8 color) {
  for (const auto& [a, b] : edges) {
    preview_line(preview, {mat4_transform_point(transform, a), mat4_transform_point(transform, b)}, color);
  }
}

std::string format_model_length(const Session& session, double inches) {
  return format_length_with_units(session.model.units, inches);
}

std::string format_degrees(double radians) { return fixed_text(to_degrees(radians), 1); }

std::string format_position(const Session& session, const Vec3& point) {
  // Bare numbers, which a typed point reads in the same unit, keep the box's text short enough to show whole.
  const Vec3 shown = along_drawing_axes(session.model, point) / inches_per_unit(session.model.units.length);
  return fmt::format("[{}, {}, {}]", fixed_text(shown.x, 2), fixed_text(shown.y, 2), fixed_text(shown.z, 2));
}

}  // namespace qm
