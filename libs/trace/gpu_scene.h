#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "trace/scene.h"
#include "trace/trace_error.h"

// A built trace scene flattened into the flat storage buffers that the graphics card's tracer reads, with the counts,
// offsets and lighting values of its parameter block. Every buffer is an array of 32-bit words read as vec4s; floats
// are stored as their single-precision bits. Nothing here touches the graphics card.
namespace qm {

/// The word that stands for "no index".
inline constexpr std::uint32_t kGpuNone = 0xFFFF'FFFF;

/// The sky view of a physical sky: rows from the zenith (0) over the horizon (128) to the nadir (256).
inline constexpr std::uint32_t kGpuSkyViewRows = 257, kGpuSkyViewColumns = 512;
/// The most texture pixels that are uploaded; larger textures go down their levels of detail.
inline constexpr std::uint64_t kGpuTexturePixelBudget = 25'165'824;
inline constexpr std::uint32_t kGpuMaxEnvWidth = 1024;

/// Leaves the words that a buffer grows by unset: each is written once the buffer has its size, which spares
/// clearing a hundred megabytes first.
template <class T>
struct UnsetWordAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetWordAllocator<U>;
  };
  UnsetWordAllocator() = default;
  template <class U>
  UnsetWordAllocator(const UnsetWordAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    std::construct_at(at, std::forward<Args>(args)...);
  }
};
using GpuWords = std::vector<std::uint32_t, UnsetWordAllocator<std::uint32_t>>;

enum class GpuBackground : std::uint8_t { Physical = 0, Map = 1, Colour = 2 };

/// What the parameter block of a dispatch takes from the scene: all of it but its arrays.
struct GpuSceneValues {
  std::uint32_t node_count = 0, triangle_count = 0, triangle_base = 0;
  std::uint32_t material_base = 0, material_count = 0, light_base = 0, light_count = 0;
  std::uint32_t texture_count = 0;
  std::uint32_t env_width = 0, env_height = 0;
  std::uint32_t sky_view = 0, sky_view_base = 0;  ///< In vec4s of `envbuf`.
  // Offsets of the blocks of `tables`, in floats.
  std::uint32_t marginal_cdf = 0, marginal_func = 0, marginal_integral = 0, row_cdf = 0, row_func = 0,
                row_integrals = 0, energy_tables = 0;

  std::uint32_t sun_on = 0;
  Vec3f sun_dir{0, 0, 1};  ///< Unit, towards the sun.
  float cos_max = 0;
  LinearRgb sun_radiance{};
  float sun_solid_angle = 0;  ///< Steradians.
  bool env_on = false;
  GpuBackground background_kind = GpuBackground::Physical;
  LinearRgb background_colour{};
  float sky_intensity = 0;
  LinearRgb haze{};  ///< Ground-haze density per channel, seen straight down.
  /// The physical sky's ground below the horizon, before the fields' tint, times the sky's intensity.
  LinearRgb sky_ground{};
  bool sky_ground_fields = false;  ///< That ground is the default grass, broken up into fields.
  std::uint32_t ground_on = 0;
  float ground_z = 0;
  LinearRgb ground_albedo{};
  bool ground_fields = false;  ///< The ground plane is the default grass, broken up into fields.
  float extent = 1;            ///< The diagonal of the bounds, at least 1.
  Vec3f bounds_min{}, bounds_max{};
};

struct GpuScene : GpuSceneValues {
  /// The hierarchy's nodes (2 vec4 each), the scene's own list: its nodes are laid out as the card reads them.
  std::shared_ptr<const BvhList<BvhNode>> bvh_nodes;
  GpuWords bvh_slots;  ///< The triangle slots (3 vec4 each), which follow the nodes.
  /// The shading records of the slots (7 vec4 each): those of its build where the scene was built for the card
  /// (`CardReadyScene`), else written by the export.
  std::shared_ptr<const BvhList<std::uint32_t>> shading_records;
  GpuWords materials_and_lights;  ///< Materials (4 vec4 each), then lights (3 vec4), which follow the records.
  std::vector<float> envbuf;      ///< Environment texels (r, g, b, 0), then the sky view.
  std::vector<float> tables;      ///< Environment sampling tables, then the energy tables.
  GpuWords texels;                ///< Texture headers (4 words each), then their pixels, red in the low byte.

  /// The card's hierarchy buffer in its two parts: the nodes, then the triangle slots.
  std::array<ByteView, 2> bvh() const;
  /// The card's shading buffer in its two parts: the slots' records, then the materials and the lights.
  std::array<ByteView, 2> shade() const;
};

/// The scene in the graphics card's layout, which shares the scene's hierarchy nodes and keeps the scene for them.
/// Fails only when a count does not fit or memory runs out.
Result<GpuScene, TraceError> export_gpu_scene(SharedTraceScene scene);

class CardReadyScene;

/// The scene of `model` as `trace_scene_from_model` builds it, with the shading records of its slots, written in the
/// build's pass over the triangles.
Result<CardReadyScene, TraceError> trace_scene_for_card(const Model& model, const TraceSceneOptions& options = {},
                                                        const std::atomic<bool>* stop = nullptr);
/// The scene indexed as `index_trace_scene` does, with the shading records of its slots.
Result<CardReadyScene, TraceError> index_trace_scene_for_card(TraceScene scene);

/// A scene built for the graphics card: shared, and so no longer changed, with the shading records of its slots that
/// its build wrote. Only the build makes one, and so the records are always those of the scene as it stands.
class CardReadyScene {
 public:
  const SharedTraceScene& scene() const { return scene_; }

 private:
  friend Result<CardReadyScene, TraceError> trace_scene_for_card(const Model&, const TraceSceneOptions&,
                                                                 const std::atomic<bool>*);
  friend Result<CardReadyScene, TraceError> index_trace_scene_for_card(TraceScene);
  friend Result<GpuScene, TraceError> export_gpu_scene(const CardReadyScene&);

  CardReadyScene(TraceScene scene, BvhList<std::uint32_t> records)
      : scene_(std::make_shared<const TraceScene>(std::move(scene))),
        records_(std::make_shared<const BvhList<std::uint32_t>>(std::move(records))) {}

  SharedTraceScene scene_;
  std::shared_ptr<const BvhList<std::uint32_t>> records_;
};

/// The same for a scene built for the card, which lends the card its slots' shading records.
Result<GpuScene, TraceError> export_gpu_scene(const CardReadyScene& scene);

/// The words of a slot's shading record, and the first of its two light probabilities (front, back).
inline constexpr std::size_t kGpuShadingWords = 28, kGpuShadingProbability = 24;

/// The slot of each scene triangle among the hierarchy's (one of them where several name it), `kGpuNone` for those
/// that it leaves out; and fresh room in `records` for the slots' shading records, backed beside it.
BvhList<std::uint32_t> slots_of_triangles(const TraceScene& scene, BvhList<std::uint32_t>& records);

/// Writes the shading record of the scene's triangle `i`, whose area is `area`, into its slot where it has one, its
/// light probabilities zero. The records of the triangles ahead of it up to `end` are asked for early, so that a run
/// of triangles in the scene's order is written while each triangle is at hand.
void write_triangle_record(const TraceScene& scene, const BvhList<std::uint32_t>& slot_of, std::uint32_t* records,
                           std::size_t i, std::size_t end, float area);

/// Completes the records once every shaded triangle's own is written: the slots of triangles without shading are
/// zero, and those of emitting sides carry their probabilities from the scene's light table. Where the hierarchy may
/// not name each triangle once (`shared_slots`), every other slot takes the record of its triangle's slot, and a slot
/// that names no shaded triangle is zero.
void finish_slot_records(const TraceScene& scene, const BvhList<std::uint32_t>& slot_of, std::uint32_t* records,
                         bool shared_slots);

}  // namespace qm
