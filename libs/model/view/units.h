/*
 * Names the units in which lengths are shown and typed, with the factors between them and the
 * stored inches; a new unit needs an entry in the enum, a row in the word table and a factor.
 */
#pragma once

#include <cstdint>

#include "base/words.h"

namespace qm {

enum class LengthUnit : std::uint8_t { Inch, Foot, Millimeter, Centimeter, Meter };

template <>
struct Words<LengthUnit> {
  using enum LengthUnit;
  static constexpr Word<LengthUnit> table[]{
      {Inch, "Inch"}, {Foot, "Foot"}, {Millimeter, "Millimeter"}, {Centimeter, "Centimeter"}, {Meter, "Meter"}};
};

inline constexpr double kInchesPerFoot = 12;
// Multiply to get inches, divide to get back: 2 m are 2 * 39.37 = 78.74 inches.
inline constexpr double kInchesPerMillimeter = 0.03937007874015748;
inline constexpr double kInchesPerCentimeter = 0.39370078740157477;
inline constexpr double kInchesPerMeter = 39.37007874015748;
// Areas and volumes take the length factor squared and cubed: 39.37 * 39.37 is about 1550.
inline constexpr double kSquareInchesPerSquareMeter = 1550.0031000062002;
inline constexpr double kCubicInchesPerCubicMeter = 61023.74409473229;
inline constexpr std::uint8_t kMaxPrecision = 6;

/// How lengths are shown and typed. They are always stored in inches. Formatting is in length_format.h.
struct Units {
  LengthUnit length = LengthUnit::Meter;
  std::uint8_t precision = 3;  ///< Decimals.
  bool operator==(const Units&) const = default;
};

}  // namespace qm
