#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/tool_view.h"
#include "geom/mat.h"
#include "geom/segment.h"

// What the views of tools are built from. Points are in the world.
namespace qm {

struct Session;

/// Of the lines and the face of a shape that is being drawn.
inline constexpr Rgba8 kOutlineColor{0, 0, 0};
inline constexpr Rgba8 kShapeFaceColor{80, 110, 200, 60};

/// Of entities on their way to another place.
inline constexpr Rgba8 kCarriedColor{36, 110, 255};

/// Of a guide that is about to be made.
inline constexpr Rgba8 kGuidePreviewColor{71, 85, 105};

enum class LineStyle { Solid, Dashed };

/// Puts the inference into the view, with its hint text, its point and its hint line.
void show_inference(ToolView& view, const InferenceResult& inference);

void preview_line(ToolPreview& preview, const Segment& line, Rgba8 color = kOutlineColor,
                  LineStyle style = LineStyle::Solid);

/// A line that follows the pointer, in the colour of the direction that the pointer has snapped to.
void preview_rubber_band(ToolPreview& preview, const Segment& line, const InferenceResult& inference,
                         LineStyle style = LineStyle::Solid);

/// Lines from each point to the next.
void preview_polyline(ToolPreview& preview, std::span<const Vec3> points, Rgba8 color = kOutlineColor,
                      LineStyle style = LineStyle::Solid);

/// The same, and from the last point back to the first.
void preview_loop(ToolPreview& preview, std::span<const Vec3> points, Rgba8 color = kOutlineColor,
                  LineStyle style = LineStyle::Solid);

/// A closed shape: its outline and its face.
void preview_shape(ToolPreview& preview, std::span<const Vec3> corners);

/// `edges` as they will be after `transform`.
void preview_carried(ToolPreview& preview, std::span<const Segment> edges, const Mat4& transform,
                     Rgba8 color = kCarriedColor);

/// A length for the measurements box, in the model's units.
std::string format_model_length(const Session& session, double inches);

/// An angle for the measurements box: degrees with one decimal.
std::string format_degrees(double radians);

/// A point of the open context for the measurements box: "[x, y, z]" along the drawing axes in the model's length
/// unit, with two decimals, as a typed point is read there.
std::string format_position(const Session& session, const Vec3& point);

}  // namespace qm
