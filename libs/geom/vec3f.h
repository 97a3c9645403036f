#pragma once

#include <cmath>

#include "geom/vec.h"

namespace qm {

inline constexpr float kPiF = static_cast<float>(kPi);

/// A texture coordinate or other pair in single precision.
struct Vec2f {
  float x = 0, y = 0;

  bool operator==(const Vec2f&) const = default;
};

/// A point or direction in single precision, as meshes store them and shading works with them.
struct Vec3f {
  float x = 0, y = 0, z = 0;

  bool operator==(const Vec3f&) const = default;

  friend constexpr Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend constexpr Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend constexpr Vec3f operator-(Vec3f v) { return {-v.x, -v.y, -v.z}; }
  friend constexpr Vec3f operator*(Vec3f v, float s) { return {v.x * s, v.y * s, v.z * s}; }
  friend constexpr float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  friend constexpr Vec3f cross(Vec3f a, Vec3f b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  /// `v` at unit length, or `fallback` when it has no direction.
  friend Vec3f normalized_or(Vec3f v, Vec3f fallback) {
    const float length = std::sqrt(dot(v, v));
    return length > 1e-20f && std::isfinite(length) ? Vec3f{v.x / length, v.y / length, v.z / length} : fallback;
  }
};

inline constexpr Vec3f kZenith{0, 0, 1};

constexpr Vec3f to_vec3f(const Vec3& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
constexpr Vec3 to_vec3(Vec3f v) { return {v.x, v.y, v.z}; }

}  // namespace qm
