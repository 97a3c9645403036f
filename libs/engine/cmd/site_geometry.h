#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/error.h"
#include "geo/roofs.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/owner.h"
#include "model/view/annotation.h"

// Geodata made into model geometry. Plan points are metres in the region's grid; `origin` is the grid point that is
// the model's origin, and model lengths are inches.
namespace qm {

struct Session;

/// A group definition of the building, as one solid for a single roof piece or a part group for each of several;
/// nothing of it is left when it fails. The caller places it.
EngineResult<DefinitionId> building_definition(Session& session, std::string_view name,
                                               const std::vector<geo::RoofPart>& pieces, Vec2 origin);

/// Paints the front of every face of `owner` with `material`, its texture lying by plan position in model inches.
EngineResult<> paint_with_site_photo(Session& session, Owner owner, MaterialId material);

/// A group definition of one rectangle from the origin, `width` by `depth` inches at height 0, facing up and painted
/// with `material` by plan position. The caller places it.
EngineResult<DefinitionId> flat_photo_definition(Session& session, std::string_view name, double width, double depth,
                                                 MaterialId material);

/// Drawing axes along the plot's main direction, from its outline's edges; none where they would be the default.
std::optional<DrawingAxes> plot_drawing_axes(std::span<const std::pair<Vec2, Vec2>> segments, Vec2 origin);

}  // namespace qm
