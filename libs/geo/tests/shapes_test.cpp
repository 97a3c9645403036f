#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "geo/canopy.h"
#include "geo/roofs.h"
#include "geo/shadow_mask.h"
#include "geo/sun_estimate.h"
#include "geo/tests/fixtures/site_scenes.h"
#include "geo/tree_shadows.h"

namespace qm::geo {
namespace {

TEST(Roofs, FlatGableAndAnnex) {
  const auto flat =
      fit_roof(box_footprint(10, 10, 20, 18),
               grid_of(30, 0.5, [](double x, double y) { return inside(x, y, 10, 10, 20, 18) ? 106 : 100; }), 100);
  ASSERT_TRUE(flat);
  EXPECT_EQ(*flat, (std::vector<RoofPart>{{box_footprint(10, 10, 20, 18).outline, FlatRoof{6}}}));

  // A house 12 m long and 8 m deep, its ridge along its length, falling 0.7 m a metre to eaves 3 m high.
  const auto gable_height = [](double x, double y) {
    return inside(x, y, 10, 10, 22, 18) ? 100 + 5.8 - 0.7 * std::abs(y - 14) : 100;
  };
  const auto gable = fit_roof(box_footprint(10, 10, 22, 18), grid_of(30, 0.5, gable_height), 100);
  ASSERT_TRUE(gable && gable->size() == 1);
  const auto* roof = std::get_if<GableRoof>(&(*gable)[0].shape);
  ASSERT_TRUE(roof);
  EXPECT_NEAR(std::abs(roof->ridge_dir.x), 1, 1e-9);
  EXPECT_NEAR(roof->ridge_point.y, 14, 1e-9);
  EXPECT_NEAR(roof->slope, 0.7, 0.02);
  EXPECT_NEAR(roof->ridge_height, 5.8, 0.1);

  // A gentle pitch is taken as flat.
  const auto gentle = fit_roof(
      box_footprint(10, 10, 22, 18),
      grid_of(30, 0.5,
              [](double x, double y) { return inside(x, y, 10, 10, 22, 18) ? 104 - 0.2 * std::abs(y - 14) : 100; }),
      100);
  EXPECT_TRUE(std::holds_alternative<FlatRoof>(gentle->at(0).shape));

  // A house of 7 m with a flat annex of 3 m along its length splits in two.
  const auto annex = fit_roof(box_footprint(10, 10, 30, 18),
                              grid_of(40, 0.5,
                                      [](double x, double y) {
                                        if (!inside(x, y, 10, 10, 30, 18)) return 100.0;
                                        return x < 20 ? 107.0 : 103.0;
                                      }),
                              100);
  ASSERT_TRUE(annex);
  ASSERT_EQ(annex->size(), 2u);
  EXPECT_EQ((*annex)[0].shape, RoofShape(FlatRoof{7}));
  EXPECT_EQ((*annex)[1].shape, RoofShape(FlatRoof{3}));

  // Nothing raised: no roof.
  EXPECT_EQ(fit_roof(box_footprint(10, 10, 20, 18), grid_of(30, 0.5, [](double, double) { return 100.5; }), 100),
            std::nullopt);
}

/// The area vector of a polygon (Newell): its direction is where the face looks.
Vec3 area_vector(const std::vector<Vec3>& face) {
  Vec3 n{};
  for (std::size_t i = 0; i < face.size(); ++i) {
    const Vec3 a = face[i], b = face[(i + 1) % face.size()];
    n.x += (a.y - b.y) * (a.z + b.z), n.y += (a.z - b.z) * (a.x + b.x), n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

TEST(Roofs, FacesCloseASolidFacingOut) {
  const std::vector<Vec2> clockwise{{0, 0}, {0, 4}, {4, 4}, {4, 0}};
  const auto check_outward = [](const std::vector<std::vector<Vec3>>& faces) {
    for (const auto& face : faces) {
      Vec3 centre{};
      for (const Vec3 p : face)
        centre.x += p.x / face.size(), centre.y += p.y / face.size(), centre.z += p.z / face.size();
      const Vec3 n = area_vector(face);
      EXPECT_GT(n.x * (centre.x - 2) + n.y * (centre.y - 2) + n.z * (centre.z - 2), 0);
    }
  };
  const auto flat = roof_faces(clockwise, FlatRoof{3});
  ASSERT_EQ(flat.size(), 6u);
  check_outward(flat);

  const auto gable = roof_faces(clockwise, GableRoof{{1, 0}, {2, 2}, 4, 0.5});
  ASSERT_EQ(gable.size(), 7u);
  std::vector<std::size_t> sizes;
  for (const auto& face : gable) sizes.push_back(face.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 5, 4, 5, 4, 4, 4}));
  check_outward(gable);
}

TEST(Canopy, ConesAreTreesAndBuildingsAreNot) {
  const auto terrain = grid_of(40, 0.5, [](double, double) { return 50; });
  const auto surface = grid_of(40, 0.5, [](double x, double y) {
    const double cone = 10 - 2.5 * std::hypot(x - 10.25, y - 20.25);
    const double roof = inside(x, y, 25, 15, 35, 25) ? 12 : 0;
    return 50 + std::max({cone, roof, 0.0});
  });
  const auto trees = find_canopy_trees(surface, terrain, {box_footprint(25, 15, 35, 25)});
  ASSERT_EQ(trees.size(), 1u);
  EXPECT_NEAR(trees[0].x, 10.25, 0.5);
  EXPECT_NEAR(trees[0].y, 20.25, 0.5);
  EXPECT_NEAR(trees[0].height, 10, 0.5);
  // The crown ends where it falls below 40 % of its top, 2.4 m from the apex, and half a cell is added.
  EXPECT_NEAR(trees[0].crown_radius, 2.65, 0.15);
  EXPECT_FALSE(trees[0].from_shadow);
  // Without the footprint the roof is a crown.
  EXPECT_EQ(find_canopy_trees(surface, terrain, {}).size(), 2u);
  HeightGrid no_cells = surface;
  no_cells.cell_x = 0;
  EXPECT_TRUE(find_canopy_trees(no_cells, terrain, {}).empty());
}

TEST(Canopy, TinyCellsAreSearchedNoFurtherThanTheGrid) {
  // 6 cm of crown 5 m up in cells of 0.1 mm: a metre's smoothing and the crown's reach span far more cells than the
  // grid has, and the one top is the first cell, as every other cell has an equal one before it.
  HeightGrid terrain{.heights = std::vector<float>(600 * 600, 0.0f), .width = 600, .height = 600, .top = 0.06};
  terrain.cell_x = terrain.cell_y = 0.0001;
  HeightGrid surface = terrain;
  std::ranges::fill(surface.heights, 5.0f);
  const auto trees = find_canopy_trees(surface, terrain, {});
  ASSERT_EQ(trees.size(), 1u);
  const Vec2 first = cell_centre(surface, 0, 0);
  EXPECT_EQ(trees[0], (CanopyTree{first.x, first.y, 5, 1, false}));
}

TEST(ShadowMask, DarkGreyIsShadowAndDarkGreenIsNot) {
  // 100 pixels of 0.25 m over 25 m: a grey patch and a green one at 40 % brightness, and a building.
  const auto photo = photo_of(100, [](std::uint32_t x, std::uint32_t y) -> std::array<std::uint8_t, 3> {
    if (x >= 10 && x < 20 && y >= 10 && y < 20) return {80, 80, 80};
    if (x >= 60 && x < 70 && y >= 10 && y < 20) return {60, 100, 40};
    return {200, 200, 200};
  });
  const auto mask = shadow_mask(photo, {0, 0, 25, 25}, {box_footprint(10, 10, 15, 15)});
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->at({3.75, 21.25}), PhotoCell::Shadow);
  EXPECT_EQ(mask->at({16.25, 21.25}), PhotoCell::Open);
  EXPECT_EQ(mask->at({12.5, 12.5}), PhotoCell::Building);
  EXPECT_EQ(mask->at({9.9, 12.5}), PhotoCell::Building);  // A pixel beyond the wall.
  EXPECT_EQ(mask->at({9.6, 12.5}), PhotoCell::Open);
  EXPECT_EQ(mask->at({30, 1}), std::nullopt);

  const auto grey = shadow_mask(photo_of(64,
                                         [](auto, auto) {
                                           return std::array<std::uint8_t, 3>{128, 128, 128};
                                         }),
                                {0, 0, 1000, 1000}, {});
  ASSERT_TRUE(grey);
  EXPECT_EQ(std::ranges::count(grey->cells, PhotoCell::Shadow), 0);
  EXPECT_FALSE(shadow_mask(photo, {0, 0, 1000.1, 10}, {}));
  EXPECT_FALSE(shadow_mask(photo, {0, 0, 0, 10}, {}));
}

TEST(Sun, ReadFromTwoBuildingsShadowsOnAnyNumberOfThreads) {
  const ShadowScene scene(10);
  const auto sun = sun_from_shadows(scene.mask, scene.surface, scene.terrain, scene.buildings);
  ASSERT_TRUE(sun);
  EXPECT_NEAR(std::atan2(sun->shadow_dir.x, sun->shadow_dir.y) * 180 / M_PI, 0, 0.25);
  EXPECT_NEAR(sun->shadow_ratio, 1.0, 0.01);
  EXPECT_EQ(sun->buildings, 2u);
  EXPECT_GT(sun->agreement, 0.9);
  std::optional<SunEstimate> serial;
  with_threads(1, [&] { serial = sun_from_shadows(scene.mask, scene.surface, scene.terrain, scene.buildings); });
  EXPECT_EQ(serial, sun);

  EXPECT_EQ(sun_from_shadows(scene.mask, scene.surface, scene.terrain, {scene.buildings[0]}), std::nullopt);
  EXPECT_EQ(building_height(scene.buildings[0], scene.surface, scene.terrain), 10);
  EXPECT_EQ(building_height(box_footprint(50, 50, 55, 55), scene.surface, scene.terrain), 1.5);
}

TEST(TreeShadows, TallerByTheirShadowsAndFoundByThem) {
  // Open ground of 0.25 m pixels; shadows fall towards +y with one metre of shadow for each metre of height.
  const SunEstimate sun{{0, 1}, 1.0, 2, 0.9};
  const auto scene = [](const std::function<bool(double, double)>& shadow) {
    const auto photo = photo_of(200, [&](std::uint32_t px, std::uint32_t py) -> std::array<std::uint8_t, 3> {
      const double x = (px + 0.5) * 0.25, y = 50 - (py + 0.5) * 0.25;
      return shadow(x, y) ? std::array<std::uint8_t, 3>{60, 60, 70} : std::array<std::uint8_t, 3>{190, 180, 170};
    });
    return *shadow_mask(photo, {0, 0, 50, 50}, {});
  };
  // A tree at (20, 15), 3 m of crown, whose shadow runs 10 m from its centre and is 6 m wide.
  const auto own = scene([](double x, double y) { return std::abs(x - 20) < 3 && y > 15 + 3 && y < 25; });
  const auto taller = read_tree_shadows(own, sun, {{20, 15, 7, 3, false}});
  ASSERT_FALSE(taller.empty());
  EXPECT_NEAR(taller[0].height, 10, 0.3);
  EXPECT_TRUE(taller[0].from_shadow);
  EXPECT_EQ(read_tree_shadows(own, sun, {{20, 15, 12, 3, false}})[0], (CanopyTree{20, 15, 12, 3, false}));
  EXPECT_EQ(read_tree_shadows(own, {{0, 1}, 0.05, 2, 0.9}, {{20, 15, 7, 3, false}})[0].height, 7);

  // A lone streak 8 m long and 3 m wide, its crown lit at the sun's end.
  const auto streak = scene([](double x, double y) { return std::abs(x - 30) < 1.5 && y > 20 && y < 28; });
  const auto found = read_tree_shadows(streak, sun, {});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].height, 9.5, 0.5);
  EXPECT_NEAR(found[0].crown_radius, 1.5, 0.3);
  EXPECT_NEAR(found[0].x, 30, 1.5);  // Behind the first tip met along the streak's end.
  EXPECT_NEAR(found[0].y, 20 - 1.5, 0.3);
  EXPECT_TRUE(found[0].from_shadow);
}

}  // namespace
}  // namespace qm::geo
