#pragma once

#include "base/bytes.h"
#include "base/result.h"
#include "render/light/environment_image.h"
#include "render/texture/texture_error.h"

namespace qm {

/// Decodes an image file of any format and shape as a 2:1 panorama, 128 to 1024 texels wide.
Result<EnvironmentImage, TextureError> load_environment_image(ByteView file);

/// The panorama as a Radiance HDR file.
Result<Bytes> encode_environment_hdr(const EnvironmentImage& image);

}  // namespace qm
