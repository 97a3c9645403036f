/*
 * Checks the geometry made from map data: buildings from roof pieces, the site photo laid on their
 * faces, and drawing axes turned to fit a plot. Plan coordinates are in metres and the model is in
 * inches, so expected heights are multiplied by `kInchesPerMeter`. The building and paint tests
 * work on the model of a `TestSession`, while the axes are computed from edges alone.
 */
#include "engine/cmd/site_geometry.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "engine/tests/fixtures/test_session.h"
#include "model/core/materials.h"
#include "model/core/validate.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr Vec2 kOrigin{1000, 2000};

geo::RoofPart box_piece(double x0, double y0, double x1, double y1, double height) {
  return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, geo::FlatRoof{height}};
}

// Sorted, so that the comparison does not depend on the order in which the table is walked.
std::vector<std::string> definition_names(const Model& model) {
  std::vector<std::string> names;
  for (const auto& [id, definition] : model.definitions) names.push_back(definition.name);
  std::ranges::sort(names);
  return names;
}

// One box gives a single group with six faces: four walls, top and bottom. Two boxes give a group
// of two instances, each with its own definition, so the model ends with four: the shed, the house
// and its two parts.
TEST(BuildingDefinition, OnePieceIsASolidAndSeveralArePartGroups) {
  TestSession s;
  const DefinitionId shed = building_definition(s, "Shed", {box_piece(1000, 2000, 1003, 2002, 2.5)}, kOrigin).value();
  const ComponentDefinition& solid = *s.model.definitions.get(shed);
  EXPECT_TRUE(solid.is_group);
  EXPECT_EQ(solid.entities.faces.size(), 6u);
  double top = 0;
  for (const auto& [id, vertex] : solid.entities.vertices) top = std::max(top, vertex.position.z);
  EXPECT_NEAR(top, 2.5 * kInchesPerMeter, 1e-9);

  const DefinitionId house =
      building_definition(s, "House", {box_piece(1010, 2000, 1020, 2008, 7), box_piece(1020, 2000, 1024, 2008, 3)},
                          kOrigin)
          .value();
  EXPECT_EQ(s.model.definitions.get(house)->entities.instances.size(), 2u);
  EXPECT_EQ(definition_names(s.model), (std::vector<std::string>{"House", "House, part 1", "House, part 2", "Shed"}));
  EXPECT_TRUE(validate_model(s.model));
}

TEST(BuildingDefinition, NothingIsLeftOfAFailure) {
  TestSession s;
  // Two points enclose no area, so this piece yields no face and fails just like an empty list.
  const geo::RoofPart sliver{{{0, 0}, {1, 0}}, geo::FlatRoof{3}};
  EXPECT_EQ(building_definition(s, "House", {sliver}, kOrigin).error().message(), "no faces");
  EXPECT_EQ(building_definition(s, "House", {}, kOrigin).error().message(), "no faces");
  // The second part cannot be imported: the first part's group goes with its building.
  const geo::RoofPart broken = box_piece(1000, 2000, 1000 + NAN, 2002, 3);
  EXPECT_FALSE(building_definition(s, "House", {box_piece(1000, 2000, 1003, 2002, 3), broken}, kOrigin));
  EXPECT_TRUE(s.model.definitions.empty());
}

TEST(SitePhotoPaint, TexturesLieByPlanPosition) {
  TestSession s;
  const DefinitionId shed = building_definition(s, "Shed", {box_piece(1000, 2000, 1003, 2002, 2.5)}, kOrigin).value();
  const MaterialId photo = add_material(s.model.materials, "Site photo", {}).value();
  ASSERT_TRUE(paint_with_site_photo(s, Owner{shed}, photo));
  for (const auto& [id, face] : s.model.definitions.get(shed)->entities.faces) {
    EXPECT_EQ(face.attrs.front_material, photo);
    if (std::abs(face.plane.normal.z) < 0.5) continue;  // A wall shows the photo as a streak.
    ASSERT_TRUE(face.attrs.uv && face.attrs.uv->front);
    const UvMap& map = *face.attrs.uv->front;
    // The height puts the probe in the plane of the face, roof or floor. Measured along `u` and
    // `v` from the map's origin, it must give back its own plan position, 50 and 40.
    const Vec3 probe{50, 40, face.plane.normal.z > 0 ? 2.5 * kInchesPerMeter : 0};
    const Vec3 d{probe.x - map.origin.x, probe.y - map.origin.y, probe.z - map.origin.z};
    EXPECT_NEAR(d.x * map.u.x + d.y * map.u.y + d.z * map.u.z, 50, 1e-6);
    EXPECT_NEAR(d.x * map.v.x + d.y * map.v.y + d.z * map.v.z, 40, 1e-6);
  }
}

TEST(PlotDrawingAxes, FollowThePlotModuloAQuarterTurn) {
  const auto square_at = [](double degrees, Vec2 corner) {
    const double a = degrees * std::numbers::pi / 180;
    const Vec2 u{std::cos(a) * 20, std::sin(a) * 20}, v{-u.y, u.x};
    const Vec2 p[4]{corner, corner + u, corner + u + v, corner + v};
    std::vector<std::pair<Vec2, Vec2>> edges;
    // The remainder closes the square: the last edge runs from corner 3 back to corner 0.
    for (int i = 0; i < 4; ++i) edges.emplace_back(p[i], p[(i + 1) % 4]);
    return edges;
  };
  const auto angle_of = [](const DrawingAxes& axes) { return std::atan2(axes.x.y, axes.x.x) * 180 / std::numbers::pi; };
  const auto thirty = plot_drawing_axes(square_at(30, {1010, 2010}), kOrigin);
  ASSERT_TRUE(thirty);
  EXPECT_NEAR(angle_of(*thirty), 30, 1e-9);
  EXPECT_NEAR(thirty->z.z, 1, 1e-12);
  // Axes a quarter turn apart fit a square equally well, so the smaller turn is taken: 60 - 90 =
  // -30.
  const auto sixty = plot_drawing_axes(square_at(60, {1010, 2010}), kOrigin);
  ASSERT_TRUE(sixty);
  EXPECT_NEAR(angle_of(*sixty), -30, 1e-9);
  // No axes are returned when there is nothing to turn: a plot already in line, no edges, or,
  // below, a single edge of about 0.71 m.
  EXPECT_EQ(plot_drawing_axes(square_at(0, kOrigin), kOrigin), std::nullopt);
  EXPECT_EQ(plot_drawing_axes({}, kOrigin), std::nullopt);
  const std::pair<Vec2, Vec2> short_edge{{1010, 2010}, {1010.5, 2010.5}};
  EXPECT_EQ(plot_drawing_axes({&short_edge, 1}, kOrigin), std::nullopt);
}

}  // namespace
}  // namespace qm
