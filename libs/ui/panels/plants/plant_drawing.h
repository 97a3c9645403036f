#pragma once

#include "model/garden/plant_library.h"
#include "ui/kit/painter.h"

namespace qm::ui {

/// A small elevation of a species at maturity, as it looks in `season_month` (1 to 12), on a light ground across
/// `square`.
void paint_plant_elevation(const kit::Painter& painter, const kit::Rect& square, const PlantRecord& species,
                           int season_month);

}  // namespace qm::ui
