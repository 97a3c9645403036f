#include "trace/env_map.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <fmt/format.h>

#include "color/color.h"
#include "image/decode.h"
#include "render/light/sky.h"
#include "trace/constants.h"
#include "trace/sample_math.h"
#include "trace/shade.h"

// The twin of ui/gpu/trace/trace_sky.glsl; a change here must be made there too.
namespace qm {
namespace {

using namespace trace;

constexpr float kTwoPi = 2 * kPiF;
constexpr float kTwoPiSquared = 19.73921f;

struct DistSample {
  float x = 0, pdf = 0;
  std::size_t i = 0;
};

/// Whether `d` has a single cell, as each distribution of a sky of one colour has. Its table then runs from 0 to 1
/// whatever the cell's weight: the cell is chosen with certainty, and a number drawn in it is its own place there.
bool one_cell(const Distribution1D& d) { return d.func.size() == 1; }

/// The chance of cell `i` of `d`.
float cell_chance(const Distribution1D& d, std::size_t i) {
  if (one_cell(d)) return 1;
  return d.integral != 0 ? d.func[i] / d.integral : 1.0f;
}

/// The first entry of `d.cdf` above `u`, as `std::upper_bound` finds it over the whole table: the guide narrows the
/// search to the entries from where the search for u's slice of [0, 1) begins to where the next one's does, which
/// hold it when the entries just outside them lie on either side of u, and nearly always do.
std::vector<float>::const_iterator first_above(const Distribution1D& d, float u) {
  if (d.guide.size() < 2 || !(u >= 0 && u < 1)) return std::upper_bound(d.cdf.begin(), d.cdf.end(), u);
  const std::size_t slices = d.guide.size() - 1;
  const std::size_t k = std::min(static_cast<std::size_t>(u * static_cast<float>(slices)), slices - 1);
  const auto begin = d.cdf.begin() + d.guide[k], end = d.cdf.begin() + d.guide[k + 1];
  if ((begin != d.cdf.begin() && *(begin - 1) > u) || (end != d.cdf.end() && !(*end > u))) {
    return std::upper_bound(d.cdf.begin(), d.cdf.end(), u);
  }
  return std::upper_bound(begin, end, u);
}

/// A number drawn in a distribution of one cell: its own place, with certainty.
DistSample whole_cell(float u) { return {std::min(std::clamp(u, 0.0f, 1.0f), kBelowOne), 1.0f, 0}; }

DistSample dist_sample(const Distribution1D& d, float u) {
  if (one_cell(d)) return whole_cell(u);
  const std::size_t n = d.func.size();
  const auto after = first_above(d, u);
  std::size_t i = static_cast<std::size_t>(after - d.cdf.begin());
  i = std::clamp<std::size_t>(i == 0 ? 0 : i - 1, 0, n - 1);
  const float c0 = d.cdf[i], c1 = d.cdf[i + 1];
  const float du = c1 > c0 ? (u - c0) / (c1 - c0) : 0.5f;
  const float pdf = d.integral > 0 ? d.func[i] / d.integral : 1.0f;
  const float x = std::min((static_cast<float>(i) + std::clamp(du, 0.0f, 1.0f)) / static_cast<float>(n), kBelowOne);
  return {x, pdf, i};
}

std::size_t cell(float t, std::uint32_t size) {
  return std::min(static_cast<std::size_t>(std::floor(t * static_cast<float>(size))), std::size_t{size} - 1);
}

LinearRgb texel(const EnvMap& map, std::size_t x, std::size_t y) {
  const std::size_t i = y * map.width + x;
  return i < map.texels.size() ? map.texels[i] : LinearRgb{};
}

float light(float c) { return std::isfinite(c) && c > 0 ? c : 0.0f; }

/// The v of a direction's place: 0 straight up, 1 straight down.
float polar_v(Vec3f d) {
  const float v = arc_cosine(std::clamp(d.z, -1.0f, 1.0f)) / kPiF;
  return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

/// The sine of a direction's polar angle, from its height alone: the root of (1 - z)(1 + z) in double, whose factors
/// are exact near the poles, where 1 - z² in float would lose the sine's digits. A NaN gives 0, as the polar angle of a
/// NaN is taken as 0.
float polar_sine(Vec3f d) {
  const double z = std::clamp(d.z, -1.0f, 1.0f);
  const auto s = static_cast<float>(std::sqrt((1 - z) * (1 + z)));
  return std::isnan(s) ? 0.0f : s;
}

/// The direction at longitude u whose polar angle has the cosine `cos_theta` and the sine `sin_theta`.
Vec3f direction_at(float u, float cos_theta, float sin_theta) {
  const SinCos phi = sin_cos((0.5f - u) * kTwoPi);
  return {sin_theta * phi.cos, sin_theta * phi.sin, cos_theta};
}

/// Whether every direction of polar angle cosine `c` and sine `s` lies under the plane across `n`, by more than the
/// rounding of such a direction and of its height over the plane: c n.z + s (cos phi n.x + sin phi n.y) is at most
/// c n.z + s |(n.x, n.y)| for every longitude phi, and both roundings are some millionths of |n.z| + |(n.x, n.y)|.
bool wholly_under(float c, float s, Vec3f n) {
  const float across = std::sqrt(n.x * n.x + n.y * n.y), scale = std::fabs(n.z) + across;
  return c * n.z + s * across * (1 + kUnderSlack) < -kUnderSlack * scale;
}

/// The u of a direction's place: 0.5 along +x, rising towards -y.
float azimuth_u(Vec3f d) {
  float u = 0.5f - arc_tangent(d.y, d.x) / kTwoPi;
  if (!std::isfinite(u)) u = 0;
  u -= std::floor(u);
  if (u >= 1) u = 0;
  return u;
}

/// The nearest texel to the place (u, v) of a direction, of a map that is not empty.
LinearRgb radiance_at(const EnvMap& map, Vec2f uv) {
  if (map.texels.size() == 1) return map.texels[0];
  return texel(map, cell(uv.x, map.width), cell(uv.y, map.height));
}

/// The density of the place (u, v) of a direction whose polar angle has the sine `s`, of a map that is not empty.
[[gnu::always_inline]] inline float pdf_at(const EnvMap& map, Vec2f uv, float s) {
  if (map.rows.size() != map.height) return 0;
  if (s <= kMinSinTheta) return 0;
  const std::size_t x = map.width == 1 ? 0 : cell(uv.x, map.width), y = map.height == 1 ? 0 : cell(uv.y, map.height);
  return cell_chance(map.rows[y], x) * cell_chance(map.marginal, y) / (kTwoPiSquared * s);
}

/// The place of a direction in a map that is not empty, where a map of one column reads every longitude alike and one
/// of one row every height, each at its cell's centre: their coordinate needs no angle.
Vec2f place_in(const EnvMap& map, Vec3f d) {
  return {map.width == 1 ? 0.5f : azimuth_u(d), map.height == 1 ? 0.5f : polar_v(d)};
}

}  // namespace

Vec2f dir_to_uv(Vec3f d) { return {azimuth_u(d), polar_v(d)}; }

Vec3f uv_to_dir(float u, float v) {
  const SinCos theta = sin_cos(v * kPiF);
  return direction_at(u, theta.cos, theta.sin);
}

Distribution1D distribution_1d(const std::vector<float>& values) {
  Distribution1D d;
  const std::size_t n = values.size();
  d.func.resize(n);
  d.cdf.resize(n + 1);
  const double m = static_cast<double>(std::max<std::size_t>(n, 1));
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    d.func[i] = std::isfinite(values[i]) && values[i] > 0 ? values[i] : 0.0f;
    sum += d.func[i] / m;
    d.cdf[i + 1] = static_cast<float>(sum);
  }
  d.integral = d.cdf[n];
  if (sum > 0x1p-150) {
    for (float& c : d.cdf) c /= d.integral;
  } else {
    for (std::size_t i = 0; i <= n; ++i) d.cdf[i] = static_cast<float>(static_cast<double>(i) / m);
  }
  if (n > 1) {
    // The slices' starts rise, and so does the first entry above each.
    d.guide.resize(n + 1);
    std::size_t above = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const float start = static_cast<float>(static_cast<double>(k) / m);
      while (above <= n && !(d.cdf[above] > start)) ++above;
      d.guide[k] = static_cast<std::uint32_t>(above);
    }
    d.guide[n] = static_cast<std::uint32_t>(n + 1);
  }
  return d;
}

std::optional<EnvMap> build_env_map(std::uint32_t width, std::uint32_t height, std::vector<LinearRgb> texels) {
  if (width == 0 || height == 0 || texels.size() != std::size_t{width} * height) return std::nullopt;
  EnvMap map;
  map.width = width;
  map.height = height;
  map.texels = std::move(texels);
  float total = 0;
  for (LinearRgb& t : map.texels) {
    t = t.map(light);
    total += luminance(t);
  }
  const float floor = std::max(total / (static_cast<float>(width) * static_cast<float>(height)) * kEnvFloor, 1e-8f);
  map.rows.reserve(height);
  std::vector<float> values(width), integrals;
  integrals.reserve(height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float s = std::sin((static_cast<float>(y) + 0.5f) * kPiF / static_cast<float>(height));
    for (std::uint32_t x = 0; x < width; ++x) values[x] = (luminance(map.texels[y * width + x]) + floor) * s;
    map.rows.push_back(distribution_1d(values));
    integrals.push_back(map.rows.back().integral);
  }
  map.marginal = distribution_1d(integrals);
  return map;
}

EnvMap bake_sky_env(const SkyModel& sky, std::uint32_t width, std::uint32_t height, float intensity) {
  std::vector<LinearRgb> texels(std::size_t{width} * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float theta = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * kPiF;
    for (std::uint32_t x = 0; x < width; ++x) {
      const float phi = (0.5f - (static_cast<float>(x) + 0.5f) / static_cast<float>(width)) * kTwoPi;
      const Vec3f d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
      texels[std::size_t{y} * width + x] = sky_radiance(sky, d) * intensity;
    }
  }
  return build_env_map(width, height, std::move(texels)).value_or(EnvMap{});
}

Result<EnvImage> load_env_image(ByteView bytes) {
  if (bytes.empty()) return fail(std::string("empty image"));
  const ImageInfo info = QM_TRY(probe_image(bytes));
  if (info.width == 0 || info.height == 0) return fail(std::string("empty image"));
  if (std::uint64_t{info.width} * info.height > kMaxEnvPixels) {
    return fail(fmt::format("the environment image is too large ({} × {} pixels)", info.width, info.height));
  }
  const DecodedFloats decoded = QM_TRY(decode_float_image(bytes, {.max_side = kMaxEnvSide, .max_bytes = kMaxEnvBytes}));
  const FloatImage& image = decoded.image;
  const auto channel = [&](float c) {
    if (!decoded.linear) c = srgb_to_linear(c);
    return std::isfinite(c) && c > 0 ? c : 0.0f;
  };
  const std::uint32_t k = (image.width + kMaxEnvWidth - 1) / kMaxEnvWidth;
  EnvImage out;
  out.width = std::max(image.width / k, 1u);
  out.height = std::max(image.height / k, 1u);
  try {
    out.texels.resize(std::size_t{out.width} * out.height);
  } catch (const std::bad_alloc&) {
    return fail(std::string("out of memory"));
  }
  const float area = static_cast<float>(k * k);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      LinearRgb sum{};
      for (std::uint32_t by = 0; by < k; ++by) {
        const std::size_t sy = std::min<std::size_t>(std::size_t{y} * k + by, image.height - 1);
        for (std::uint32_t bx = 0; bx < k; ++bx) {
          const std::size_t sx = std::min<std::size_t>(std::size_t{x} * k + bx, image.width - 1);
          const float* p = &image.pixels[3 * (sy * image.width + sx)];
          sum += LinearRgb{channel(p[0]), channel(p[1]), channel(p[2])};
        }
      }
      out.texels[std::size_t{y} * out.width + x] = sum / area;
    }
  }
  return out;
}

LinearRgb env_radiance(const EnvMap& map, Vec3f d) {
  return map.empty() ? LinearRgb{} : radiance_at(map, dir_to_uv(d));
}

LinearRgb env_smooth(const EnvMap& map, Vec3f d) {
  if (map.empty()) return {};
  // A map of one row is read at its row's centre whatever the direction's height, and one of one column at its
  // column's centre whatever the longitude.
  const Vec2f uv = place_in(map, d);
  const float fx = uv.x * static_cast<float>(map.width) - 0.5f;
  const float fy = std::clamp(uv.y * static_cast<float>(map.height) - 0.5f, 0.0f, static_cast<float>(map.height - 1));
  const float x0f = std::floor(fx), y0f = std::floor(fy);
  const float tx = fx - x0f, ty = fy - y0f;
  // The columns read lie within a turn of the map's own, nearly always, where the wrap is one addition or none.
  const auto wrap = [&](long long x) {
    const long long w = map.width;
    if (x >= -w && x < 2 * w) return static_cast<std::size_t>(x < 0 ? x + w : x < w ? x : x - w);
    return static_cast<std::size_t>(((x % w) + w) % w);
  };
  const std::size_t x0 = wrap(static_cast<long long>(x0f)), x1 = wrap(static_cast<long long>(x0f) + 1);
  const std::size_t y0 = static_cast<std::size_t>(y0f), y1 = std::min<std::size_t>(y0 + 1, map.height - 1);
  const LinearRgb top = texel(map, x0, y0) * (1 - tx) + texel(map, x1, y0) * tx;
  const LinearRgb bottom = texel(map, x0, y1) * (1 - tx) + texel(map, x1, y1) * tx;
  return top * (1 - ty) + bottom * ty;
}

float env_pdf(const EnvMap& map, Vec3f d) { return map.empty() ? 0.0f : pdf_at(map, place_in(map, d), polar_sine(d)); }

EnvLight env_light(const EnvMap& map, Vec3f d) {
  if (map.empty()) return {};
  const Vec2f uv = place_in(map, d);
  return {radiance_at(map, uv), pdf_at(map, uv, polar_sine(d))};
}

namespace {

/// `env_sample`, and none where `above` is given and the direction lies wholly under the plane across it, which its
/// height tells before its longitude is drawn.
std::optional<EnvSample> draw(const EnvMap& map, float u1, float u2, const Vec3f* above) {
  if (map.empty() || map.rows.size() != map.height) return std::nullopt;
  // A sky of one colour is one texel, whose row and column are each a single cell: its numbers are the place drawn,
  // each cell's chance is 1, and the texel is the radiance.
  const bool one_texel = one_cell(map.marginal) && one_cell(map.rows[0]);
  const DistSample v = one_texel ? whole_cell(u1) : dist_sample(map.marginal, u1);
  const SinCos theta = sin_cos(v.x * kPiF);
  const float s = theta.sin, c = theta.cos;
  if (s <= kMinSinTheta) return std::nullopt;
  if (above && wholly_under(c, s, *above)) return std::nullopt;
  const DistSample u = one_texel ? whole_cell(u2) : dist_sample(map.rows[v.i], u2);
  const float pdf = u.pdf * v.pdf / (kTwoPiSquared * s);
  if (!(pdf > 0) || !std::isfinite(pdf)) return std::nullopt;
  const LinearRgb radiance = one_texel ? map.texels[0] : texel(map, u.i, v.i);
  return EnvSample{direction_at(u.x, c, s), radiance, pdf};
}

}  // namespace

std::optional<EnvSample> env_sample(const EnvMap& map, float u1, float u2) { return draw(map, u1, u2, nullptr); }

std::optional<EnvSample> env_sample_above(const EnvMap& map, float u1, float u2, const Vec3f& normal) {
  return draw(map, u1, u2, &normal);
}

}  // namespace qm
