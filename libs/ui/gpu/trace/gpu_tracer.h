#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "desktop/gpu/buffer.h"
#include "desktop/gpu/pipeline.h"
#include "desktop/gpu/program.h"
#include "desktop/gpu/readback.h"
#include "desktop/gpu/texture.h"
#include "model/view/rendering.h"
#include "trace/constants.h"
#include "trace/gpu_scene.h"
#include "trace/render.h"

// The path tracer on the graphics card: the programs that trace, denoise, resolve and show an image, the scene in
// storage buffers and the buffers of one image size. Its callers decide when each pass runs; all of it belongs to the
// thread that owns the window's context.
namespace qm::ui {

/// What a trace pass needs besides the camera.
struct GpuTraceSettings {
  std::uint32_t max_bounces = 8;
  float clamp = 0;  ///< The most luminance an indirect sample carries; 0 is off.
  std::uint32_t seed = 0;
};

/// The tracing shader's parameter block, in its std140 layout: thirteen rows of floats, then seven of words.
struct TraceParams {
  std::array<std::array<float, 4>, 13> f{};
  std::array<std::array<std::uint32_t, 4>, 7> u{};
};
static_assert(sizeof(TraceParams) == 320);

/// The parameter bits of the tracing shader.
inline constexpr std::uint32_t kTraceEnvironment = 1, kTraceSun = 2, kTraceGround = 4;
/// Each pixel's accumulator takes its pixel-centre ray's hit (t, u, v, triangle slot) instead of samples.
inline constexpr std::uint32_t kTraceHitsOnly = 8;
/// The ground plane, and the physical sky's ground below the horizon, are the default grass in fields.
inline constexpr std::uint32_t kTraceGroundFields = 16, kTraceSkyGroundFields = 32;
inline constexpr std::uint32_t kMaxGpuBounces = 64;
inline constexpr std::uint32_t kMaxGpuTraceSide = 8192;

/// The block for one dispatch of `samples` samples from `sample_index` on, over an image of `width` × `height`.
TraceParams trace_params(const GpuSceneValues& scene, const GpuCamera& camera, const GpuTraceSettings& settings,
                         std::uint32_t width, std::uint32_t height, std::uint32_t sample_index, std::uint32_t samples);

/// The post passes' block: size, à-trous step, whether to resolve the denoised buffer, exposure and tone map.
struct PostParams {
  std::array<std::uint32_t, 4> size{};
  std::array<float, 4> f{};
};
static_assert(sizeof(PostParams) == 32);

class GpuTracer {
 public:
  /// Compiles the programs; `for_display` adds the one that draws the result over the current target. `texel_room`
  /// holds the hierarchy and the shading records to fewer bytes than the device allows.
  static Result<GpuTracer> create(bool for_display, std::optional<std::uint64_t> texel_room = std::nullopt);

  /// Replaces the scene; fails, keeping the old one, when an array needs more room than the device lends it.
  Result<void> upload_scene(std::uint64_t scene_id, const GpuScene& scene);
  /// Makes the buffers of an image size (each side 1 to 8192); true when they were rebuilt, which drops the samples.
  Result<bool> resize(std::uint32_t width, std::uint32_t height);

  /// Starts the picture again from no samples; the random numbers go on where they were, so it draws fresh ones.
  void restart_accumulation();
  /// Adds `samples` samples to every pixel; false without a scene or a size.
  bool trace(const GpuCamera& camera, const GpuTraceSettings& settings, std::uint32_t samples);
  /// Puts each pixel's pixel-centre hit into its accumulator, for checking the hierarchy against the processor's.
  bool trace_hits(const GpuCamera& camera);
  void denoise();
  /// Writes the displayed picture: the mean or the denoised colour, times `exposure`, tone-mapped, in sRGB.
  void resolve(ToneMap tone_map, bool use_denoised, float exposure);
  /// Draws the picture over the whole of the current target, its top row first as in the viewport's targets; false when
  /// there is nothing to draw.
  bool display() const;
  /// Starts reading the picture back; none without a size.
  std::optional<desktop::GpuReadback> copy_out() const;

  /// The accumulators: three vec4 a pixel, row by row from the top.
  std::vector<float> accumulators() const;
  /// Replaces them, for checking the resolve, the denoiser and the display against sums the processor made; values
  /// that do not fill the size are ignored.
  void set_accumulators(const std::vector<float>& values);

  std::optional<std::uint64_t> scene_id() const { return scene_ ? std::optional(scene_->id) : std::nullopt; }
  std::uint32_t width() const { return size_ ? size_->width : 0; }
  std::uint32_t height() const { return size_ ? size_->height : 0; }
  std::uint32_t samples_done() const { return samples_done_; }
  bool denoised() const { return denoised_; }
  /// The largest storage buffer the device lends a shader, in bytes: the room of the other arrays.
  std::uint64_t storage_limit() const { return storage_limit_; }
  /// The room of the hierarchy and of the shading records, which are read as buffer textures, in bytes.
  std::uint64_t texel_room() const { return texel_room_; }

 private:
  struct SceneBuffers {
    std::uint64_t id = 0;
    desktop::GpuBuffer bvh, shade;
    desktop::BufferReader bvh_reader, shade_reader;
    std::vector<std::pair<unsigned, desktop::GpuBuffer>> storage;  ///< The other arrays, by their binding.
    GpuSceneValues values;
  };
  struct SizeBuffers {
    std::uint32_t width = 0, height = 0;
    desktop::GpuBuffer accum, dn_a, dn_b;
    desktop::GpuTexture out;
    std::array<desktop::GpuBuffer, trace::kDenoisePasses> steps;
  };
  struct Display {
    desktop::GpuProgram program;
    desktop::VertexLayout no_vertices;
    desktop::GpuBuffer uniform;
  };

  GpuTracer() = default;
  bool ready() const { return scene_ && size_; }
  bool dispatch_trace(const TraceParams& params);
  void reset_counters();
  /// Writes the post passes' block and binds the buffers and the picture that they use.
  void bind_post(const PostParams& post);
  std::array<unsigned, 3> groups() const;

  desktop::GpuProgram trace_, dn_init_, dn_step_, resolve_;
  std::optional<Display> display_;
  desktop::GpuBuffer params_, post_;
  std::uint64_t storage_limit_ = 0, texel_room_ = 0;
  std::optional<SceneBuffers> scene_;
  std::optional<SizeBuffers> size_;
  std::uint32_t samples_done_ = 0, sample_index_ = 0;
  bool denoised_ = false;
};

/// "the scene needs a {} MB buffer; this graphics device allows {} MB"
std::string scene_too_large_message(std::uint64_t bytes, std::uint64_t limit);
/// "{}×{} is too large for this graphics device's path tracer"
std::string image_too_large_message(std::uint32_t width, std::uint32_t height);

}  // namespace qm::ui
