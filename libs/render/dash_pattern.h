#pragma once

#include <span>

#include "model/core/tag.h"

namespace qm {

/// The lengths of a line style's dashes and gaps in turn, in points; none for a solid line.
std::span<const float> dash_lengths(DashStyle style);

/// Whether the pen is down at `distance` points along a line.
bool tag_dash_on(DashStyle style, float distance);

}  // namespace qm
