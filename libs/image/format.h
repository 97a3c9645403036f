#pragma once

#include <optional>
#include <string_view>

#include "base/bytes.h"

namespace qm {

enum class ImageFormat { Png, Jpeg, Bmp, Tga, Tiff, Hdr, Exr };

/// The format that a file's first bytes announce.
std::optional<ImageFormat> detect_image_format(ByteView file);

/// The format that the extension of `path` names, in any case.
std::optional<ImageFormat> image_format_of_path(std::string_view path);

}  // namespace qm
