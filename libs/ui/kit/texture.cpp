#include "ui/kit/texture.h"

#include "desktop/frame.h"

namespace qm::ui::kit {

Texture::Texture(const RgbaImage& image) {
  if (image.pixels.empty()) return;
  data_ = std::make_shared<desktop::TextureData>(static_cast<int>(image.width), static_cast<int>(image.height),
                                                 image.pixels);
}

Texture Texture::on_gpu(std::uint32_t gl_name, int width, int height) {
  Texture texture;
  texture.data_ = std::make_shared<desktop::TextureData>(
      desktop::TextureData{.width = width, .height = height, .gl_name = gl_name});
  return texture;
}

Vec2 Texture::size() const { return data_ ? Vec2(data_->width, data_->height) : Vec2{}; }

}  // namespace qm::ui::kit
