#pragma once

#include <cstdint>

#include "image/image.h"

namespace qm {

/// The image reduced, with its proportions kept, until no side exceeds `max_side`; each new pixel is the mean of the
/// area that it covers. An image that already fits is returned as it is.
RgbaImage shrink_to_fit(RgbaImage image, std::uint32_t max_side);

/// The image at exactly this size, through a triangle filter.
FloatImage resize_image(const FloatImage& image, std::uint32_t width, std::uint32_t height);

/// The same from bytes, which are scaled to 0 to 1; alpha is dropped.
FloatImage resize_image(const RgbaImage& image, std::uint32_t width, std::uint32_t height);

}  // namespace qm
