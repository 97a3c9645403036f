#pragma once

#include <optional>
#include <string>
#include <vector>

#include "color/color.h"
#include "geom/mat.h"
#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "model/core/garden_info.h"
#include "model/core/model.h"

// Garden zones: groups that mark what a part of the garden is for, drawn as a see-through surface in the kind's
// colour. A zone's measures are kept in its definition's own coordinates and scaled by its placement.
namespace qm {

/// The opaque colour of the kind: #8cc85a for lawn, #d9a46a for terrace…
Rgba8 zone_kind_colour(ZoneKind kind);

/// The garden area that a zone of the kind usually becomes; none for play, utility, wild and other.
std::optional<AreaType> usual_area_type(ZoneKind kind);

/// The zone information of a definition, or null when it is no zone.
const ZoneInfo* zone_info(const ComponentDefinition* definition);

/// Square metres of a zone placed by `transform`: its plan area scaled as the transform scales areas in plan.
double zone_area_m2(double plan_area, const Mat4& transform);

/// A zone placed at the root, in world coordinates.
struct ZoneEntry {
  std::string name;
  std::vector<Vec2> outline;  ///< World plan inches; the first point is not repeated.
  double area_m2 = 0;
  ZoneKind kind = ZoneKind::Other;
  bool operator==(const ZoneEntry&) const = default;
};

/// The zone that `instance` places, or none when its definition is missing or no zone.
std::optional<ZoneEntry> zone_entry(const Model& model, const ComponentInstance& instance);

}  // namespace qm
