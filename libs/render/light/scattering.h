#pragma once

#include <memory>

#include "geom/vec.h"
#include "render/light/air.h"
#include "render/light/spectrum.h"
#include "render/lookup_table.h"

namespace qm {

/// The light that the air sends towards the observer: single scattering by integration, and all higher orders from a
/// table in the manner of Hillaire (2020). The last few tables are kept, so that moving the sun does not rebuild one.
class SkyScattering {
 public:
  SkyScattering(float turbidity, double ground_luminance);

  const Air& air() const { return air_; }

  /// The sky's radiance along the unit direction `view`, as a share of the sun's light.
  Spectrum radiance(const Vec3& view, const Vec3& to_sun) const;

 private:
  Spectrum multiple_scattering_at(const Vec3& point, const Vec3& to_sun) const;

  Air air_;
  std::shared_ptr<const LookupTable<Spectrum>> multiple_scattering_;
};

}  // namespace qm
