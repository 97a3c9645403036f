/*
 * Reads from the driver what compute shaders may use, which needs a current GL context. Without
 * compute support the limits stay at zero.
 */
#include "desktop/gpu/compute_limits.h"

#include <algorithm>

#include <epoxy/gl.h>

namespace qm::desktop {
namespace {

std::uint32_t integer(GLenum limit) {
  // A query that the driver refuses writes nothing, so the limit then reads as 0. Negative answers
  // become 0 too, rather than huge unsigned numbers.
  GLint value = 0;
  glGetIntegerv(limit, &value);
  return static_cast<std::uint32_t>(std::max(value, 0));
}

std::uint32_t indexed(GLenum limit, GLuint index) {
  GLint value = 0;
  glGetIntegeri_v(limit, index, &value);
  return static_cast<std::uint32_t>(std::max(value, 0));
}

}  // namespace

ComputeLimits read_compute_limits() {
  ComputeLimits limits;
  limits.compute = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_compute_shader");
  if (!limits.compute) return limits;
  limits.storage_blocks = integer(GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS);
  limits.image_units = integer(GL_MAX_COMPUTE_IMAGE_UNIFORMS);
  // Asked for in 64 bits, since a block's size in bytes may exceed what a `GLint` holds.
  GLint64 block = 0;
  glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &block);
  limits.max_storage_block = static_cast<std::uint64_t>(std::max<GLint64>(block, 0));
  limits.invocations = integer(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS);
  for (GLuint axis = 0; axis < 3; ++axis) limits.group_size[axis] = indexed(GL_MAX_COMPUTE_WORK_GROUP_SIZE, axis);
  limits.max_texel_buffer = integer(GL_MAX_TEXTURE_BUFFER_SIZE);
  return limits;
}

}  // namespace qm::desktop
