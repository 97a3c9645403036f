#pragma once

#include <cstdint>
#include <memory>

#include "geom/vec.h"
#include "image/image.h"

namespace qm::desktop {
struct TextureData;
}

namespace qm::ui::kit {

/// A picture to paint with. Copies share it, and it is released with the last of them. The default one is empty.
class Texture {
 public:
  Texture() = default;
  explicit Texture(RgbaImage image);

  /// An OpenGL texture with premultiplied alpha, which its owner keeps alive for as long as it is on screen.
  static Texture on_gpu(std::uint32_t gl_name, int width, int height);

  /// Shows `image` from now on, here and in every copy. While the size stays the same, the copy on the GPU is renewed
  /// rather than made again.
  void replace(RgbaImage image);

  explicit operator bool() const { return data_ != nullptr; }
  /// In pixels.
  Vec2 size() const;
  std::shared_ptr<const desktop::TextureData> data() const { return data_; }

 private:
  std::shared_ptr<desktop::TextureData> data_;
};

}  // namespace qm::ui::kit
