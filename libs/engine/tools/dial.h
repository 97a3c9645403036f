#pragma once

#include <optional>

#include "engine/preview.h"
#include "engine/tools/drawing_cursor.h"

// The protractor that tools show while an angle is swept. Angles are radians.
namespace qm {

/// The radius of the dial, in pixels.
inline constexpr double kDialPixels = 60;

/// `angle`, or the multiple of 15 degrees within 1.5 degrees of it. A pointer that has snapped to a point keeps its
/// angle.
double snapped_angle(double angle, const InferenceResult& inference);

/// Draws the dial around `centre`, in the colour of the axis that it turns about, with a corner towards `start`.
void preview_dial(ToolPreview& preview, const PlacedPoint& centre, double pixel_size, std::optional<Vec3> start = {});

}  // namespace qm
