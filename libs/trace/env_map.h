#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "color/linear_rgb.h"
#include "geom/vec3f.h"

// The sky's light as the path tracer samples it: one latitude-longitude map of linear radiance with the tables that
// draw directions by brightness. Row 0 is the zenith; the middle column looks along +x and the columns advance
// towards -y, as in the renderer's panoramas.
namespace qm {

struct SkyModel;

/// A piecewise-constant distribution over cells.
struct Distribution1D {
  std::vector<float> func;  ///< Each finite and at least 0.
  std::vector<float> cdf;   ///< One more than `func`, from 0 to 1.
  float integral = 0;
  /// Where a search of `cdf` for a number in [k / n, (k + 1) / n) begins, for n = `func.size()`, and one more entry,
  /// `cdf.size()`: a draw searches only between two neighbours.
  std::vector<std::uint32_t> guide;
};

struct EnvMap {
  std::vector<LinearRgb> texels;  ///< Row by row from the top.
  std::uint32_t width = 0, height = 0;
  std::vector<Distribution1D> rows;
  Distribution1D marginal;  ///< Over the rows.

  bool empty() const { return texels.empty() || width == 0 || height == 0; }
};

/// The place (u, v) of a direction, each in 0..1.
Vec2f dir_to_uv(Vec3f direction);
Vec3f uv_to_dir(float u, float v);

Distribution1D distribution_1d(const std::vector<float>& values);

/// None when a side is 0 or the texels do not fill the map.
std::optional<EnvMap> build_env_map(std::uint32_t width, std::uint32_t height, std::vector<LinearRgb> texels);

/// The physical sky at this size, times `intensity`; empty when it cannot be made.
EnvMap bake_sky_env(const SkyModel& sky, std::uint32_t width, std::uint32_t height, float intensity);

/// The linear texels of an environment image file, reduced to at most 4096 texels across.
struct EnvImage {
  std::uint32_t width = 0, height = 0;
  std::vector<LinearRgb> texels;
};
Result<EnvImage> load_env_image(ByteView bytes);

/// The nearest texel: what a path that escapes is lit by.
LinearRgb env_radiance(const EnvMap& map, Vec3f direction);
/// The bilinear mix: what the camera sees.
LinearRgb env_smooth(const EnvMap& map, Vec3f direction);
/// The density per solid angle at which `env_sample` draws `direction`.
float env_pdf(const EnvMap& map, Vec3f direction);

/// What a path that escapes along a direction is lit by, and the density at which `env_sample` draws that direction.
struct EnvLight {
  LinearRgb radiance;
  float pdf = 0;
};
/// `env_radiance` and `env_pdf` at once, finding the direction's place in the map once for both.
EnvLight env_light(const EnvMap& map, Vec3f direction);

struct EnvSample {
  Vec3f direction;
  LinearRgb radiance;
  float pdf = 0;
};
std::optional<EnvSample> env_sample(const EnvMap& map, float u1, float u2);
/// The same draw, but none where the direction lies wholly under the plane across `normal`, which is found before its
/// longitude is: for a surface that takes no light from beneath, which such a direction would bring nothing.
std::optional<EnvSample> env_sample_above(const EnvMap& map, float u1, float u2, const Vec3f& normal);

}  // namespace qm
