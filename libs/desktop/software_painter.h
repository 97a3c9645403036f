#pragma once

#include "desktop/frame.h"
#include "image/image.h"

namespace qm::desktop {

/// Paints a frame without a GPU, on its background, which may be see-through. Textures that live on the GPU are left
/// out.
RgbaImage paint_in_software(const DrawData& picture);

}  // namespace qm::desktop
