#pragma once

#include <array>

#include "color/linear_rgb.h"

namespace qm {

/// The albedo of the stock ground. Only ground of exactly this colour is broken up into fields.
inline constexpr LinearRgb kGrassAlbedo{0.105f, 0.135f, 0.07f};

/// The size of a field, in metres, and how far from the origin the fields reach along either axis.
inline constexpr float kFieldSize = 240;
inline constexpr float kFarthestGround = 1e8f;

/// The tints of the fields, each crop as often as a field draws it: meadow, pasture, grain and fallow.
inline constexpr LinearRgb kMeadow{0.95f, 1.04f, 0.92f};
inline constexpr LinearRgb kPasture{0.84f, 0.94f, 0.82f};
inline constexpr LinearRgb kGrain{1.22f, 1.10f, 0.90f};
inline constexpr LinearRgb kFallow{1.14f, 0.92f, 0.98f};
inline constexpr std::array kFieldCrops{kMeadow, kMeadow, kMeadow, kPasture, kPasture, kGrain, kGrain, kFallow};
/// The tint that a field takes towards its edge, and that of the woods.
inline constexpr LinearRgb kFieldBorder{0.72f, 0.84f, 0.72f};
inline constexpr LinearRgb kWoodland{0.62f, 0.78f, 0.62f};

/// The factor (0.5..1.6 a channel) that turns plain grass into a landscape of fields, at a ground point in metres.
LinearRgb ground_patchwork_tint(float x, float y);

}  // namespace qm
