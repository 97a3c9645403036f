#pragma once

#include <array>
#include <cstdint>

#include "base/words.h"
#include "geom/vec.h"

namespace qm {

/// One of the three axes. Users know them by their colours.
enum class Axis : std::uint8_t { X, Y, Z };

template <>
struct Words<Axis> {
  static constexpr Word<Axis> table[]{{Axis::X, "red"}, {Axis::Y, "green"}, {Axis::Z, "blue"}};
};

inline constexpr std::array kAxes{Axis::X, Axis::Y, Axis::Z};

/// The world's unit vector along `axis`.
constexpr Vec3 axis_vector(Axis axis) { return axis == Axis::X ? kUnitX : axis == Axis::Y ? kUnitY : kUnitZ; }

}  // namespace qm
