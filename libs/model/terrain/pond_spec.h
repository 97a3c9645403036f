#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "geom/vec.h"
#include "model/core/garden_info.h"
#include "model/core/model_error.h"

// What a pond or a pool is to be, as the pond command fills it in, and the cross-section of its bank. Inches, in the
// terrain's frame.

namespace qm {

struct PondShelf {
  double depth = 0;  ///< Below the rim.
  double width = 0;
  bool operator==(const PondShelf&) const = default;
};

struct PondSpec {
  PondKind kind = PondKind::Natural;
  std::vector<Vec2> outline;
  double depth = 31.496062992125985;     ///< Of the basin below the rim.
  double bank_slope = 3;                 ///< Natural: horizontal run of the bank per unit of depth.
  std::optional<PondShelf> shelf;        ///< Natural: a planting shelf.
  double freeboard = 1.968503937007874;  ///< From the rim down to the water.
  double batter = 2;                     ///< Of the grading back to the ground.
  double wall = 5.905511811023622;       ///< Formal: the wall's thickness.
  double coping = 11.811023622047244;    ///< Formal: the coping's width.
  Vec2 floor_slope{};                    ///< Formal: rise per unit run of the floor.
  bool operator==(const PondSpec&) const = default;
};

/// Accepts the spec's numbers or gives the first thing wrong with them.
ModelResult<> check_pond_spec(const PondSpec& spec);

/// The bank as (inset from the outline, depth below the rim) pairs, the depth never falling along it.
std::vector<std::pair<double, double>> pond_profile(const PondSpec& spec);

/// How far in from the outline the bank reaches at a depth.
double pond_inset_at(const PondSpec& spec, double depth);

}  // namespace qm
