/*
 * Deletes and labels an OpenGL object by the call or identifier that its kind demands, and holds
 * the one running tally of GPU work that other code adds to.
 */
#include "desktop/gpu/gl_object.h"

#include <SDL_video.h>
#include <epoxy/gl.h>

namespace qm::desktop {

GlObject::~GlObject() {
  // Name 0 marks an empty or moved-from object. OpenGL calls need a current context, so without
  // one the name is simply dropped.
  if (name_ == 0 || !SDL_GL_GetCurrentContext()) return;
  switch (kind_) {
    case GlKind::Buffer: glDeleteBuffers(1, &name_); break;
    case GlKind::Texture: glDeleteTextures(1, &name_); break;
    case GlKind::Framebuffer: glDeleteFramebuffers(1, &name_); break;
    case GlKind::VertexArray: glDeleteVertexArrays(1, &name_); break;
    case GlKind::Program: glDeleteProgram(name_); break;
  }
}

void GlObject::label(std::string_view text) const {
  if (name_ == 0) return;
  const GLenum identifier = [&]() -> GLenum {
    switch (kind_) {
      case GlKind::Buffer: return GL_BUFFER;
      case GlKind::Texture: return GL_TEXTURE;
      case GlKind::Framebuffer: return GL_FRAMEBUFFER;
      case GlKind::VertexArray: return GL_VERTEX_ARRAY;
      case GlKind::Program: return GL_PROGRAM;
    }
    return GL_BUFFER;
  }();
  // The length is passed because a string_view need not end in a zero.
  glObjectLabel(identifier, name_, static_cast<GLsizei>(text.size()), text.data());
}

GpuTraffic& gpu_traffic() {
  static GpuTraffic traffic;
  return traffic;
}

}  // namespace qm::desktop
