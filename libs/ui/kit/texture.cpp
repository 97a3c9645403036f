/*
 * Holds a picture, either pixels or an existing OpenGL name, in data that copies of the handle
 * share.
 */
#include "ui/kit/texture.h"

#include <utility>

#include "desktop/frame.h"

namespace qm::ui::kit {

Texture::Texture(RgbaImage image) {
  // Without pixels `data_` stays null, so the texture tests false.
  if (image.pixels.empty()) return;
  data_ = std::make_shared<desktop::TextureData>(static_cast<int>(image.width), static_cast<int>(image.height),
                                                 std::move(image.pixels));
}

Texture Texture::on_gpu(std::uint32_t gl_name, int width, int height) {
  Texture texture;
  texture.data_ = std::make_shared<desktop::TextureData>(
      desktop::TextureData{.width = width, .height = height, .gl_name = gl_name});
  return texture;
}

void Texture::replace(RgbaImage image) {
  // A texture made from a GL name holds no pixels to swap, so it goes the other way.
  const bool same_size = data_ && data_->gl_name == 0 && std::cmp_equal(data_->width, image.width) &&
                         std::cmp_equal(data_->height, image.height);
  if (!same_size || image.pixels.empty()) {
    *this = Texture(std::move(image));
    return;
  }
  data_->pixels = std::move(image.pixels);
  // The pointer stays the same here, so the version is what tells the change.
  ++data_->version;
}

Vec2 Texture::size() const { return data_ ? Vec2(data_->width, data_->height) : Vec2{}; }

}  // namespace qm::ui::kit
