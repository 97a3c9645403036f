/*
 * Places a mark in the GPU's queue and waits for it. The fence is deleted only while a GL context
 * is current, as the deletion needs one.
 */
#include "desktop/gpu/fence.h"

#include <algorithm>

#include <SDL_video.h>
#include <epoxy/gl.h>

namespace qm::desktop {

void GpuFence::Release::operator()(__GLsync* fence) const {
  if (SDL_GL_GetCurrentContext()) glDeleteSync(fence);
}

GpuFence GpuFence::after_queued_work() {
  GpuFence fence;
  fence.fence_.reset(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  return fence;
}

FenceState GpuFence::wait(std::chrono::nanoseconds timeout) {
  if (!fence_) return FenceState::Passed;
  // A negative timeout would turn into a huge unsigned one, so it becomes 0, which only asks.
  const auto waited = glClientWaitSync(fence_.get(), GL_SYNC_FLUSH_COMMANDS_BIT,
                                       static_cast<GLuint64>(std::max(timeout.count(), std::int64_t{0})));
  if (waited == GL_TIMEOUT_EXPIRED) return FenceState::Pending;
  fence_.reset();
  return waited == GL_WAIT_FAILED ? FenceState::Failed : FenceState::Passed;
}

}  // namespace qm::desktop
