#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

// The sine and cosine of a sample's angles, the angles of the directions it looks up and the sRGB decoding of its
// texels, built into the code that calls them.
// Each is worked out in double precision by the four operations alone, from constants and a table made as the program
// is compiled, so that it gives the same bits on every x86-64 processor and with every version of the maths library,
// and so does a picture from each copy of a sample's work. The copy of a sample's work built for the x86-64-v3 level
// fuses their multiply-adds, each rounded once where the two operations round twice: its values may differ in their
// last bits, within the same bounds.
namespace qm {

/// The sine and cosine of one angle.
struct SinCos {
  float sin = 0;
  float cos = 0;
};

/// The sine and cosine of `radians`, within 0.53 ulps of the true values wherever |radians| is at most 8π, which
/// holds every angle that a sample draws; a NaN gives NaNs.
inline SinCos sin_cos(float radians) {
  // Taken back by a whole number of quarter turns to r within π/4 of 0, where the two series below need no more terms:
  // their first term left out is under 2e-9 of the value.
  const double x = radians;
  const auto quarters = static_cast<std::int32_t>(std::lrint(x * 0.63661977236758134308));  // 2 / π
  const double r = x - static_cast<double>(quarters) * 1.57079632679489661923;
  const double r2 = r * r, r4 = r2 * r2;
  // The terms in pairs, whose products are worked out side by side rather than one after another.
  const double s = r + r * r2 * ((-1.0 / 6 + r2 * (1.0 / 120)) + r4 * (-1.0 / 5040 + r2 * (1.0 / 362880)));
  const double c =
      1 + r2 * ((-1.0 / 2 + r2 * (1.0 / 24)) + r4 * ((-1.0 / 720 + r2 * (1.0 / 40320)) + r4 * (-1.0 / 3628800)));
  // sin(q π/2 + r) = sin r cos(q π/2) + cos r sin(q π/2), and the like for the cosine, where the quarter turns' sine
  // and cosine are 0 and ±1, so that each sum is exactly one of the series' values or its negative. The quarter is
  // as likely odd as even, and a branch on it would be mispredicted half of the time.
  static constexpr double quarter_sin[4] = {0, 1, 0, -1}, quarter_cos[4] = {1, 0, -1, 0};
  const int q = quarters & 3;
  return {static_cast<float>(s * quarter_cos[q] + c * quarter_sin[q]),
          static_cast<float>(c * quarter_cos[q] - s * quarter_sin[q])};
}

namespace sample_math_detail {

/// The fifth root of `x` > 0, by Newton's steps from above, which fall to it without overshooting.
constexpr double fifth_root(double x) {
  double y = x > 1 ? x : 1;
  for (int step = 0; step < 200; ++step) y = (4 * y + x / (y * y * y * y)) / 5;
  return y;
}

/// The powers that `srgb_decode` scales by: for each binade 2^k, k from -4 to 0, of e + 0.055 and the middle c of each
/// sixteenth of its mantissa's span, (2^k c / 1.055)^2.4 as the fifth root of its twelfth power.
struct SrgbPowers {
  double power[5][16] = {};
  double middle[16] = {};
  double inverse[16] = {};
};

constexpr SrgbPowers srgb_powers() {
  SrgbPowers t;
  for (int i = 0; i < 16; ++i) {
    t.middle[i] = 1 + (i + 0.5) / 16;
    t.inverse[i] = 1 / t.middle[i];
    for (int k = -4; k <= 0; ++k) {
      const double v = t.middle[i] / static_cast<double>(1 << -k) / 1.055;
      double twelfth = 1;
      for (int n = 0; n < 12; ++n) twelfth *= v;
      t.power[k + 4][i] = fifth_root(twelfth);
    }
  }
  return t;
}

inline constexpr SrgbPowers kSrgbPowers = srgb_powers();

}  // namespace sample_math_detail

/// The linear value of an sRGB-encoded channel, `encoded` from 0 to 1, by the sRGB formula: within 0.51 ulps of the
/// true value, where the library's power of the formula's steps rounded in float is up to 6.2 ulps off. Above 1 it
/// gives 1; a NaN gives a NaN.
inline float srgb_decode(float encoded) {
  if (!(encoded > 0.04045F)) return static_cast<float>(encoded / 12.92);
  // e + 0.055 is 2^k (c + d), c the middle of the sixteenth of the binade's mantissa that holds it and |d| < 1/32, so
  // ((e + 0.055) / 1.055)^2.4 is the table's power for k and c times (1 + z)^2.4, z = d / c, by the binomial series:
  // the first term left out is under 4e-10 of the value.
  const double base = static_cast<double>(std::min(encoded, 1.0F)) + 0.055;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(base);
  const auto binade = static_cast<int>(bits >> 52) - 1023 + 4, sixteenth = static_cast<int>(bits >> 48 & 15);
  const double mantissa = std::bit_cast<double>((bits & 0x000F'FFFF'FFFF'FFFF) | std::bit_cast<std::uint64_t>(1.0));
  const auto& t = sample_math_detail::kSrgbPowers;
  const double z = (mantissa - t.middle[sixteenth]) * t.inverse[sixteenth];
  const double series =
      1 + z * (2.4 + z * (2.4 * 1.4 / 2 + z * (2.4 * 1.4 * 0.4 / 6 + z * (2.4 * 1.4 * 0.4 * -0.6 / 24))));
  return static_cast<float>(t.power[binade][sixteenth] * series);
}

namespace sample_math_detail {

/// The arc tangent of `x` by Euler's series, Σ 4ⁿ n!² / (2n + 1)! · x²ⁿ⁺¹ / (1 + x²)ⁿ⁺¹, each term at most half of the
/// one before for |x| <= 1.
constexpr double euler_arc_tangent(double x) {
  const double w = x * x / (1 + x * x);
  double term = x / (1 + x * x), sum = 0;
  for (int n = 0; n < 80; ++n) {
    sum += term;
    term *= w * (2 * n + 2) / (2 * n + 3);
  }
  return sum;
}

/// The angles of the directions (32 - k, k), k from 0 to 32, from the positive x axis.
struct DirectionAngles {
  double of[33] = {};
};

constexpr DirectionAngles direction_angles() {
  DirectionAngles t;
  for (int k = 0; k <= 32; ++k) {
    const double a = 32 - k, b = k;
    t.of[k] = k <= 16 ? euler_arc_tangent(b / a) : std::numbers::pi / 2 - euler_arc_tangent(a / b);
  }
  return t;
}

inline constexpr DirectionAngles kDirectionAngles = direction_angles();

/// The angle of the point (x, y), y >= 0, from the positive x axis, 0 to π: 0 or π by the sign of x where both are 0,
/// as the library's arc tangent of two numbers gives it, and a NaN where either is a NaN or infinite.
inline double angle_above(double y, double x) {
  // The angle is worked out for (|x|, y) and taken from π where x is negative. Its pseudo-angle y / (|x| + y), 0 along
  // x and 1 along y, rises with it at least half as fast, so the nearest of the 33 directions (32 - k, k) by that
  // measure lies within 1/32 of a radian of it, at the table's angle. The angle from that direction to the point's is
  // the arc tangent of t, the ratio of the cross and dot products of the two, |t| <= 1/32, by its series: the first
  // term left out is under 1e-13 of the value. No step hangs on a comparison that a random direction would often miss.
  const double across = std::fabs(x);
  const double pseudo = y / (across + y);
  if (!(pseudo <= 1)) {
    return across == 0 && y == 0 ? (std::signbit(x) ? std::numbers::pi : 0.0)
                                 : std::numeric_limits<double>::quiet_NaN();
  }
  const int k = static_cast<int>(pseudo * 32 + 0.5);
  const double a = 32 - k, b = k;
  const double t = (y * a - across * b) / (across * a + y * b), t2 = t * t;
  const double within = kDirectionAngles.of[k] + (t + t * t2 * (-1.0 / 3 + t2 * (1.0 / 5 - t2 * (1.0 / 7))));
  static constexpr double offset[2] = {0, std::numbers::pi}, sign[2] = {1, -1};
  const int left = static_cast<int>(std::signbit(x));
  return offset[left] + sign[left] * within;
}

}  // namespace sample_math_detail

/// The angle of the point (`x`, `y`) from the positive x axis, from -π to π, as `std::atan2` gives it: within 0.501
/// ulps of the true value wherever both are finite, the angles of ±0 by their signs as it gives them, and a NaN where
/// either is a NaN or infinite.
inline float arc_tangent(float y, float x) {
  return static_cast<float>(std::copysign(sample_math_detail::angle_above(std::fabs(double{y}), x), double{y}));
}

/// The arc cosine of `c`, from 0 to π: within 0.501 ulps of the true value over [-1, 1], and a NaN beyond it.
inline float arc_cosine(float c) {
  // The angle of the point (c, sin), the sine the root of (1 - c)(1 + c) in double: near ±1, where 1 - c² in float
  // would lose the sine's digits, both factors are exact, and elsewhere each step is rounded to a part in 2^53.
  const double z = c;
  return static_cast<float>(sample_math_detail::angle_above(std::sqrt((1 - z) * (1 + z)), z));
}

}  // namespace qm
