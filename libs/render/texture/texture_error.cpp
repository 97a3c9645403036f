/*
 * Words a texture error for users, with the decoder's detail or the size that was refused.
 */
#include "render/texture/texture_error.h"

#include <fmt/format.h>

namespace qm {

std::string TextureError::message() const {
  return kind == Kind::Unreadable ? fmt::format("unreadable image: {}", detail)
                                  : fmt::format("unsupported image size {}x{}", width, height);
}

}  // namespace qm
