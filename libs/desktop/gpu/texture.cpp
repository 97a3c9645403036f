/*
 * Creates textures, fills them a level at a time, reads them back and binds them for shaders. One
 * table ties each texel format to its storage and to the form in which texels are handed over;
 * construction uses the former and writing the latter. Storage is allocated once at a fixed size,
 * so writes replace texels and never resize.
 */
#include "desktop/gpu/texture.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "base/check.h"

namespace qm::desktop {
namespace {

struct GlFormat {
  GLenum stored;
  GLenum channels;
  GLenum type;
  std::size_t written_bytes;
};

GlFormat gl_format(TexelFormat format) {
  switch (format) {
    case TexelFormat::Rgba8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    // The byte count is for the floats handed over, three of 4 bytes, not for what is stored: four
    // half floats, or 8 bytes.
    case TexelFormat::HalfRgb: return {GL_RGBA16F, GL_RGB, GL_FLOAT, 12};
    case TexelFormat::HalfRg: return {GL_RG16F, GL_RG, GL_FLOAT, 8};
    case TexelFormat::Depth: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4};
  }
  QM_UNREACHABLE();
}

GlObject new_texture(GLenum kind) {
  GLuint name = 0;
  glCreateTextures(kind, 1, &name);
  return {GlKind::Texture, name};
}

}  // namespace

GpuTexture::GpuTexture(const TextureShape& shape) : GpuTexture(new_texture(GL_TEXTURE_2D), shape) {
  glTextureStorage2D(name(), shape.levels, gl_format(shape.format).stored, shape.width, shape.height);
  glTextureParameteri(name(), GL_TEXTURE_MIN_FILTER, shape.levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  // RepeatAcross repeats along S, since only Clamp clamps there, and clamps along T, since only
  // Repeat repeats there.
  glTextureParameteri(name(), GL_TEXTURE_WRAP_S, shape.wrap == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT);
  glTextureParameteri(name(), GL_TEXTURE_WRAP_T, shape.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  // The comparison itself stays at OpenGL's default, GL_LEQUAL.
  if (shape.format == TexelFormat::Depth)
    glTextureParameteri(name(), GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
}

void GpuTexture::write(int level, ByteView texels) {
  const GlFormat format = gl_format(shape_.format);
  // Sides halve with each level, rounding down but not below 1: 256 by 64 at level 7 is 2 by 1.
  const int columns = std::max(width() >> level, 1);
  const int rows = std::max(height() >> level, 1);
  // OpenGL is told only the dimensions, so a shorter view would be read past its end.
  QM_CHECK(texels.size() == format.written_bytes * columns * rows);
  glTextureSubImage2D(name(), level, 0, 0, columns, rows, format.channels, format.type, texels.data());
  gpu_traffic().uploaded_bytes += texels.size();
}

RgbaImage GpuTexture::read() const {
  RgbaImage image{static_cast<std::uint32_t>(width()), static_cast<std::uint32_t>(height()), {}};
  image.pixels.resize(image.pixel_count() * 4);
  // With no pack buffer bound this writes straight into the image, so it waits for the GPU to
  // finish the texture.
  glGetTextureImage(name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(image.pixels.size()),
                    image.pixels.data());
  return image;
}

void GpuTexture::bind(unsigned unit) const { glBindTextureUnit(unit, name()); }

void GpuTexture::bind_as_image(unsigned unit) const {
  QM_CHECK(shape_.format == TexelFormat::Rgba8);
  glBindImageTexture(unit, name(), 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA8);
}

BufferReader::BufferReader() : object_(new_texture(GL_TEXTURE_BUFFER)) {}

void BufferReader::bind(unsigned unit, const GpuBuffer& buffer) const {
  // Attached anew at each bind, so one reader can serve many buffers in turn. Two buffers in the
  // same draw need two readers, as the later attachment replaces the earlier.
  glTextureBuffer(object_.name(), GL_RGBA32UI, buffer.name());
  glBindTextureUnit(unit, object_.name());
}

int max_texture_side() {
  GLint side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
  return side;
}

}  // namespace qm::desktop
