/*
 * Checks the plan paths, wall bands, slabs, edgings and word parsing that garden hardscape is
 * built from. The paths come first, since walls take their stations and mitres from them; the
 * solids are then judged by a volume worked out by hand from plan length, width and height. Solid
 * meshes go through one helper that asks for a closed surface, a number of separate parts and that
 * volume. Point, triangle and face counts pin down how economically a shape is meshed, and error
 * texts pin down where input is refused.
 */
#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include "model/garden/garden_words.h"
#include "model/garden/hardscape/edging.h"
#include "model/garden/hardscape/slab.h"
#include "model/plan/plan_path.h"
#include "model/terrain/draped_area.h"
#include "model/terrain/solid_band.h"
#include "model/terrain/terrain_generators.h"
#include "model/tests/fixtures/admesh_check.h"

namespace qm {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;

PlanPath path_of(std::vector<Vec2> points) { return plan_polyline(points).value(); }

// Coordinates are compared within 1e-12, which lets through rounding from normalising and
// interpolating but no real displacement.
void expect_vec(Vec2 actual, Vec2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

// The volume is measured twice, by the model's own sum and by the verdict, which is held to a
// looser bound. Scaling by the larger of 1 and the volume makes both bounds relative for big
// solids and absolute for small ones: a volume of 40000 may be off by 4e-5 in the first and by 4
// in the second.
void expect_closed_solid(const TerrainMesh& mesh, double volume, int parts = 1) {
  const SolidVerdict verdict = admesh_verdict(mesh);
  EXPECT_TRUE(verdict.closed) << verdict.report;
  EXPECT_EQ(verdict.parts, parts) << verdict.report;
  EXPECT_NEAR(enclosed_volume(mesh), volume, 1e-9 * std::max(1.0, volume));
  EXPECT_NEAR(verdict.volume, volume, 1e-4 * std::max(1.0, volume));
}

// Counts the entries of the edge attributes that are marked soft; in the meshes below these are
// the diagonals that split flat quads.
std::size_t soft_sides(const TerrainMesh& mesh) {
  return std::ranges::count_if(mesh.edge_attrs, [](const auto& entry) { return entry.second.soft; });
}

TEST(PlanPath, CleansMeasuresAndPlacesPoints) {
  // The second point lies 0.0005 from the first and is dropped, so the stations, which are
  // distances along the cleaned path, are 0 and 10.
  const PlanPath path = path_of({{0, 0}, {0, 0.0005}, {10, 0}});
  EXPECT_THAT(path.points, ElementsAre(Vec2{0, 0}, Vec2{10, 0}));
  EXPECT_THAT(path.stations, ElementsAre(0, 10));
  EXPECT_EQ(plan_polyline(std::vector<Vec2>{{0, 0}, {0, 0.0005}}).error().message(),
            "degenerate geometry: the path needs two distinct points");
  // All these points coincide, yet the limit is what gets reported, so the count is checked before
  // near points are dropped.
  EXPECT_EQ(plan_polyline(std::vector<Vec2>(10'001)).error().message(), "limit exceeded: polyline points");
  EXPECT_EQ(plan_polyline(std::vector<Vec2>{{0, 0}, {2e9, 0}}).error().message(), "value out of range");

  const PlanPath turn = path_of({{0, 0}, {10, 0}, {10, 10}});
  // Stations beyond either end are held to that end: -5 gives the start and 99 the end of a path
  // 20 long. Station 15 is 5 along the second leg.
  expect_vec(path_point_at(turn, -5), {0, 0});
  expect_vec(path_point_at(turn, 10), {10, 0});
  expect_vec(path_point_at(turn, 15), {10, 5});
  expect_vec(path_point_at(turn, 99), {10, 10});
}

TEST(PlanPath, MitresKeepTheWidthAtCorners) {
  const PlanPath turn = path_of({{0, 0}, {10, 0}, {10, 10}});
  // Within a leg the mitre is the unit normal to its left, and at an open end it is that of the
  // only leg there.
  expect_vec(path_miter_at(turn, 3), {0, 1});
  expect_vec(path_miter_at(turn, 0), {0, 1});
  // At a right-angled corner the mitre is longer than 1, but its part along either leg's normal,
  // (0, 1) or (-1, 0), is exactly 1. That keeps a band equally wide on both legs.
  expect_vec(path_miter_at(turn, 10), {-1, 1});
  expect_vec(path_miter_at(turn, 20), {-1, 0});
  const double a = 170 * std::numbers::pi / 180;
  const PlanPath sharp = path_of({{0, 0}, {10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}});
  // For a turn of 170 degrees the full mitre would be 1 / cos(85°), about 11.5 long, so the length
  // is capped at 4 to stop a spike.
  EXPECT_NEAR(length(path_miter_at(sharp, 10)), 4, 1e-12);
  const PlanPath square = path_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  // The path ends where it began, so both end stations count as one corner between the last leg
  // and the first, and a band round it closes without a gap.
  expect_vec(path_miter_at(square, 0), {1, 1});
  expect_vec(path_miter_at(square, 40), {1, 1});
}

TEST(PlanPath, StationsKeepCornersAndSpacing) {
  const PlanPath path = path_of({{0, 0}, {4, 0}, {4, 3}, {7, 3}});
  // A spacing of 0 adds nothing: only the two ends and the corners at 4 and 7 remain.
  EXPECT_THAT(path_stations(path, 0, 10, {}, 0).value(), ElementsAre(0, 4, 7, 10));
  // The extra station 4.0005 is too near the corner at 4 to stand beside it. Each span is then cut
  // into equal pieces no longer than 2, so the spans of 3 become two pieces of 1.5 each.
  EXPECT_THAT(path_stations(path, 0, 10, std::vector{4.0005}, 2).value(),
              Pointwise(DoubleNear(1e-12), std::vector{0.0, 2.0, 4.0, 5.5, 7.0, 8.5, 10.0}));
  const PlanPath long_line = path_of({{0, 0}, {100, 0}});
  // A spacing of 0.002 would ask for 50'000 pieces, but one span is cut into 10'000 at most, which
  // gives 10'001 stations.
  EXPECT_THAT(path_stations(long_line, 0, 100, {}, 0.002).value(), testing::SizeIs(10'001));
  // A spacing as small as 0.001 is treated as no spacing at all, so just the ends are left.
  EXPECT_THAT(path_stations(long_line, 0, 100, {}, 0.001).value(), ElementsAre(0, 100));
  const PlanPath very_long = path_of({{0, 0},
                                      {100, 0},
                                      {200, 0},
                                      {300, 0},
                                      {400, 0},
                                      {500, 0},
                                      {600, 0},
                                      {700, 0},
                                      {800, 0},
                                      {900, 0},
                                      {1000, 0},
                                      {1100, 0}});
  // The cap for one span does not bound the whole: eleven legs of 10'000 pieces would come to some
  // 110'000 stations, and that total is refused.
  EXPECT_EQ(path_stations(very_long, 0, 1100, {}, 0.002).error().message(), "limit exceeded: path stations");
}

TEST(SolidBand, AStraightWallIsABox) {
  const PlanPath path = path_of({{0, 0}, {100, 0}});
  // A section holds its station, the bottom height, and the top height just before and just after
  // that station. The last two differ where the top steps.
  const std::vector<WallSection> sections{{0, 0, 40, 40}, {100, 0, 40, 40}};
  const TerrainMesh wall = wall_from_sections(path, sections, false, {}, 5).value();
  // The box has its 8 corners and two triangles on each of 6 sides; the 6 soft edges are the
  // diagonals of those sides. The 5 passed for the width is half of it, hence the 10 in the
  // volume.
  EXPECT_EQ(wall.points.size(), 8);
  EXPECT_EQ(wall.triangles.size(), 12);
  EXPECT_EQ(soft_sides(wall), 6);
  expect_closed_solid(wall, 100 * 10 * 40);
}

TEST(SolidBand, RisersCornersAndLoops) {
  const PlanPath line = path_of({{0, 0}, {100, 0}});
  const std::vector<WallSection> stepped{{0, 0, 10, 10}, {50, 0, 10, 18}, {100, 0, 18, 18}};
  const TerrainMesh steps = wall_from_sections(line, stepped, false, {}, 5).value();
  // The end sections have 4 points each. The middle one has 6, because its top steps from 10 to 18
  // and needs a pair of points at both heights.
  EXPECT_EQ(steps.points.size(), 14);
  expect_closed_solid(steps, 10 * (50 * 10 + 50 * 18));
  const std::vector<WallSection> slight{{0, 0, 10, 10}, {50, 0, 10, 10.0005}, {100, 0, 10, 10}};
  // A step of 0.0005 is too small for a riser, so all three sections keep 4 points.
  EXPECT_EQ(wall_from_sections(line, slight, false, {}, 5).value().points.size(), 12);
  // The middle section has its top below its bottom and counts as having no height. Each half then
  // tapers from 10 to 0 over a length of 50, which is 250 in side view and 2500 at a width of 10.
  const std::vector<WallSection> sunk{{0, 0, 10, 10}, {50, 5, -3, -3}, {100, 0, 10, 10}};
  // Pinched to nothing at its middle, the wall is two solids that meet along a line.
  expect_closed_solid(wall_from_sections(line, sunk, false, {}, 5).value(), 5000, 2);

  // Round a square of side 100 the middle of the band runs 400 long.
  const PlanPath square = path_of({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  std::vector<WallSection> ring;
  // The last section is at 395. None is given at 400, since the closed flag joins the last section
  // to the first.
  for (double s = 0; s < 400; s += 5) ring.push_back({s, 0, 20, 20});
  const TerrainMesh loop = wall_from_sections(square, ring, true, {}, 2).value();
  expect_closed_solid(loop, 400 * 4 * 20);

  // Half a width of 0.0005 makes a width of 0.001, which still counts as nothing; the next call
  // shows that 0.00051 is enough.
  EXPECT_EQ(wall_from_sections(line, stepped, false, {}, 0.0005).error().message(),
            "degenerate geometry: the width must be positive");
  EXPECT_TRUE(wall_from_sections(line, stepped, false, {}, 0.00051));
  EXPECT_EQ(wall_from_sections(line, std::vector<WallSection>{{0, 0, 1, 1}}, false, {}, 1).error().message(),
            "degenerate geometry: a solid needs two sections");
  EXPECT_EQ(
      wall_from_sections(line, std::vector<WallSection>{{0, 0, 1, 1}, {1, NAN, 1, 1}}, false, {}, 1).error().message(),
      "non-finite number");
}

TEST(Slab, GivesASurfaceItsThickness) {
  TerrainMesh flat = terrain_mesh_from_points(std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}},
                                              std::vector<TriangleIndices>{{0, 1, 2}})
                         .value();
  const TerrainMesh slab = slab_from_surface(flat, 4).value();
  // One triangle of area 50 becomes a top, an underside and three sides of two triangles each: 8
  // triangles on 6 points, with a soft diagonal in every side.
  EXPECT_EQ(slab.points.size(), 6);
  EXPECT_EQ(slab.triangles.size(), 8);
  EXPECT_EQ(soft_sides(slab), 3);
  expect_closed_solid(slab, 50 * 4);
  // A thickness of 0.001 is too little to make a solid, and the surface comes back with its
  // triangles as they were.
  EXPECT_EQ(slab_from_surface(flat, 0.001).value().triangles, flat.triangles);

  TerrainMesh sloping = terrain_from_grid(100, 60, 10).value();
  for (Vec3& p : sloping.points) p.z = p.x / 5 + p.y * p.y / 100;
  const TerrainMesh area =
      area_on_terrain(sloping, std::vector<Vec2>{{5, 5}, {95, 5}, {95, 55}, {5, 55}}, {}, 0, {}).value();
  // The thickness is measured straight down and not square to the slope, so the volume is the plan
  // area times 3 however the ground bends.
  expect_closed_solid(slab_from_surface(area, 3).value(), 90 * 50 * 3);
}

TEST(Slab, IsOneFaceForEachStraightSideOfIt) {
  // However the ground bends under it, each straight stretch of the border, outside and round the hole, is an upright
  // face of its own; the top and the underside keep a face for each of the surface's.
  TerrainMesh ground = terrain_from_grid(100, 60, 10).value();
  for (Vec3& p : ground.points) p.z = p.x / 5 + p.y * p.y / 100;
  const std::vector<PlanRing> holes{{{40, 20}, {40, 40}, {60, 40}, {60, 20}}};
  const TerrainMesh area =
      area_on_terrain(ground, std::vector<Vec2>{{5, 5}, {95, 5}, {95, 55}, {5, 55}}, holes, 0, {}).value();
  const TerrainMesh slab = slab_from_surface(area, 3).value();
  // The outline and the hole have four straight sides each, which gives the two fours.
  EXPECT_EQ(terrain_geometry(slab).faces.size(), 2 * terrain_geometry(area).faces.size() + 4 + 4);
  expect_closed_solid(slab, (90 * 50 - 20 * 20) * 3);
}

TEST(Slab, OutlinesAreMeasuredAlongTheGround) {
  TerrainMesh ground = terrain_from_grid(1000, 1000, 100).value();
  const std::vector<Vec2> square{{100, 100}, {500, 100}, {500, 500}, {100, 500}};
  // On level ground the draped length is the plan length, four sides of 400.
  EXPECT_NEAR(draped_outline_length(TerrainIndex(ground), square, 9.84251968503937), 1600, 1e-9);
  for (Vec3& p : ground.points) p.z = p.x * 0.75;
  // A slope of 0.75 along x stretches the two sides that run that way by 1.25, from 400 to 500.
  // The two along y stay level and keep their 400.
  EXPECT_NEAR(draped_outline_length(TerrainIndex(ground), square, 9.84251968503937), 400 * 2 + 500 * 2, 1e-9);
  EXPECT_EQ(draped_outline_length(TerrainIndex(ground), std::vector<Vec2>{{1, 1}}, 10), 0);
}

TEST(Edging, RunsRoundTheOutlineIntoTheGround) {
  const TerrainMesh ground = terrain_from_grid(1000, 1000, 100).value();
  const TerrainIndex index(ground);
  const std::vector<Vec2> square{{100, 100}, {500, 100}, {500, 500}, {100, 500}};
  const TerrainMesh steel = edging_along(index, square, Edging::Steel, {}, 0).value();
  // The edging reaches 3.937 below the ground and 0.59 above it, and both parts count towards its
  // height.
  const double depth = 3.937007874015748 + 0.5905511811023622;
  const double width = 2 * 0.11811023622047245;
  // Mitred corners add outside what they lose inside, so the volume is the outline's length of
  // 1600 times width and height.
  expect_closed_solid(steel, 1600 * width * depth);
  for (const Vec3& p : steel.points)
    EXPECT_TRUE(std::abs(p.z + 3.937007874015748) < 1e-9 || std::abs(p.z - 0.5905511811023622) < 1e-9);
  const TerrainMesh kerb = edging_along(index, square, Edging::Kerb, {}, 0).value();
  expect_closed_solid(kerb, 1600 * 2 * 2.4606299212598426 * (7.874015748031496 + 0.984251968503937));
  EXPECT_EQ(edging_along(index, square, Edging::None, {}, 0).error().message(), "not allowed: no edging");
  // The right side lies just 0.01 outside a terrain that ends at 1000, which is enough to be
  // refused.
  const std::vector<Vec2> beyond{{100, 100}, {1000.01, 100}, {1000.01, 500}, {100, 500}};
  EXPECT_EQ(edging_along(index, beyond, Edging::Steel, {}, 0).error().message(),
            "not allowed: the edging must lie over the terrain");
}

TEST(Edging, IsOneFaceForEachFlatSideOfIt) {
  // Round a square on level ground the top and the bottom are rings, and each side is an upright rectangle, inside and
  // out, however many sections the band has. On ground that rises along y the band's sections stay level across it:
  // the top and the bottom are a face along each side, and the two triangles of the span from each mitred corner up the
  // slope stand out of both planes.
  const std::vector<Vec2> square{{100, 100}, {500, 100}, {500, 500}, {100, 500}};
  for (const double slope : {0.0, 0.25}) {
    TerrainMesh ground = terrain_from_grid(1000, 1000, 100).value();
    for (Vec3& p : ground.points) p.z = p.y * slope;
    const TerrainMesh steel = edging_along(TerrainIndex(ground), square, Edging::Steel, {}, 0).value();
    // On level ground that makes 2 rings and 8 upright sides, 10 faces. On the slope the top and
    // the bottom have 12 faces each, 32 with the upright sides.
    EXPECT_EQ(terrain_geometry(steel).faces.size(), slope == 0 ? 10 : 8 + 2 * (4 + 4 * 2)) << slope;
    expect_closed_solid(steel, 1600 * 2 * 0.11811023622047245 * (3.937007874015748 + 0.5905511811023622));
  }
}

TEST(GardenWords, AreForgivingAboutCaseSpacesAndSynonyms) {
  EXPECT_EQ(parse_area_type(" Planting Bed "), AreaType::PlantingBed);
  EXPECT_EQ(parse_area_type("planting-bed"), AreaType::PlantingBed);
  // A word for a kind of pond is no area type; water has a type of its own.
  EXPECT_EQ(parse_area_type("pond"), std::nullopt);
  EXPECT_EQ(parse_area_type(""), std::nullopt);
  // The edging words take an underscore for a space but not a hyphen, unlike the area types above.
  // Blank text means no edging here, while an unknown word gives no value, so a caller can tell
  // the two apart.
  for (const auto& [text, edging] :
       std::vector<std::pair<std::string_view, std::optional<Edging>>>{{"KERB", Edging::Kerb},
                                                                       {" Curb ", Edging::Kerb},
                                                                       {"Steel_Edge", Edging::Steel},
                                                                       {"steel edge", Edging::Steel},
                                                                       {"steel-edge", std::nullopt},
                                                                       {"steeledge", std::nullopt},
                                                                       {"", Edging::None},
                                                                       {"   ", Edging::None}}) {
    EXPECT_EQ(parse_edging(text), edging) << text;
  }
  EXPECT_EQ(parse_pond_kind("Pool"), PondKind::Formal);
  EXPECT_EQ(parse_pond_kind("FORMAL"), PondKind::Formal);
  EXPECT_EQ(parse_pond_kind("Pond"), PondKind::Natural);
  // The whole text has to match: containing a known word is not enough.
  EXPECT_EQ(parse_pond_kind("swimming pond"), std::nullopt);
  EXPECT_EQ(parse_pond_kind(""), std::nullopt);
}

// Each label must parse back to its own type, so changing a label means the parser has to accept
// the new text as well.
TEST(GardenWords, AreaTypesAreNamedAsTheUserReadsThemAndReadBack) {
  for (const auto& [type, label] :
       std::vector<std::pair<AreaType, std::string_view>>{{AreaType::Path, "Path"},
                                                          {AreaType::Paving, "Paving"},
                                                          {AreaType::Patio, "Patio"},
                                                          {AreaType::PlantingBed, "Planting Bed"},
                                                          {AreaType::Lawn, "Lawn"},
                                                          {AreaType::Decking, "Decking"},
                                                          {AreaType::Water, "Water"}}) {
    EXPECT_EQ(area_type_label(type), label);
    EXPECT_EQ(parse_area_type(label), type) << label;
  }
}

}  // namespace
}  // namespace qm
