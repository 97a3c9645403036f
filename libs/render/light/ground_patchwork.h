#pragma once

#include "color/linear_rgb.h"

namespace qm {

/// The albedo of the stock ground. Only ground of exactly this colour is broken up into fields.
inline constexpr LinearRgb kGrassAlbedo{0.105f, 0.135f, 0.07f};

/// The size of a field, in metres, and how far from the origin the fields reach along either axis.
inline constexpr float kFieldSize = 240;
inline constexpr float kFarthestGround = 1e8f;

/// The factor (0.5..1.6 a channel) that turns plain grass into a landscape of fields, at a ground point in metres.
LinearRgb ground_patchwork_tint(float x, float y);

}  // namespace qm
