#pragma once

#include "color/linear_rgb.h"
#include "model/view/rendering.h"

namespace qm {

/// Compresses any amount of light into 0..1; a negative or non-finite channel counts as 0.
LinearRgb tone_map_pixel(LinearRgb light, ToneMap curve);

/// What an exposure of `stops` multiplies light by: the stops held within ±20, and 1 for a value that is not finite.
float exposure_factor(float stops);

}  // namespace qm
