#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "geom/mat.h"
#include "model/core/entities.h"
#include "model/core/garden_info.h"
#include "model/core/model.h"

// The bill of quantities of a garden: the measures of every garden object placed in the model, in metric units.
namespace qm {

/// One line of the quantities list.
struct QuantityRow {
  std::string category;
  std::string item;
  std::string measure;
  double quantity = 0;
  std::string unit;  ///< "m3", "m2", "m", "l" or "pcs".
  bool operator==(const QuantityRow&) const = default;
};

/// Sums over the garden objects of a model, in inches and their squares and cubes.
struct GardenTotals {
  struct Area {
    double count = 0, plan_area = 0, surface_area = 0, volume = 0;
  };
  struct Pond {
    double count = 0, water_volume = 0, water_area = 0, liner_area = 0, coping_length = 0;
  };
  std::map<AreaType, Area> areas;
  std::map<Edging, double> edging_lengths;
  double cut = 0, fill = 0;
  bool has_gradings = false;
  double walls = 0, wall_length = 0, wall_face_area = 0, wall_height = 0;
  double flights = 0, steps = 0, steps_length = 0;
  double ramps = 0, ramp_length = 0, ramp_plan_area = 0;
  std::map<PondKind, Pond> ponds;
};

/// How a transform scales areas in plan: the area of the image of the unit square, |Xx·Yy − Xy·Yx|; 0 when not finite.
double plan_area_factor(const Mat4& transform);

/// Adds the measures of the garden objects placed in `entities` (and below) to `totals`, each scaled by its
/// placement; `transform` carries `entities` into the model and `depth` is its nesting depth (0 for the root).
void accumulate_garden_totals(const Model& model, const Entities& entities, const Mat4& transform, int depth,
                              GardenTotals& totals);

/// The rows of the whole model's quantities list, in their fixed order.
std::vector<QuantityRow> quantities_report(const Model& model);

/// How the quantities list writes a quantity: a whole number of pieces, or three decimals.
std::string quantity_text(double quantity, std::string_view unit);

/// The quantities list as CSV text, with its header line.
std::string quantities_csv(const std::vector<QuantityRow>& rows);

}  // namespace qm
