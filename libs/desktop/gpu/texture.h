#pragma once

#include <cstdint>
#include <string_view>

#include "desktop/gpu/buffer.h"
#include "image/image.h"

namespace qm::desktop {

enum class TexelFormat : std::uint8_t {
  Rgba8,
  HalfRgb,  ///< Written as three floats a texel.
  HalfRg,   ///< Written as two.
  Depth,    ///< Reading it compares: 1 where the given depth is not beyond the stored one.
};

/// What lies beyond a texture's edges.
enum class TextureWrap : std::uint8_t { Clamp, Repeat, RepeatAcross };

struct TextureShape {
  int width = 1;
  int height = 1;
  TexelFormat format = TexelFormat::Rgba8;
  int levels = 1;
  TextureWrap wrap = TextureWrap::Clamp;
};

/// A picture on the GPU, read with linear filtering. The default one is empty.
class GpuTexture {
 public:
  GpuTexture() = default;
  explicit GpuTexture(const TextureShape& shape);
  GpuTexture(GlObject object, const TextureShape& shape) : object_(std::move(object)), shape_(shape) {}

  /// Fills a whole level, the first row first.
  void write(int level, ByteView texels);
  /// Level 0 of a colour texture.
  RgbaImage read() const;
  void bind(unsigned unit) const;
  /// Level 0 of an RGBA8 texture, for a compute shader's `writeonly image2D` at `unit`.
  void bind_as_image(unsigned unit) const;
  /// The name that the driver's messages give it.
  void label(std::string_view text) const { object_.label(text); }

  std::uint32_t name() const { return object_.name(); }
  int width() const { return shape_.width; }
  int height() const { return shape_.height; }

 private:
  GlObject object_;
  TextureShape shape_;
};

/// Lets any shader stage read a buffer, as a `usamplerBuffer` of four words to a texel.
class BufferReader {
 public:
  BufferReader();
  void bind(unsigned unit, const GpuBuffer& buffer) const;

 private:
  GlObject object_;
};

/// The most texels a side that the device takes.
int max_texture_side();

}  // namespace qm::desktop
