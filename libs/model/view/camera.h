#pragma once

#include <cstdint>

#include "base/words.h"
#include "geom/vec.h"

namespace qm {

enum class Projection : std::uint8_t { Perspective, Parallel, TwoPoint };

template <>
struct Words<Projection> {
  using enum Projection;
  static constexpr Word<Projection> table[]{
      {Perspective, "Perspective"}, {Parallel, "Parallel"}, {TwoPoint, "TwoPoint"}};
};

inline constexpr double kMinFovDeg = 1;
inline constexpr double kMaxFovDeg = 120;

/// A view of the model, in inches.
struct Camera {
  Vec3 eye{-400, -600, 350};
  Vec3 target{0, 0, 0};
  Vec3 up{0, 0, 1};
  Projection projection = Projection::Perspective;
  double fov_deg = 35;        ///< Vertical.
  double ortho_height = 400;  ///< The height of a parallel view.
  bool operator==(const Camera&) const = default;
};

/// True when the camera gives a view in every projection.
bool camera_is_valid(const Camera& camera);

}  // namespace qm
