#pragma once

#include <cstdint>

#include "image/image.h"

namespace qm::ui {

/// The program's icon as a square of `size` pixels, held within 16 to 512.
RgbaImage app_icon(std::uint32_t size);

}  // namespace qm::ui
