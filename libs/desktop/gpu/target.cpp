/*
 * Builds the framebuffers that passes draw into, and starts and finishes those passes. A
 * ColourTarget draws into colour and depth attachments, and with several samples resolve() blends
 * them into a second texture; its picture is a view of whichever texture holds the result. A
 * DepthTarget has depths alone, which are read directly. begin() must precede the draws, and
 * resolve() must follow them before a multisampled picture is read.
 */
#include "desktop/gpu/target.h"

#include <epoxy/gl.h>

namespace qm::desktop {
namespace {

/// Stored as sRGB, so that a pipeline can choose to blend in linear light. Without that choice nothing is converted.
constexpr GLenum kColourFormat = GL_SRGB8_ALPHA8;

// Colour and depth share one sample count, so both limits must allow it. There is no middle way: 8
// wanted with limits of 8 and 4 gives 1, not 4.
int offered_samples(int wanted) {
  for (const GLenum limit : {GL_MAX_COLOR_TEXTURE_SAMPLES, GL_MAX_DEPTH_TEXTURE_SAMPLES}) {
    GLint most = 0;
    glGetIntegerv(limit, &most);
    if (most < wanted) return 1;
  }
  return wanted;
}

GlObject new_attachment(GLenum format, int width, int height, int samples) {
  GLuint name = 0;
  glCreateTextures(samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, 1, &name);
  if (samples > 1) {
    glTextureStorage2DMultisample(name, samples, format, width, height, GL_TRUE);
  } else {
    glTextureStorage2D(name, 1, format, width, height);
  }
  return {GlKind::Texture, name};
}

GlObject new_framebuffer(GLuint colour, GLuint depth) {
  GLuint name = 0;
  glCreateFramebuffers(1, &name);
  glNamedFramebufferTexture(name, GL_COLOR_ATTACHMENT0, colour, 0);
  glNamedFramebufferTexture(name, GL_DEPTH_ATTACHMENT, depth, 0);
  if (colour == 0) glNamedFramebufferDrawBuffer(name, GL_NONE);
  return {GlKind::Framebuffer, name};
}

/// The same texels, read without being decoded.
GlObject plain_view_of(const GlObject& texture) {
  GLuint name = 0;
  // glTextureView needs a name with no texture behind it yet, which glCreateTextures would not
  // give. It also needs a source with immutable storage, as new_attachment() makes.
  glGenTextures(1, &name);
  glTextureView(name, GL_TEXTURE_2D, texture.name(), GL_RGBA8, 0, 1, 0, 1);
  return {GlKind::Texture, name};
}

void begin_pass(const GlObject& framebuffer, const GpuTexture& size, float depth) {
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.name());
  glViewport(0, 0, size.width(), size.height());
  glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glDisable(GL_SCISSOR_TEST);
  // Clears obey the depth mask and the scissor, so a pipeline that left depth writes off would
  // otherwise keep the old depths.
  glDepthMask(GL_TRUE);
  glClearBufferfv(GL_DEPTH, 0, &depth);
}

}  // namespace

// Members are initialised in the order the class declares them, so the sample count must stay
// ahead of the attachments, and those ahead of the framebuffer.
ColourTarget::ColourTarget(int width, int height, int samples)
    : samples_(offered_samples(samples)),
      colour_(new_attachment(kColourFormat, width, height, samples_)),
      depth_(new_attachment(GL_DEPTH_COMPONENT32F, width, height, samples_)),
      framebuffer_(new_framebuffer(colour_.name(), depth_.name())) {
  if (samples_ > 1) {
    resolved_ = new_attachment(kColourFormat, width, height, 1);
    resolved_framebuffer_ = new_framebuffer(resolved_.name(), 0);
  }
  picture_ = {plain_view_of(samples_ > 1 ? resolved_ : colour_), {width, height}};
}

void ColourTarget::begin(float depth) const { begin_pass(framebuffer_, picture_, depth); }

void ColourTarget::resolve() const {
  // Comes before the early return so that a FilterAndAdd pipeline's setting ends with the pass
  // even at one sample. The blit then blends the values as stored.
  glDisable(GL_FRAMEBUFFER_SRGB);
  if (samples_ == 1) return;
  const int width = picture_.width();
  const int height = picture_.height();
  glBlitNamedFramebuffer(framebuffer_.name(), resolved_framebuffer_.name(), 0, 0, width, height, 0, 0, width, height,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

DepthTarget::DepthTarget(int side)
    : depths_({side, side, TexelFormat::Depth}), framebuffer_(new_framebuffer(0, depths_.name())) {}

void DepthTarget::begin(float depth) const {
  begin_pass(framebuffer_, depths_, depth);
  ++gpu_traffic().depth_passes;
}

}  // namespace qm::desktop
