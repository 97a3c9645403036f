#pragma once

#include <string_view>

#include "model/view/units.h"

namespace qm::ui {

struct UnitName {
  LengthUnit unit;
  std::string_view name;    ///< In a list of choices, and as commands take it.
  std::string_view symbol;  ///< After a number.
};

/// The length units, in the order in which they are offered.
inline constexpr UnitName kUnitNames[]{
    {LengthUnit::Millimeter, "mm", "mm"}, {LengthUnit::Centimeter, "cm", "cm"}, {LengthUnit::Meter, "m", "m"},
    {LengthUnit::Inch, "in", "\""},       {LengthUnit::Foot, "ft", "'"},
};

}  // namespace qm::ui
