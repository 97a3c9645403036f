#include "desktop/gpu/readback.h"

#include <cstring>

#include <SDL_video.h>
#include <epoxy/gl.h>

namespace qm::desktop {

void GpuReadback::FenceRelease::operator()(__GLsync* fence) const {
  if (SDL_GL_GetCurrentContext()) glDeleteSync(fence);
}

GpuReadback::GpuReadback(const GpuTexture& texture)
    : width_(static_cast<std::uint32_t>(texture.width())),
      height_(static_cast<std::uint32_t>(texture.height())),
      row_stride_(std::size_t{4} * width_) {
  const std::size_t size = row_stride_ * height_;
  GLuint name = 0;
  glCreateBuffers(1, &name);
  buffer_ = {GlKind::Buffer, name};
  glNamedBufferStorage(name, static_cast<GLsizeiptr>(size), nullptr, GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTextureImage(texture.name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(size), nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  fence_.reset(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  if (!fence_) state_ = ReadbackState::Failed;
}

ReadbackState GpuReadback::poll() {
  if (state_ != ReadbackState::Waiting) return state_;
  const GLenum waited = glClientWaitSync(fence_.get(), GL_SYNC_FLUSH_COMMANDS_BIT, 0);
  if (waited == GL_TIMEOUT_EXPIRED) return state_;
  if (waited == GL_WAIT_FAILED) return state_ = ReadbackState::Failed;
  fence_.reset();
  const std::size_t size = row_stride_ * height_;
  const void* mapped = glMapNamedBufferRange(buffer_.name(), 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
  if (mapped == nullptr) return state_ = ReadbackState::Failed;
  bytes_.resize(size);
  std::memcpy(bytes_.data(), mapped, size);
  glUnmapNamedBuffer(buffer_.name());
  buffer_ = {};
  return state_ = ReadbackState::Ready;
}

}  // namespace qm::desktop
