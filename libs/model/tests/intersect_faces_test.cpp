/*
 * Runs intersect_faces on small models and compares the counts it reports with the faces and edges
 * left behind. The selection holds loose faces or whole groups, and the path argument names the
 * open group, with an empty path for the root. New edges land in what that path opens, so the
 * tests look at the root, the definitions or the positions of the edges to see where the cuts
 * went.
 */
#include "model/solids/intersect_faces.h"

#include <gtest/gtest.h>

#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/solids.h"

namespace qm {
namespace {

using enum IntersectMode;

// The faces meet along x = 0 from y = -5 to 5. That line parts the level face from side to side
// but ends inside the upright one, which reaches y = 9 both ways and stays whole, so 2 + 1 = 3
// faces remain.
TEST(IntersectFaces, TwoChosenFacesAreOnePairAndSplitEachOther) {
  for (const IntersectMode mode : {WithModel, WithSelection, WithContext}) {
    Model model;
    const FaceId level = add_face_outline(model.root, rectangle_corners({-5, -5}, {5, 5})).value();
    const FaceId upright =
        add_face_outline(model.root, std::vector<Vec3>{{0, -9, -3}, {0, 9, -3}, {0, 9, 3}, {0, -9, 3}}).value();
    const IntersectResult result = intersect_faces(model, {}, {.faces = {level, upright}}, mode).value();
    EXPECT_EQ(result.pairs, 1);
    EXPECT_EQ(result.segments, 1);
    EXPECT_EQ(model.root.faces.size(), 3);
    EXPECT_SOUND(model.root);
  }
}

TEST(IntersectFaces, GroupsAreCutAgainstEachOtherButNeverWithinOrChanged) {
  Model model;
  const InstanceId a = put_group(model, make_box({0, 0, 0}, {10, 10, 10}));
  const InstanceId b = put_group(model, make_box({0, 0, 0}, {10, 10, 10}), mat4_translation({5, 5, 5}));
  const Definitions before = model.definitions;
  const IntersectResult result = intersect_faces(model, {}, {.instances = {a, b}}, WithSelection).value();
  EXPECT_EQ(result.pairs, 36);
  // The first box's three faces at 10 each cross the two faces at 5 of the second box that are not
  // parallel to them: 3 * 2 = 6 edges.
  EXPECT_EQ(result.edges.size(), 6);
  EXPECT_TRUE(model.definitions == before);
}

TEST(IntersectFaces, ABoxOnTheGroundDrawsWhereItMeetsTheGround) {
  // A box from (2, 2) to (8, 8) stands on the ground, tilted about y = 5.
  const struct {
    double tilt;
    std::size_t segments;
    std::size_t edges;
    std::size_t faces;
  } cases[]{
      {0, 8, 4, 2},  // its outline, from the bottom and the four sides alike
      // Within the tolerance throughout: the outline, from the sides, and the line where the bottom crosses the
      // ground, which parts the face within and the two sides that it meets.
      {1.5e-4, 5, 7, 3},
      {0.005, 4, 4, 2},  // where it passes through the ground, from y = 2 to y = 5
  };
  for (const auto& [tilt, segments, edges, faces] : cases) {
    Model model;
    add_face_outline(model.root, rectangle_corners({-10, -10}, {20, 20}, 0)).value();
    // The rightmost matrix acts first, so the line y = 5 is the one that stays put. The bottom
    // edge at y = 2 sinks by about 3 * tilt, which is 0.015 in the last case.
    const Mat4 tilted =
        mat4_translation({0, 5, 0}) * mat4_rotation(kUnitX, tilt).value() * mat4_translation({0, -5, 0});
    const InstanceId box = put_group(model, make_box({2, 2, 0}, {8, 8, 4}), tilted);
    const IntersectResult result = intersect_faces(model, {}, {.instances = {box}}, WithModel).value();
    EXPECT_EQ(result.segments, segments) << tilt;
    EXPECT_EQ(result.edges.size(), edges) << tilt;
    EXPECT_EQ(model.root.faces.size(), faces) << tilt;
    EXPECT_SOUND(model.root);
  }
}

TEST(IntersectFaces, CutsLandInTheFrameOfTheOpenGroup) {
  Model model;
  add_face_outline(model.root, rectangle_corners({-99, -99}, {99, 99}, 12)).value();
  const Mat4 frame = mat4_translation({3, 4, 5}) * mat4_rotation(kUnitX, 0.2).value() * mat4_scale({2, 1, 3});
  const InstanceId group = put_group(model, make_box({0, 0, 0}, {10, 10, 10}), frame);
  const EntitySet all = select_all(*entities_at_path(model, {&group, 1}));

  // The selection is everything in the group, so WithContext finds nothing to cut it against. The
  // copy leaves the model uncut for the next call.
  Model within = model;
  intersect_faces(within, {group}, all, WithContext).value();
  EXPECT_TRUE(within == model);

  // The sheet crosses the four side walls, which gives 4 cuts, and parts the four uprights into 8
  // halves.
  EXPECT_EQ(intersect_faces(model, {group}, all, WithModel).value().edges.size(), 4 + 8);
  const auto in_the_sheet = [](const EdgeItem& e) { return std::abs(e.start.z - 12) + std::abs(e.end.z - 12) < 1e-9; };
  // The scope must stay on the group, since the sheet's own border would pass the same test.
  EXPECT_EQ(std::ranges::count_if(collect_edges(model, SubtreeScope{{group}}, {}), in_the_sheet), 4);
}

TEST(IntersectFaces, RefusesWhatIsNotThere) {
  Model model;
  EXPECT_REFUSED(intersect_faces(model, {}, {}, WithModel), "empty selection");
  EXPECT_REFUSED(intersect_faces(model, {}, {.faces = {FaceId{7}}}, WithModel), "entity not found: f7");
  // The selection is empty here too, yet the refusal names the open group, so the path is checked
  // first.
  EXPECT_REFUSED(intersect_faces(model, {InstanceId{1}}, {}, WithModel),
                 "not allowed: the open group no longer exists");
}

}  // namespace
}  // namespace qm
