/*
 * Writes the constants that the tracing shaders share with the C++ code as one block of GLSL text.
 * trace_shader_constants hands name and value pairs to a Declarations object, which appends one
 * line per call to a single string and gives that string up at the end. Floats pass through
 * glsl_float, alone or inside vectors and arrays, so that they share one spelling. The quoted
 * names are what shader text has to use, and several differ from their C++ constants.
 */
#include "ui/gpu/trace/shader_constants.h"

#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "render/light/ground_patchwork.h"
#include "render/light/sky.h"
#include "trace/constants.h"
#include "trace/gpu_scene.h"
#include "trace/scene.h"
#include "ui/gpu/trace/gpu_tracer.h"

namespace qm::ui {
namespace {

/// The shortest text that reads back as `value`, with a point or an exponent so that GLSL takes it as a float.
std::string glsl_float(float value) {
  // A value such as 1 may be printed without a point, and GLSL would read that as an int; it
  // becomes 1.0. Text like 0.25 or 1e-06 is already a float and stays. Only finite values give
  // valid GLSL.
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string glsl_vec3(LinearRgb value) {
  return fmt::format("vec3({}, {}, {})", glsl_float(value.r), glsl_float(value.g), glsl_float(value.b));
}

/// GLSL `const` declarations, one a line.
class Declarations {
 public:
  void real(std::string_view name, float value) {
    text_ += fmt::format("const float {} = {};\n", name, glsl_float(value));
  }
  void whole(std::string_view name, int value) { text_ += fmt::format("const int {} = {};\n", name, value); }
  // The u suffix gives the literal the unsigned type of the declaration.
  void word(std::string_view name, std::uint32_t value) { text_ += fmt::format("const uint {} = {}u;\n", name, value); }
  // The length comes from the span, so 0.5 and 0.25 under the name K give `const float K[2] =
  // float[2](0.5, 0.25);`. The span must not be empty, as GLSL has no arrays of length zero.
  void reals(std::string_view name, std::span<const float> values) {
    std::string list;
    for (const float value : values) list += (list.empty() ? "" : ", ") + glsl_float(value);
    text_ += fmt::format("const float {}[{}] = float[{}]({});\n", name, values.size(), values.size(), list);
  }
  void colour(std::string_view name, LinearRgb value) {
    text_ += fmt::format("const vec3 {} = {};\n", name, glsl_vec3(value));
  }
  void colours(std::string_view name, std::span<const LinearRgb> values) {
    std::string list;
    for (const LinearRgb& value : values) list += (list.empty() ? "" : ", ") + glsl_vec3(value);
    text_ += fmt::format("const vec3 {}[{}] = vec3[{}]({});\n", name, values.size(), values.size(), list);
  }
  // Callable only on an rvalue, because it moves the string out and leaves the object spent.
  std::string text() && { return std::move(text_); }

 private:
  std::string text_ = "// Shared with the processor's tracer and with the C++ that fills the buffers.\n";
};

// The shader squares the normals' agreement over and over rather than raising it to a power.
static_assert(std::has_single_bit(static_cast<unsigned>(trace::kNormalExponent)) &&
              static_cast<float>(static_cast<unsigned>(trace::kNormalExponent)) == trace::kNormalExponent);

}  // namespace

std::string trace_shader_constants() {
  using namespace trace;
  // Each value is written as a literal and none refers to another name, so the order is free; a
  // name may appear only once.
  Declarations d;
  // The hierarchy and its ray queries.
  d.real("BARY_EPS", kBarycentricSlack);
  d.real("SLAB_SLACK", kSlabSlack);
  d.word("NONE", kGpuNone);
  d.word("TRI_THIN", kTriThin);
  d.word("TRI_GLASS", kTriGlass);
  d.word("TRI_GLASS_FLIP", kTriGlassFlip);
  d.word("TRI_SMOOTH", kTriSmooth);
  // What the parameter block switches on.
  d.word("FLAG_ENV", kTraceEnvironment);
  d.word("FLAG_SUN", kTraceSun);
  d.word("FLAG_GROUND", kTraceGround);
  // This is the bit of the hits-only mode. The flags are separate powers of two, so they combine
  // by addition: environment with ground is 1 + 4 = 5.
  d.word("FLAG_DEBUG", kTraceHitsOnly);
  d.word("FLAG_GROUND_FIELDS", kTraceGroundFields);
  d.word("FLAG_SKY_GROUND_FIELDS", kTraceSkyGroundFields);
  // Materials and the BSDF.
  d.real("MIN_ROUGHNESS", kMinRoughness);
  d.real("MIN_GGX_ALPHA", kMinGgxAlpha);
  d.real("MIN_LOBE_SHARE", kMinLobeShare);
  d.real("MIN_TRANSMISSION_WEIGHT", kMinTransmissionWeight);
  d.real("DEFAULT_IOR", kDefaultIor);
  d.real("MAX_IOR", kMaxIor);
  d.word("ENERGY_TABLE_SIZE", static_cast<std::uint32_t>(kEnergyTableSize));
  // The environment's tables.
  d.real("BELOW_ONE", kBelowOne);
  // The integrator.
  d.real("EPS_RELATIVE", kEpsRelative);
  d.real("EPS_OF_EXTENT", kEpsOfExtent);
  d.whole("MAX_TRANSPARENT", kMaxTransparentSkips);
  d.whole("MAX_SHADOW_HITS", kMaxShadowHits);
  d.real("MIN_TRANSMITTANCE", kMinTransmittance);
  d.word("ROULETTE_START", static_cast<std::uint32_t>(kRouletteStart));
  d.real("MAX_ROULETTE", kMaxRoulette);
  d.real("SHADING_SLACK", kShadingSlack);
  d.real("INCHES_TO_METRES", kInchesToMetres);
  d.real("GROUND_ROUGHNESS", kGroundRoughness);
  // The sky's ground and the fields of the default grass.
  d.real("GROUND_VIEWER_HEIGHT", kGroundViewerHeight);
  d.real("FIELD_SIZE", kFieldSize);
  d.real("FARTHEST_FIELD", kFarthestGround);
  d.colours("FIELD_CROPS", kFieldCrops);
  d.colour("FIELD_BORDER", kFieldBorder);
  d.colour("WOODLAND", kWoodland);
  // The denoiser.
  d.real("ALBEDO_OFFSET", kDemodulationFloor);
  d.reals("KERNEL", kKernel);
  // The exponent is a power of two, so its trailing zero bits count the squarings: an exponent of
  // 8 would give 3, for the second, fourth and eighth powers.
  d.whole("NORMAL_SQUARINGS", std::countr_zero(static_cast<unsigned>(kNormalExponent)));
  d.real("ALBEDO_SIGMA2", kAlbedoSigma2);
  d.real("SIGMA_L", kLuminanceSigmas);
  d.real("LUMINANCE_SLACK", kLuminanceSlack);
  return std::move(d).text();
}

}  // namespace qm::ui
