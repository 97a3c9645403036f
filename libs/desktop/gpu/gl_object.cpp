#include "desktop/gpu/gl_object.h"

#include <SDL_video.h>
#include <epoxy/gl.h>

namespace qm::desktop {

GlObject::~GlObject() {
  if (name_ == 0 || !SDL_GL_GetCurrentContext()) return;
  switch (kind_) {
    case GlKind::Buffer: glDeleteBuffers(1, &name_); break;
    case GlKind::Texture: glDeleteTextures(1, &name_); break;
    case GlKind::Framebuffer: glDeleteFramebuffers(1, &name_); break;
    case GlKind::VertexArray: glDeleteVertexArrays(1, &name_); break;
    case GlKind::Program: glDeleteProgram(name_); break;
  }
}

GpuTraffic& gpu_traffic() {
  static GpuTraffic traffic;
  return traffic;
}

}  // namespace qm::desktop
