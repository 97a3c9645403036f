#pragma once

#include <string>
#include <string_view>

#include "geom/vec.h"
#include "model/view/units.h"

namespace qm {

/// The length of one `unit`.
double inches_per_unit(LengthUnit unit);

/// What follows a number of `unit`, such as `mm` or `"`.
std::string_view unit_suffix(LengthUnit unit);

/// A length as the user sees it, such as `0.323m` or `2' 6.0"`; empty when it is not finite.
std::string format_length_with_units(const Units& units, double inches);

/// Likewise an area, such as `1.00m²`.
std::string format_area_with_units(const Units& units, double square_inches);

/// `(x, y, z)`, each as a length.
std::string format_point_with_units(const Vec3& point, const Units& units);

}  // namespace qm
