/*
 * Checks how texture maps are made from a placement or from point coordinates, read back, and
 * stored on one side of a face. A map has an origin and two vectors, and a point's coordinates are
 * the dot products of its offset from the origin with them.
 */
#include "model/edit/texture_placement.h"

#include <gtest/gtest.h>

#include "model/edit/draw.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

TEST(TexturePlacement, AMapGivesBackThePlacementItWasMadeFrom) {
  // Scale is the size of one repeat, so the vectors hold its inverse: 2 and 4 become 0.5 and 0.25.
  // A scale of 0 has no inverse and gives no map.
  const UvMap doubled = uv_map_from_placement({.scale = {2, 4}}, kUnitZ).value();
  EXPECT_EQ(doubled, (UvMap{{}, {0.5, 0, 0}, {0, 0.25, 0}}));
  EXPECT_FALSE(uv_map_from_placement({.scale = {0, 1}}, kUnitZ));

  const Vec3 wall{1, 0, 0};
  const UvMap map = uv_map_from_placement({{3, 4, 5}, 0.6, {2, 3}}, wall).value();
  const UvPlacement placement = uv_map_placement(map, wall, {10, 0, 0});
  // The origin (3, 4, 5) is moved along the wall's normal to the plane x = 10.
  EXPECT_EQ(placement.origin, (Vec3{10, 4, 5}));
  EXPECT_NEAR(placement.rotation, 0.6, 1e-12);
  EXPECT_LT(distance(placement.scale, {2, 3}), 1e-12);
}

TEST(TexturePlacement, AFittedMapGivesThePointsTheirCoordinates) {
  // The slope rises 3 by 4, so its edge is 5 long, and the normal passed below is not of unit
  // length. Going up it adds 1 to the first coordinate as well as 5 to the second, which is the
  // shear.
  const std::vector<Vec3> slope{{100, 0, 0}, {104, 0, 0}, {104, 3, 4}, {100, 3, 4}};
  const std::vector<Vec2> sheared{{1, 2}, {3, 2}, {4, 7}, {2, 7}};
  const UvMap map = uv_map_from_coords(slope, sheared, {0, -4, 3}).value();
  for (std::size_t i = 0; i < slope.size(); ++i) {
    EXPECT_NEAR(dot(slope[i] - map.origin, map.u), sheared[i].x, 1e-9);
    EXPECT_NEAR(dot(slope[i] - map.origin, map.v), sheared[i].y, 1e-9);
  }

  EXPECT_FALSE(uv_map_from_coords(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, sheared, kUnitZ));
  EXPECT_FALSE(uv_map_from_coords(slope, std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}, {0, -4, 3}));
}

TEST(TexturePlacement, OnlyAMapThatFitsIsStoredAndClearingLeavesNoTrace) {
  Entities e;
  const FaceId face = draw_rectangle(e, {}, {1, 0, 0}, {0, 1, 0})->face.value();
  const Entities before = e;
  // This vector points along the face's normal and so does not vary across the face.
  EXPECT_REFUSED(set_face_uv(e, face, FaceSide::Back, UvMap{.u = kUnitZ}), "degenerate geometry: texture map");
  EXPECT_REFUSED(set_face_uv(e, FaceId{99}, FaceSide::Back, UvMap{}), "entity not found: f99");

  ASSERT_OK(set_face_uv(e, face, FaceSide::Back, UvMap{}));
  EXPECT_EQ(*e.faces.at(face).attrs.uv, (FaceUv{.back = UvMap{}}));
  ASSERT_OK(set_face_uv(e, face, FaceSide::Back, std::nullopt));
  // Clearing the only side set must empty the optional itself; one holding a FaceUv without maps
  // would compare unequal.
  EXPECT_TRUE(e == before);
}

}  // namespace
}  // namespace qm
