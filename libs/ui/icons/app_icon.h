#pragma once

#include <cstdint>

#include "image/image.h"

namespace qm::ui {

/// The application's icon, drawn at `size` pixels a side, which is held within 16 to 512.
RgbaImage app_icon(std::uint32_t size);

}  // namespace qm::ui
