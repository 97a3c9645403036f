/*
 * Sets the state that rasterises and blends triangles, describes where vertex inputs lie, and
 * issues the draws. A caller sets a pipeline, binds a layout with its buffers and then draws; what
 * the first two set stays in the context until something replaces it. A layout fixes formats and
 * strides when it is built, so binding changes buffers alone. Draws with no instances or no
 * commands return before they touch the context or the draw count.
 */
#include "desktop/gpu/pipeline.h"

#include <utility>

#include <epoxy/gl.h>

namespace qm::desktop {
namespace {

void set_enabled(GLenum feature, bool enabled) { enabled ? glEnable(feature) : glDisable(feature); }

void describe_attribute(GLuint layout, GLuint location, const VertexAttribute& attribute) {
  constexpr GLenum kTypes[]{GL_FLOAT, GL_UNSIGNED_BYTE, GL_SHORT, GL_INT_2_10_10_10_REV, GL_UNSIGNED_INT};
  // The enum's value is the index, so the table must keep the order of AttributeType: Snorm10 is 3
  // and picks GL_INT_2_10_10_10_REV.
  const GLenum type = kTypes[std::to_underlying(attribute.type)];
  const auto offset = static_cast<GLuint>(attribute.offset);
  glEnableVertexArrayAttrib(layout, location);
  // These reach the shader as integers, where the other call would turn them into floats. In that
  // call all but GL_FLOAT is normalised, so an Unorm8 of 255 arrives as 1.0.
  if (attribute.type == AttributeType::Uint) {
    glVertexArrayAttribIFormat(layout, location, attribute.components, type, offset);
  } else {
    glVertexArrayAttribFormat(layout, location, attribute.components, type, type != GL_FLOAT, offset);
  }
}

/// Returns where the range starts, in the form that OpenGL takes it.
template <class Command>
const void* use_commands(const GpuBuffer& commands, RecordRange range) {
  glBindBuffer(GL_DRAW_INDIRECT_BUFFER, commands.name());
  ++gpu_traffic().draw_calls;
  // While an indirect buffer is bound, OpenGL takes the pointer as a byte offset into it. A
  // DrawCommand has 16 bytes, so a range that starts at 3 gives 48.
  return reinterpret_cast<const void*>(range.first * sizeof(Command));
}

}  // namespace

void set_pipeline(const Pipeline& pipeline) {
  constexpr GLenum kTests[]{GL_ALWAYS, GL_LESS, GL_GREATER, GL_GEQUAL};
  // The test stays on even for DepthTest::Off, which becomes GL_ALWAYS, because OpenGL writes no
  // depth while the test is disabled.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(kTests[std::to_underlying(pipeline.depth_test)]);
  glDepthMask(pipeline.writes_depth);
  set_enabled(GL_DEPTH_CLAMP, pipeline.clamps_depth);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(pipeline.bias.slope, pipeline.bias.constant);

  set_enabled(GL_BLEND, pipeline.blend != Blend::Replace);
  set_enabled(GL_FRAMEBUFFER_SRGB, pipeline.blend == Blend::FilterAndAdd);
  if (pipeline.blend == Blend::FilterAndAdd) {
    // The fragment's second output scales the target here. In both modes the alpha factors are
    // zero and one, which keeps the target's alpha.
    glBlendFuncSeparate(GL_ONE, GL_SRC1_COLOR, GL_ZERO, GL_ONE);
  } else {
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
  }
}

VertexLayout::VertexLayout(std::initializer_list<VertexStream> streams) {
  GLuint name = 0;
  glCreateVertexArrays(1, &name);
  object_ = {GlKind::VertexArray, name};
  GLuint location = 0;
  for (const VertexStream& stream : streams) {
    // Taken before the stride is added, so the binding number is also the stride's index, as
    // bind() relies on.
    const auto binding = static_cast<GLuint>(strides_.size());
    strides_.push_back(stream.stride);
    // The comparison serves as the divisor: 1 steps once an instance, 0 once a vertex.
    glVertexArrayBindingDivisor(name, binding, stream.rate == VertexStream::Rate::PerInstance);
    for (const VertexAttribute& attribute : stream.attributes) {
      describe_attribute(name, location, attribute);
      glVertexArrayAttribBinding(name, location++, binding);
    }
  }
}

void VertexLayout::bind(std::initializer_list<const GpuBuffer*> streams, const GpuBuffer* indices) const {
  GLuint binding = 0;
  for (const GpuBuffer* stream : streams) {
    // Buffers must come in the order of the constructor's streams. One too many makes at() throw;
    // one too few leaves an earlier buffer bound.
    glVertexArrayVertexBuffer(object_.name(), binding, stream->name(), 0, static_cast<GLsizei>(strides_.at(binding)));
    ++binding;
  }
  // Name 0 detaches the indices that an earlier bind left in the layout.
  glVertexArrayElementBuffer(object_.name(), indices ? indices->name() : 0);
  glBindVertexArray(object_.name());
}

void draw_triangles(std::uint32_t vertex_count, std::uint32_t instance_count) {
  if (instance_count == 0) return;
  glDrawArraysInstanced(GL_TRIANGLES, 0, static_cast<GLsizei>(vertex_count), static_cast<GLsizei>(instance_count));
  ++gpu_traffic().draw_calls;
}

void draw_commands(const GpuBuffer& commands, RecordRange range, Primitive primitive) {
  if (range.count == 0) return;
  // The last argument, a stride of 0, says that the commands are tightly packed.
  glMultiDrawArraysIndirect(primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES,
                            use_commands<DrawCommand>(commands, range), static_cast<GLsizei>(range.count), 0);
}

void draw_indexed_commands(const GpuBuffer& commands, RecordRange range) {
  if (range.count == 0) return;
  glMultiDrawElementsIndirect(GL_TRIANGLES, GL_UNSIGNED_INT, use_commands<IndexedDrawCommand>(commands, range),
                              static_cast<GLsizei>(range.count), 0);
}

}  // namespace qm::desktop
