/*
 * Paints a frame's triangles with OpenGL, to the window or into an image that is read back. Each
 * paint drops the uploads whose source is gone, resets the GL state, sends the frame's own corners
 * anew and then walks the draw calls in order, since later ones lie on top. Textures and shared
 * blocks are uploaded when first drawn and found again by the address of their source. World
 * corners go through a second program, which gets the view as uniforms, and the loop tracks what
 * is bound so as to switch only on a change.
 */
#include "desktop/gpu/frame_painter.h"

#include <algorithm>
#include <cstddef>

#include <epoxy/gl.h>

#include "desktop/embedded.h"
#include "desktop/gpu/gl_object.h"

namespace qm::desktop {
namespace {

// These go straight to `glUniform`, so they must match the locations in the shaders. The first two
// are set for both programs, the others only for the world's.
constexpr GLint kScreenSizeUniform = 0;
constexpr GLint kPremultipliedUniform = 1;
constexpr GLint kEyeUniform = 2;
constexpr GLint kRightUniform = 3;
constexpr GLint kUpUniform = 4;
constexpr GLint kForwardUniform = 5;
constexpr GLint kLensUniform = 6;
constexpr GLint kPlaceUniform = 7;
constexpr GLint kCutUniform = 8;
constexpr GLint kSettingUniform = 9;
/// What stands for no near depth at all, in a parallel view.
constexpr double kNoNear = -1e30;

std::string shader_text(std::string_view path) { return std::string(embedded_file(desktop_embedded_files(), path)); }

/// Sets every piece of state that painting depends on, whatever the 3D view left behind.
void reset_state() {
  for (const GLenum feature :
       {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_SCISSOR_TEST, GL_FRAMEBUFFER_SRGB, GL_SAMPLE_ALPHA_TO_COVERAGE,
        GL_PRIMITIVE_RESTART, GL_RASTERIZER_DISCARD, GL_DEPTH_CLAMP}) {
    glDisable(feature);
  }
  for (GLenum plane = 0; plane < 8; ++plane) glDisable(GL_CLIP_DISTANCE0 + plane);
  glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colours arrive multiplied by their alpha, so only what lies beneath is scaled: 0.25 at alpha
  // 0.25 over 0.8 gives 0.25 + 0.8 * 0.75 = 0.85.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // With a pixel buffer bound, the pointers given to `glTextureSubImage2D` and `glReadPixels`
  // would be taken as offsets into it.
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  for (const GLenum setting : {GL_UNPACK_ROW_LENGTH, GL_PACK_ROW_LENGTH}) glPixelStorei(setting, 0);
  for (const GLenum setting : {GL_UNPACK_ALIGNMENT, GL_PACK_ALIGNMENT}) glPixelStorei(setting, 4);
}

void flip_rows(RgbaImage& image) {
  // Of 5 rows, 0 swaps with 4 and 1 with 3, and the middle one stays.
  for (std::uint32_t y = 0; y < image.height / 2; ++y) {
    std::swap_ranges(image.at(0, y), image.at(0, y) + std::size_t{image.width} * 4, image.at(0, image.height - 1 - y));
  }
}

/// The upload of a block that frames share, sent to the GPU the first time a frame draws it.
template <class Upload, class Block>
Upload& upload_in(std::unordered_map<const Block*, Upload>& uploads, const std::shared_ptr<const Block>& block) {
  // The address alone is the key, so this relies on `release_unused_uploads` having dropped the
  // entries of blocks that are gone.
  const auto [entry, is_new] = uploads.try_emplace(block.get());
  Upload& upload = entry->second;
  if (is_new) {
    upload.source = block;
    upload.vertices.write(0, record_bytes(block->vertices));
    upload.indices.write(0, record_bytes(block->indices));
  }
  return upload;
}

}  // namespace

// Each pair of floats is read from its first field on, so `x` brings `y`, `line` brings `end`, and
// `dx` brings `dy`. Moving fields in `Vertex` or `WorldVertex` changes what the shaders receive.
FramePainter::FramePainter()
    : layout_({{VertexStream::Rate::PerVertex,
                sizeof(Vertex),
                {{AttributeType::Float, 2, offsetof(Vertex, x)},
                 {AttributeType::Float, 2, offsetof(Vertex, u)},
                 {AttributeType::Unorm8, 4, offsetof(Vertex, colour)}}}}),
      world_layout_({{VertexStream::Rate::PerVertex,
                      sizeof(WorldVertex),
                      {{AttributeType::Float, 3, offsetof(WorldVertex, a)},
                       {AttributeType::Float, 3, offsetof(WorldVertex, b)},
                       {AttributeType::Float, 2, offsetof(WorldVertex, line)},
                       {AttributeType::Float, 2, offsetof(WorldVertex, dx)},
                       {AttributeType::Float, 2, offsetof(WorldVertex, u)},
                       {AttributeType::Unorm8, 4, offsetof(WorldVertex, colour)}}}}) {}

Result<FramePainter> FramePainter::create() {
  FramePainter painter;
  painter.program_ =
      QM_TRY(GpuProgram::for_drawing(shader_text("gpu/frame.vert.glsl"), shader_text("gpu/frame.frag.glsl")));
  painter.world_program_ =
      QM_TRY(GpuProgram::for_drawing(shader_text("gpu/world.vert.glsl"), shader_text("gpu/frame.frag.glsl")));
  glCreateSamplers(1, &painter.sampler_);
  // A new sampler's minifying filter expects mipmaps, while the textures made here have one level.
  // While bound, the sampler overrides the settings of the textures themselves, also of those
  // owned elsewhere.
  glSamplerParameteri(painter.sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(painter.sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(painter.sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return painter;
}

void FramePainter::paint(const DrawData& picture) { paint_into(0, picture); }

RgbaImage FramePainter::read(const DrawData& picture) {
  GLuint target = 0;
  GLuint framebuffer = 0;
  glCreateRenderbuffers(1, &target);
  glNamedRenderbufferStorage(target, GL_RGBA8, picture.width, picture.height);
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferRenderbuffer(framebuffer, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target);
  paint_into(framebuffer, picture);

  RgbaImage image{static_cast<std::uint32_t>(picture.width), static_cast<std::uint32_t>(picture.height), {}};
  image.pixels.resize(image.pixel_count() * 4);
  // Reads from the framebuffer that `paint_into` left bound, with the pack settings it reset. GL
  // gives the bottom row first, hence the flip below.
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &target);
  flip_rows(image);
  return image;
}

void FramePainter::paint_into(std::uint32_t framebuffer, const DrawData& picture) {
  release_unused_uploads();
  // Must come before the clear, which the scissor box and the colour mask would otherwise limit.
  reset_state();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, picture.width, picture.height);
  // The background is made opaque whatever alpha the picture gives it.
  const RgbaF background = rgba8_to_floats(picture.background.with_alpha(255));
  glClearBufferfv(GL_COLOR, 0, background.data());

  // Renewed, because the GPU may still be reading the last frame's. A shared block is never written again once sent.
  vertices_.renew(record_bytes(picture.vertices));
  indices_.renew(record_bytes(picture.indices));
  program_.use();
  glUniform2f(kScreenSizeUniform, static_cast<float>(picture.width), static_cast<float>(picture.height));
  layout_.bind({&vertices_}, &indices_);
  // None stands for the frame's own corners, which were bound just above.
  std::optional<std::uint32_t> bound_block;
  std::optional<DrawCall::World> bound_world;
  glBindSampler(0, sampler_);
  glEnable(GL_SCISSOR_TEST);
  for (const DrawCall& call : picture.calls) {
    const PixelBox& clip = call.clip;
    const GLuint texture = name_of(call.texture);
    // Skipped before anything is bound, so the tracking stays true. A texture owned elsewhere may
    // have been deleted, and its call is then left out.
    if (clip.left >= clip.right || clip.top >= clip.bottom || !glIsTexture(texture)) continue;
    if (call.world) {
      // A change of either the block or the view renews both; calls that follow with the same pair
      // reuse them.
      if (!bound_world || bound_world->block != call.world->block || bound_world->view != call.world->view) {
        if (!bound_world) world_program_.use();
        use_view(picture, picture.world_views.at(call.world->view));
        const WorldUpload& block = upload_in(world_uploads_, picture.world_blocks.at(call.world->block));
        world_layout_.bind({&block.vertices}, &block.indices);
        bound_world = call.world;
      }
    } else if (bound_world) {
      // Back to the frame's own corners, or a shared block of them.
      program_.use();
      bound_world.reset();
      // The frame's own corners are bound again here, so the check below rebinds only if this call
      // wants a shared block.
      bound_block = std::nullopt;
      layout_.bind({&vertices_}, &indices_);
    }
    if (!call.world && call.block != bound_block) {
      if (call.block) {
        const BlockUpload& block = upload_in(block_uploads_, picture.blocks.at(*call.block));
        layout_.bind({&block.vertices}, &block.indices);
      } else {
        layout_.bind({&vertices_}, &indices_);
      }
      bound_block = call.block;
    }
    // GL counts the scissor box from the bottom: in a picture 600 high, a clip from 100 to 500
    // starts at 600 - 500 = 100 and is 400 high.
    glScissor(clip.left, picture.height - clip.bottom, clip.right - clip.left, clip.bottom - clip.top);
    glBindTextureUnit(0, texture);
    // A uniform belongs to the program in use, so it is set for each call, after any switch. Only
    // textures owned elsewhere have premultiplied alpha.
    glUniform1i(kPremultipliedUniform, call.texture->gl_name != 0);
    // The first index is given in bytes, so index 6 lies at 12. Adding `first_vertex` to each
    // index lets 16-bit indices reach corners beyond 65535.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(call.index_count), GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(call.first_index * sizeof(std::uint16_t)),
                             static_cast<GLint>(call.first_vertex));
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  // A sampler left on the unit would override the settings of whatever texture is bound there
  // next.
  glBindSampler(0, 0);
}

// The texture must not be null. Its storage is made once at the size first seen, so width and
// height have to stay the same while the object lives.
std::uint32_t FramePainter::name_of(const std::shared_ptr<const TextureData>& texture) {
  if (texture->gl_name != 0) return texture->gl_name;
  const auto [entry, is_new] = uploads_.try_emplace(texture.get(), texture);
  Upload& upload = entry->second;
  if (is_new) {
    glCreateTextures(GL_TEXTURE_2D, 1, &upload.name);
    glTextureStorage2D(upload.name, 1, GL_RGBA8, texture->width, texture->height);
  }
  // Any other version sends the whole picture again, not just a higher one.
  if (is_new || upload.version != texture->version) {
    glTextureSubImage2D(upload.name, 0, 0, 0, texture->width, texture->height, GL_RGBA, GL_UNSIGNED_BYTE,
                        texture->pixels.data());
    gpu_traffic().uploaded_bytes += texture->pixels.size();
    upload.version = texture->version;
  }
  return upload.name;
}

// The world program must already be in use, as `glUniform` writes to the current one.
void FramePainter::use_view(const DrawData& picture, const WorldView& view) {
  const auto triple = [](GLint location, const std::array<double, 3>& v) {
    glUniform3f(location, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
  };
  const auto four = [](GLint location, double x, double y, double z, double w) {
    glUniform4f(location, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
  };
  glUniform2f(kScreenSizeUniform, static_cast<float>(picture.width), static_cast<float>(picture.height));
  triple(kEyeUniform, view.eye);
  triple(kRightUniform, view.right);
  triple(kUpUniform, view.up);
  triple(kForwardUniform, view.forward);
  // A near depth of minus infinity, or one beyond a float's range, is raised to a finite value
  // that a float can hold.
  four(kLensUniform, view.half_width, view.half_height, view.shift, std::max(view.near, kNoNear));
  four(kPlaceUniform, view.width, view.height, view.left, view.top);
  four(kCutUniform, view.cut_left, view.cut_top, view.cut_right, view.cut_bottom);
  glUniform3f(kSettingUniform, static_cast<float>(view.scale), static_cast<float>(view.farthest),
              view.perspective ? 1.0F : 0.0F);
}

void FramePainter::release_unused_uploads() {
  // Texture names are plain numbers here, so they are deleted by hand before their entry goes. An
  // entry left behind could also be found by a new texture at the same address.
  std::erase_if(uploads_, [](const auto& entry) {
    if (!entry.second.source.expired()) return false;
    glDeleteTextures(1, &entry.second.name);
    return true;
  });
  // A block that has gone may leave its address to a new one, which must not find its buffers.
  std::erase_if(block_uploads_, [](const auto& entry) { return entry.second.source.expired(); });
  std::erase_if(world_uploads_, [](const auto& entry) { return entry.second.source.expired(); });
}

}  // namespace qm::desktop
