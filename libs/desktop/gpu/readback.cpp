/*
 * Copies a texture into a buffer on the GPU and later moves the bytes into ordinary memory. The
 * constructor queues the copy and puts a fence behind it. Polling tests that fence with a zero
 * timeout; once it has passed, the same call maps the buffer, copies it out and frees it. Ready
 * and Failed are final.
 */
#include "desktop/gpu/readback.h"

#include <cstring>

#include <epoxy/gl.h>

namespace qm::desktop {

GpuReadback::GpuReadback(const GpuTexture& texture)
    : width_(static_cast<std::uint32_t>(texture.width())),
      height_(static_cast<std::uint32_t>(texture.height())),
      row_stride_(std::size_t{4} * width_) {
  const std::size_t size = row_stride_ * height_;
  GLuint name = 0;
  glCreateBuffers(1, &name);
  buffer_ = {GlKind::Buffer, name};
  glNamedBufferStorage(name, static_cast<GLsizeiptr>(size), nullptr, GL_MAP_READ_BIT | GL_CLIENT_STORAGE_BIT);
  // While a pack buffer is bound, the null pointer below means offset 0 in it. Left bound, it
  // would make GpuTexture::read() pass its address as an offset.
  glBindBuffer(GL_PIXEL_PACK_BUFFER, name);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTextureImage(texture.name(), 0, GL_RGBA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(size), nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  fence_ = GpuFence::after_queued_work();
  if (!fence_) state_ = ReadbackState::Failed;
}

ReadbackState GpuReadback::poll() {
  if (state_ != ReadbackState::Waiting) return state_;
  switch (fence_.wait(std::chrono::nanoseconds{0})) {
    case FenceState::Pending: return state_;
    case FenceState::Failed: return state_ = ReadbackState::Failed;
    case FenceState::Passed: break;
  }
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
