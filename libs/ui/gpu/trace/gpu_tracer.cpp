/*
 * Path traces a scene in compute shaders and turns the summed samples into a picture. A tracer
 * needs a scene and a size before it can trace; each trace adds a batch to the accumulator buffer,
 * denoising filters the result through two buffers used in turn, and resolving writes the output
 * texture that display draws and copy_out reads back. The sample counters and the denoised flag
 * tie these steps together: tracing makes a denoised result stale, and a new scene or size sets
 * the counters to zero. Device errors while buffers and programs are made are gathered by an error
 * scope and returned as messages.
 */
#include "ui/gpu/trace/gpu_tracer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "desktop/gpu/compute_limits.h"
#include "desktop/gpu/faults.h"
#include "desktop/gpu/pipeline.h"
#include "trace/constants.h"
#include "ui/embedded.h"
#include "ui/gpu/shaders.h"
#include "ui/gpu/trace/shader_constants.h"

// `trace_params` is the twin of the parameter reads of trace.comp.glsl; a change to one must be made to the other.
namespace qm::ui {
namespace {

using desktop::GpuBuffer;
using desktop::GpuErrorScope;
using desktop::GpuProgram;

constexpr std::uint32_t kGroupSide = 8;
// An accumulator pixel is 48 bytes, or twelve floats. The minimum gives an empty scene array a
// real buffer of 16 zero bytes to bind.
constexpr std::size_t kAccumBytesPerPixel = 48, kDenoiseBytesPerPixel = 16, kMinStorageBytes = 16;
constexpr std::uint64_t kMegabyte = 1 << 20;
constexpr std::size_t kVec4Bytes = 16;
/// Where the tracing shader finds the scene's arrays and the accumulators: the texture units of the two arrays that
/// grow with the triangles, the storage bindings of the others.
constexpr unsigned kBvhUnit = 0, kShadeUnit = 1;
constexpr unsigned kEnvBinding = 3, kTablesBinding = 4, kTexelsBinding = 5, kAccumBinding = 6;
/// The step widths of the denoiser's passes, in pixels: 1, 2, 4 and on.
constexpr auto kAtrousSteps = [] {
  std::array<std::uint32_t, trace::kDenoisePasses> steps{};
  for (std::size_t i = 0; i < steps.size(); ++i) steps[i] = std::uint32_t{1} << i;
  return steps;
}();
/// Where the post programs find their buffers and picture.
enum PostBinding : unsigned { kPostParams = 0, kPostAccum = 1, kPostSource = 2, kPostTarget = 3, kPostImage = 0 };

std::string_view shader_file(std::string_view name) {
  return embedded_file(ui_embedded_files(), fmt::format("gpu/trace/{}", name));
}

// One source file can hold several programs: the ENTRY_ define picks which one is compiled, as
// with dn_init, dn_step and resolve from trace_post.comp.glsl. The version line has to come first
// in GLSL, so the define and the shared constants follow it.
Result<GpuProgram> compute_program(std::string_view file, std::string_view entry) {
  const std::string glsl = fmt::format("#version 450 core\n#define ENTRY_{}\n{}{}", entry, trace_shader_constants(),
                                       shader_source("trace", file));
  auto program = GpuProgram::for_computing(glsl);
  if (!program) return fail(fmt::format("{}: {}", entry, program.error()));
  program->label(entry);
  return program;
}

/// A fresh buffer that holds `parts` one after the other, padded with zeros to at least `minimum` bytes.
GpuBuffer filled_buffer(std::string_view label, std::span<const ByteView> parts, std::size_t minimum = 0) {
  GpuBuffer buffer;
  std::size_t bytes = 0;
  for (const ByteView part : parts) bytes += part.size();
  // With no bytes and no minimum the buffer is still one byte long, never empty.
  buffer.fill(parts, std::max({bytes, minimum, std::size_t{1}}));
  buffer.label(label);
  return buffer;
}

GpuBuffer filled_buffer(std::string_view label, ByteView bytes, std::size_t minimum = 0) {
  return filled_buffer(label, std::span(&bytes, 1), minimum);
}

/// A fresh buffer of `size` zero bytes.
GpuBuffer zeroed_buffer(std::string_view label, std::size_t size) { return filled_buffer(label, Bytes(size, 0)); }

// Zero, negative, infinite and NaN distances all become 1, so the shader gets a finite focus above
// zero.
float sanitized_focus(float focus) { return std::isfinite(focus) && focus > 0 ? focus : 1.0f; }

std::array<float, 4> row(Vec3f v, float w) { return {v.x, v.y, v.z, w}; }
std::array<float, 4> row(LinearRgb c, float w) { return {c.r, c.g, c.b, w}; }

}  // namespace

// Both sizes are cut to whole units of 1,048,576 bytes: 200,000,000 bytes read as 190 MB.
std::string scene_too_large_message(std::uint64_t bytes, std::uint64_t limit) {
  return fmt::format("the scene needs a {} MB buffer; this graphics device allows {} MB", bytes / kMegabyte,
                     limit / kMegabyte);
}

std::string image_too_large_message(std::uint32_t width, std::uint32_t height) {
  return fmt::format("{}×{} is too large for this graphics device's path tracer", width, height);
}

// Packs scene, camera and settings into rows of four floats or four integers, where the position
// of each value is its only name. Spare fourth places of the vector rows carry single values, such
// as the scene's extent beside the camera's base. Values that are not finite or are out of range
// are replaced here, before the shader sees them.
TraceParams trace_params(const GpuSceneValues& scene, const GpuCamera& camera, const GpuTraceSettings& settings,
                         std::uint32_t width, std::uint32_t height, std::uint32_t sample_index, std::uint32_t samples) {
  TraceParams p;
  const float clamp = std::isfinite(settings.clamp) ? std::max(settings.clamp, 0.0f) : 0.0f;
  // An orthographic camera gets no lens, whatever its aperture says.
  const float lens = camera.perspective && std::isfinite(camera.aperture) ? std::max(camera.aperture, 0.0f) : 0.0f;
  p.f[0] = row(camera.eye, camera.perspective ? 1.0f : 0.0f);
  p.f[1] = row(camera.base, scene.extent);
  p.f[2] = row(camera.dx, clamp);
  p.f[3] = row(camera.dy, lens);
  p.f[4] = row(camera.forward, sanitized_focus(camera.focus_distance));
  const bool sun = scene.sun_on != 0;
  // Without a sun the fourth value is 2, above any cosine, so no direction can come within the
  // sun's disc.
  p.f[5] = sun ? row(scene.sun_dir, scene.cos_max) : std::array{0.0f, 0.0f, 1.0f, 2.0f};
  p.f[6] = sun ? row(scene.sun_radiance, scene.sun_solid_angle) : std::array{0.0f, 0.0f, 0.0f, 1.0f};
  p.f[7] = scene.ground_on != 0 ? row(scene.ground_albedo, scene.ground_z) : std::array<float, 4>{};
  p.f[8] = row(scene.background_colour, 0);
  p.f[9] = row(scene.haze, 0);
  p.f[10] = row(camera.right, 0);
  p.f[11] = row(camera.up, 0);
  p.f[12] = row(scene.sky_ground, 0);
  p.u[0] = {width, height, sample_index, settings.seed};
  p.u[1] = {scene.node_count, scene.triangle_base, scene.material_base, scene.light_base};
  p.u[2] = {scene.light_count, scene.env_width, scene.env_height, static_cast<std::uint32_t>(scene.background_kind)};
  p.u[3] = {scene.marginal_cdf, scene.marginal_func, scene.marginal_integral, scene.row_cdf};
  // The base of the sky view is sent only when there is one; otherwise it is 0, as are the columns
  // and rows in the last integer row.
  p.u[4] = {scene.row_func, scene.row_integrals, scene.energy_tables, scene.sky_view != 0 ? scene.sky_view_base : 0};
  const bool ground = scene.ground_on != 0;
  // The ground's fields are flagged only together with the ground itself, so that flag never
  // stands alone.
  const std::uint32_t flags = (scene.env_on ? kTraceEnvironment : 0) | (sun ? kTraceSun : 0) |
                              (ground ? kTraceGround : 0) | (ground && scene.ground_fields ? kTraceGroundFields : 0) |
                              (scene.sky_ground_fields ? kTraceSkyGroundFields : 0);
  // The bounce count is capped at kMaxGpuBounces whatever the settings ask for.
  p.u[5] = {flags, std::min(settings.max_bounces, kMaxGpuBounces), samples, 0};
  p.u[6] =
      scene.sky_view != 0 ? std::array{kGpuSkyViewColumns, kGpuSkyViewRows, 0u, 0u} : std::array<std::uint32_t, 4>{};
  return p;
}

Result<GpuTracer> GpuTracer::create(bool for_display, std::optional<std::uint64_t> texel_room) {
  GpuTracer tracer;
  const desktop::ComputeLimits limits = desktop::read_compute_limits();
  tracer.storage_limit_ = limits.max_storage_block;
  // The device counts a buffer texture's texels in a signed word, as the shader indexes them.
  tracer.texel_room_ = std::uint64_t{limits.max_texel_buffer} * kVec4Bytes;
  // A caller can lower the room for the triangle arrays but not raise it above the device's own.
  if (texel_room) tracer.texel_room_ = std::min(tracer.texel_room_, *texel_room);
  GpuErrorScope scope;
  // The lambda lets the first program that fails end the building with its own message, which is
  // returned before the error scope is asked for one.
  const auto made = [&]() -> Result<void> {
    tracer.trace_ = QM_TRY(compute_program("trace.comp.glsl", "trace_main"));
    tracer.dn_init_ = QM_TRY(compute_program("trace_post.comp.glsl", "dn_init"));
    tracer.dn_step_ = QM_TRY(compute_program("trace_post.comp.glsl", "dn_step"));
    tracer.resolve_ = QM_TRY(compute_program("trace_post.comp.glsl", "resolve"));
    if (for_display) {
      const auto glsl = [](std::string_view file) { return fmt::format("#version 450 core\n{}", shader_file(file)); };
      auto program = GpuProgram::for_drawing(glsl("trace_display.vert.glsl"), glsl("trace_display.frag.glsl"));
      if (!program) return fail(fmt::format("trace_display: {}", program.error()));
      program->label("trace_display");
      // The viewport's target is plain RGBA8, which stores what it is given.
      const std::array<float, 4> uniform{0, 0, 0, 0};
      tracer.display_ = Display{*std::move(program), desktop::VertexLayout{},
                                filled_buffer("trace_display", desktop::record_bytes(uniform))};
    }
    return {};
  }();
  if (!made) return fail(made.error());
  tracer.params_ = zeroed_buffer("trace_params", sizeof(TraceParams));
  tracer.post_ = zeroed_buffer("trace_post", sizeof(PostParams));
  if (auto error = scope.close()) return fail(*std::move(error));
  return tracer;
}

// Builds the new buffers apart from the current ones and swaps them in at the end, so a scene that
// is too large or fails to upload leaves the earlier scene in place.
Result<void> GpuTracer::upload_scene(std::uint64_t scene_id, const GpuScene& scene) {
  struct Array {
    std::string_view label;
    std::vector<ByteView> parts;
    std::uint64_t room;
    std::uint64_t size() const {
      std::uint64_t bytes = 0;
      for (const ByteView part : parts) bytes += part.size();
      return bytes;
    }
  };
  const std::array<ByteView, 2> bvh = scene.bvh(), shade = scene.shade();
  const std::array<Array, 5> arrays{Array{"trace_bvh", {bvh[0], bvh[1]}, texel_room_},
                                    Array{"trace_shade", {shade[0], shade[1]}, texel_room_},
                                    Array{"trace_env", {desktop::record_bytes(scene.envbuf)}, storage_limit_},
                                    Array{"trace_tables", {desktop::record_bytes(scene.tables)}, storage_limit_},
                                    Array{"trace_texels", {desktop::record_bytes(scene.texels)}, storage_limit_}};
  // Every array is measured before any is uploaded. The two that grow with the triangles are held
  // to the texel room, the other three to the storage block limit.
  for (const Array& array : arrays) {
    if (array.size() > array.room) return fail(scene_too_large_message(array.size(), array.room));
  }
  GpuErrorScope scope;
  SceneBuffers made;
  made.id = scene_id;
  const auto upload = [](const Array& array) { return filled_buffer(array.label, array.parts, kMinStorageBytes); };
  made.bvh = upload(arrays[0]);
  made.shade = upload(arrays[1]);
  made.storage.emplace_back(kEnvBinding, upload(arrays[2]));
  made.storage.emplace_back(kTablesBinding, upload(arrays[3]));
  made.storage.emplace_back(kTexelsBinding, upload(arrays[4]));
  if (auto error = scope.close()) return fail(*std::move(error));
  // The arrays now live on the card: only the values are kept, never a second copy of the arrays.
  made.values = scene;
  scene_ = std::move(made);
  // Only the counters go back to zero here. The accumulators keep their sums until
  // restart_accumulation clears them or a resize replaces them.
  reset_counters();
  return {};
}

// Returns true when new, zeroed buffers were made and false when the clamped size is the one in
// use, in which case the samples so far are kept.
Result<bool> GpuTracer::resize(std::uint32_t width, std::uint32_t height) {
  width = std::clamp(width, 1u, kMaxGpuTraceSide);
  height = std::clamp(height, 1u, kMaxGpuTraceSide);
  if (size_ && size_->width == width && size_->height == height) return false;
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // The accumulators are the largest buffer, so they alone decide. With a limit of 16,777,216
  // bytes there is room for 349,525 pixels: 640×480 fits and 800×600 does not. A refusal here
  // still leaves the old size in use.
  if (kAccumBytesPerPixel * pixels > storage_limit_) return fail(image_too_large_message(width, height));
  // The old buffers go before the new ones are made, so the device need not hold both. If making
  // the new ones fails, the tracer has no size until a later resize succeeds.
  size_.reset();
  GpuErrorScope scope;
  SizeBuffers made;
  made.width = width;
  made.height = height;
  made.accum = zeroed_buffer("trace_accum", kAccumBytesPerPixel * pixels);
  made.dn_a = zeroed_buffer("trace_dn_a", kDenoiseBytesPerPixel * pixels);
  made.dn_b = zeroed_buffer("trace_dn_b", kDenoiseBytesPerPixel * pixels);
  made.out = desktop::GpuTexture({.width = static_cast<int>(width), .height = static_cast<int>(height)});
  made.out.label("trace_out");
  // Each denoiser pass has its own small parameter buffer, filled once here, since only the image
  // size and the step width go into it.
  for (std::size_t i = 0; i < kAtrousSteps.size(); ++i) {
    const PostParams step{{width, height, kAtrousSteps[i], 0}, {1, 0, 0, 0}};
    made.steps[i] = filled_buffer("trace_step", desktop::record_bytes(std::array{step}));
  }
  if (auto error = scope.close()) return fail(*std::move(error));
  size_ = std::move(made);
  reset_counters();
  return true;
}

void GpuTracer::reset_counters() {
  samples_done_ = 0;
  sample_index_ = 0;
  denoised_ = false;
}

std::array<unsigned, 3> GpuTracer::groups() const {
  // Rounds up so that the edge pixels are covered: a width of 100 takes 13 groups, which span 104
  // pixels. Needs a size to be set.
  return {(size_->width + kGroupSide - 1) / kGroupSide, (size_->height + kGroupSide - 1) / kGroupSide, 1};
}

// Both the scene and the size must exist, so callers check ready() first. All bindings are set
// anew for each dispatch, as the post passes use the same binding points for other buffers.
bool GpuTracer::dispatch_trace(const TraceParams& params) {
  params_.write(0, desktop::record_bytes(std::array{params}));
  params_.bind_as_uniforms(0, 0, sizeof(TraceParams));
  scene_->bvh_reader.bind(kBvhUnit, scene_->bvh);
  scene_->shade_reader.bind(kShadeUnit, scene_->shade);
  for (const auto& [binding, buffer] : scene_->storage) buffer.bind_as_storage(binding);
  size_->accum.bind_as_storage(kAccumBinding);
  trace_.dispatch(groups());
  return true;
}

void GpuTracer::restart_accumulation() {
  // The byte count starts with a std::size_t, so the whole product is computed in that type and
  // not in 32 bits.
  if (size_) size_->accum.clear(kAccumBytesPerPixel * size_->width * size_->height);
  // sample_index_ is left running, unlike in reset_counters, so the samples after a restart get
  // fresh numbers instead of repeating the first ones.
  samples_done_ = 0;
  denoised_ = false;
}

bool GpuTracer::trace(const GpuCamera& camera, const GpuTraceSettings& settings, std::uint32_t samples) {
  if (!ready()) return false;
  // The index sent is the one before this batch: after batches of 1 and 2 samples, the third
  // starts at 3.
  dispatch_trace(trace_params(scene_->values, camera, settings, size_->width, size_->height, sample_index_, samples));
  // The count stops at the largest 32-bit value instead of wrapping to a small one, which would
  // look like an unfinished picture.
  samples_done_ = samples_done_ > UINT32_MAX - samples ? UINT32_MAX : samples_done_ + samples;
  sample_index_ += samples;
  denoised_ = false;
  return true;
}

// Runs the tracing program with the hits-only flag, default settings and a sample count of 0. The
// counters and the denoised flag stay as they were.
bool GpuTracer::trace_hits(const GpuCamera& camera) {
  if (!ready()) return false;
  TraceParams params = trace_params(scene_->values, camera, {}, size_->width, size_->height, 0, 0);
  params.u[5][0] |= kTraceHitsOnly;
  return dispatch_trace(params);
}

// Sets the state shared by the first denoiser pass and the resolve: dn_b is the source and dn_a
// the target. denoise rebinds both for the passes in between.
void GpuTracer::bind_post(const PostParams& post) {
  post_.write(0, desktop::record_bytes(std::array{post}));
  post_.bind_as_uniforms(kPostParams, 0, sizeof(PostParams));
  size_->accum.bind_as_storage(kPostAccum);
  size_->dn_b.bind_as_storage(kPostSource);
  size_->dn_a.bind_as_storage(kPostTarget);
  // The picture may share number 0 with the parameters because OpenGL counts image units and
  // uniform bindings separately.
  size_->out.bind_as_image(kPostImage);
}

void GpuTracer::denoise() {
  if (!size_) return;
  // Each write lands at once, so the size reaches the first pass before it runs.
  bind_post({{size_->width, size_->height, 0, 0}, {1, 0, 0, 0}});
  dn_init_.dispatch(groups());
  // The first pass has filled dn_a, so even passes read dn_a and write dn_b, and odd ones go back.
  // Three passes run a to b, b to a, a to b. An odd number of passes therefore ends in dn_b, which
  // bind_post gives to resolve as its source; an even number would end in dn_a.
  for (std::size_t i = 0; i < kAtrousSteps.size(); ++i) {
    const bool from_a = i % 2 == 0;
    size_->steps[i].bind_as_uniforms(kPostParams, 0, sizeof(PostParams));
    (from_a ? size_->dn_a : size_->dn_b).bind_as_storage(kPostSource);
    (from_a ? size_->dn_b : size_->dn_a).bind_as_storage(kPostTarget);
    dn_step_.dispatch(groups());
  }
  denoised_ = true;
}

// Writes the output texture, so it must run before display or copy_out can show new samples,
// exposure or tone mapping. An exposure that is not finite counts as 1 and a negative one as 0.
void GpuTracer::resolve(ToneMap tone_map, bool use_denoised, float exposure) {
  if (!size_) return;
  const float factor = !std::isfinite(exposure) ? 1.0f : std::max(exposure, 0.0f);
  // Asking for the denoised picture has no effect until denoise has run on the current samples.
  const std::uint32_t flags = use_denoised && denoised_ ? 1 : 0;
  bind_post({{size_->width, size_->height, 0, flags}, {factor, static_cast<float>(tone_map), 0, 0}});
  resolve_.dispatch(groups());
}

bool GpuTracer::display() const {
  if (!display_ || !size_) return false;
  desktop::set_pipeline({});
  display_->program.use();
  size_->out.bind(0);
  display_->uniform.bind_as_uniforms(0, 0, 16);
  // A core profile draw needs a vertex array bound even when it has no attributes; the three
  // corners come from the vertex shader alone.
  display_->no_vertices.bind();
  desktop::draw_triangles(3);
  return true;
}

// Takes the output texture as the last resolve left it. The caller polls the read-back for its
// arrival.
std::optional<desktop::GpuReadback> GpuTracer::copy_out() const {
  if (!size_) return std::nullopt;
  return desktop::GpuReadback(size_->out);
}

// Gives twelve floats for each pixel, so a 2×2 image yields 48 values; without a size the list is
// empty.
std::vector<float> GpuTracer::accumulators() const {
  if (!size_) return {};
  const Bytes bytes = size_->accum.read(0, kAccumBytesPerPixel * size_->width * size_->height);
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), bytes.size());
  return values;
}

void GpuTracer::set_accumulators(const std::vector<float>& values) {
  // Values that do not match the current size exactly are ignored without a report. The sample
  // counters are not changed by a write either.
  if (!size_ || values.size() * sizeof(float) != kAccumBytesPerPixel * size_->width * size_->height) return;
  size_->accum.write(0, desktop::record_bytes(values));
}

}  // namespace qm::ui
