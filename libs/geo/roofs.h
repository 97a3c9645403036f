#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "geo/buildings.h"
#include "geo/height_grid.h"
#include "geom/vec.h"

// Roofs fitted to the surface heights over a building's footprint, and the solid of an outline under its roof. Plan
// metres; heights from the building's ground.
namespace qm::geo {

struct FlatRoof {
  double height = 0;
  bool operator==(const FlatRoof&) const = default;
};

/// One ridge with two equal slopes: the height over P is `ridge_height` − |d(P)| · `slope`, with d(P) the signed
/// distance of P from the ridge line.
struct GableRoof {
  Vec2 ridge_dir;  ///< A unit vector along the ridge.
  Vec2 ridge_point;
  double ridge_height = 0;
  double slope = 0;  ///< Fall per metre from the ridge, positive.
  bool operator==(const GableRoof&) const = default;
};

using RoofShape = std::variant<FlatRoof, GableRoof>;

struct RoofFit {
  RoofShape shape;
  double error = 0;  ///< The sum of squared height residuals.
};

struct RoofPart {
  std::vector<Vec2> outline;
  RoofShape shape;
  bool operator==(const RoofPart&) const = default;
};

/// A surface height above the building's ground at a cell centre.
struct HeightSample {
  double x = 0;
  double y = 0;
  double z = 0;
};

/// The roof of the footprint, in one part or split in two where that fits far better; none where nothing raised
/// stands there.
std::optional<std::vector<RoofPart>> fit_roof(const BuildingFootprint& footprint, const HeightGrid& surface,
                                              double ground_height);

/// The better of a flat and a gable roof over `outline` for the samples.
std::optional<RoofFit> fit_part_roof(const std::vector<Vec2>& outline, const std::vector<HeightSample>& samples);

/// The polygons of the closed solid: the floor, a wall for each edge and the roof, counter-clockwise from outside.
std::vector<std::vector<Vec3>> roof_faces(const std::vector<Vec2>& outline, const RoofShape& shape);

/// The roof's height over a plan point.
double roof_height(const RoofShape& shape, Vec2 point);

/// The direction of the outline's longest run of edges, folded into the first quadrant.
Vec2 dominant_axis(const std::vector<Vec2>& outline);

}  // namespace qm::geo
