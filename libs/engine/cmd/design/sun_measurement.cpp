#include "engine/cmd/design/sun_measurement.h"

namespace qm::design {

std::optional<SunMeasurement> measure_garden_sun(const Model&, std::span<const Vec2>, std::span<const MonthDay>, double,
                                                 double) {
  // The hours of sun come from the garden's sun-hours measurement, which this build does not have yet.
  return std::nullopt;
}

}  // namespace qm::design
