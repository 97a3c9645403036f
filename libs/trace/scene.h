#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "trace/bvh.h"
#include "trace/env_map.h"
#include "trace/material.h"
#include "trace/settings.h"

// Everything the path tracer needs of a model, flattened into triangles with their shading, the tracer materials, the
// emitting triangles, the hierarchy and the light of the sky. A finished scene is never written again and is shared
// by the threads of a render.
namespace qm {

struct Model;
struct SkyModel;

/// The bits of `TriangleShading::flags`; the card's shaders take them from here (ui/gpu/trace/shader_constants.cpp).
inline constexpr std::uint8_t kTriThin = 1;  ///< A glass sheet without volume.
inline constexpr std::uint8_t kTriGlass = 2;
inline constexpr std::uint8_t kTriGlassFlip = 4;  ///< The glass is the back side's.
inline constexpr std::uint8_t kTriSmooth = 8;     ///< The corner normals are interpolated.

/// The front of a triangle faces (p1 − p0) × (p2 − p0).
struct TriangleShading {
  std::array<Vec2f, 3> uv_front{}, uv_back{};
  std::uint32_t material_front = 0, material_back = 0;  ///< Into `TraceScene::materials`.
  std::array<Vec3f, 3> normals{};                       ///< Unit.
  std::uint8_t flags = 0;
};

/// A side of an emitting triangle that lights the scene.
struct EmissiveLight {
  std::uint32_t triangle = 0;
  std::uint8_t side = 0;  ///< 0 front, 1 back.
  bool operator==(const EmissiveLight&) const = default;
};

struct TraceSun {
  bool enabled = false;
  Vec3f direction{0, 0, 1};  ///< Unit, towards the sun.
  float cos_max = 0.99998933f;
  LinearRgb radiance{};
};

namespace trace_backgrounds {
/// Camera rays see the analytic sky.
struct Physical {
  float intensity = 1;
  std::shared_ptr<const SkyModel> sky;
};
/// Camera rays see the environment map.
struct Map {};
struct Colour {
  LinearRgb colour{};
};
}  // namespace trace_backgrounds
using TraceBackground = std::variant<trace_backgrounds::Physical, trace_backgrounds::Map, trace_backgrounds::Colour>;

enum class GroundKind : std::uint8_t {
  Plain,      ///< A flat albedo.
  Patterned,  ///< The default grass, varied over the plane.
  None,
};

struct TraceGround {
  float z = 0;
  LinearRgb albedo{};
  GroundKind kind = GroundKind::None;
};

struct TraceScene {
  TraceBvh bvh;
  std::vector<TraceTriangle> triangles;
  std::vector<TriangleShading> shading;  ///< One for each of `triangles`.
  std::vector<TraceMaterial> materials;
  std::vector<EmissiveLight> lights;
  std::vector<float> light_cdf;                        ///< Running sums of the lights' weights, ending at 1.
  std::unordered_map<std::uint64_t, float> light_pmf;  ///< By triangle × 2 + side.
  EnvMap environment;
  TraceSun sun;
  TraceBackground background;
  bool environment_lights = false;  ///< The environment lights anything at all.
  TraceSceneStats stats;
  TraceGround ground;
  Vec3f bounds_min{}, bounds_max{};  ///< Of the hierarchy's root; zero when it has none.
};

using SharedTraceScene = std::shared_ptr<const TraceScene>;

/// The scene of a model as it is shown, with plants replaced by their shapes. Fails only when memory runs out, or
/// with `Stopped` when `stop` is raised while it builds: it is looked at between the steps and through the triangles.
Result<TraceScene, TraceError> trace_scene_from_model(const Model& model, const TraceSceneOptions& options = {},
                                                      const std::atomic<bool>* stop = nullptr);

/// Fills in the hierarchy, the emitter table, the figures and the bounds of a scene from its triangles, shading and
/// materials.
Result<void, TraceError> index_trace_scene(TraceScene& scene);

/// A scene that holds only the light of the model's sky: sun, environment and background.
TraceScene trace_scene_lighting(const Model& model, float turbidity);

struct ChosenLight {
  std::uint32_t triangle = 0;
  std::uint8_t side = 0;
  float probability = 0;
};

/// The emitting side that a uniform number in [0, 1) picks, by its share of the emitted power.
std::optional<ChosenLight> sample_emissive_light(const TraceScene& scene, float u);

inline std::uint64_t light_key(std::uint32_t triangle, std::uint8_t side) { return std::uint64_t{triangle} * 2 + side; }

}  // namespace qm
