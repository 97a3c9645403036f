/*
 * Draws small shapes into an Entities container and checks the edges, faces and ids that come
 * back, how new lines join what is there, and what is refused. Each test starts from an empty
 * container, and the order of its calls matters, since later lines snap to, split or reuse what
 * earlier ones left. Most end with a check of the whole container, because counts and areas alone
 * would not show a broken link between edges and faces. The last test turns to run_edit, which
 * undoes a failed edit.
 */
#include "model/edit/draw.h"

#include <cmath>

#include <gtest/gtest.h>

#include "model/core/entity_set.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

// Vertices, edges and faces draw their ids from one counter. The first side takes vertices 1 and 2
// and edge 3, the next two take vertex 4 with edge 5 and vertex 6 with edge 7, the closing side
// needs only edge 8, and the face gets 9.
TEST(Draw, HandsOutIdsInTheOrderOfCreation) {
  Entities entities;
  const DrawResult drawn = draw_rectangle(entities, {}, {10, 0, 0}, {0, 5, 0}).value();
  EXPECT_EQ(drawn.edges, (std::vector{EdgeId{3}, EdgeId{5}, EdgeId{7}, EdgeId{8}}));
  EXPECT_EQ(drawn.face, FaceId{9});
  EXPECT_EQ(selection_vertices({.faces = {FaceId{9}}}, entities).size(), 4u);
  EXPECT_EQ(id_text(select_all(entities).ids().back()), "f9");
}

TEST(Draw, ALineSnapsToSplitsAndReusesWhatIsThere) {
  Entities entities;
  const EdgeId first = draw_edge(entities, {0, 0, 0}, {10, 0, 0}).value().front();
  const EdgeAttrs attrs{.hidden = true, .tag = TagId{3}};
  entities.edges.at_mut(first).attrs = attrs;

  // The start lies 0.0008 from the vertex at (10, 0, 0) and snaps to it, so nothing is created.
  // The flag is true because the segment runs against the direction in which the edge was drawn.
  const SegmentEdges back = add_segment(entities, {10, 0.0008, 0}, {0, 0, 0}).value();
  EXPECT_EQ(back.uses, (Loop{{first, true}}));
  EXPECT_TRUE(back.created.empty());

  EXPECT_EQ(draw_edge(entities, {4, -5, 0}, {4, 5, 0}).value().size(), 2u);
  // The crossing at x = 4 has cut the first edge in two, so this line becomes -2 to 0, 0 to 4, 4
  // to 10 and 10 to 12. The middle two are the old halves with their attributes, and only the ends
  // are new: 4 + 2 edges.
  const std::vector<EdgeId> along = draw_edge(entities, {-2, 0, 0}, {12, 0, 0}).value();
  ASSERT_EQ(along.size(), 4u);
  EXPECT_EQ(edge_length(entities, along[1]), 4);
  EXPECT_TRUE(entities.edges.at(along[1]).attrs == attrs && entities.edges.at(along[2]).attrs == attrs);
  EXPECT_EQ(entities.edges.size(), 6u);
  EXPECT_SOUND(entities);
}

TEST(Draw, SplittingAnEdgeKeepsTheFacesOnBothSides) {
  Entities entities;
  const BoxFaces box = add_box(entities, {0, 0, 0}, {10, 10, 10});
  // The line starts in the middle of the edge shared by the top and south faces and leaves both
  // planes, so each face gains a fifth corner and the volume stays.
  ASSERT_TRUE(draw_edge(entities, {5, 0, 10}, {5, -7, 17}));
  EXPECT_EQ(entities.faces.at(box.top).outer.size(), 5u);
  EXPECT_EQ(entities.faces.at(box.south).outer.size(), 5u);
  EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
  EXPECT_SOUND(entities);
}

TEST(Draw, ALineFromJustInsideASharpCornerCostsTheFaceOnlyItsTip) {
  Entities entities;
  ASSERT_OK(draw_polygon(entities, Points{{0, 0, 0}, {100, 0, 0}, {100, 1, 0}}));
  // At x = 0.1 the sloping side is 0.001 high, so this start is 0.0005 from both sides and splits
  // them both. The tip cut off has an area of about 0.00005 out of 50.
  ASSERT_OK(draw_edge(entities, {0.1, 0.0005, 0}, {0.1, 0, 9}));
  EXPECT_NEAR(total_area(entities), 50, 0.1);
  EXPECT_SOUND(entities);
}

TEST(Draw, AnOutlineLosesOnlyTheTipBeyondAVertexThatLiesOnBothItsSides) {
  // A vertex 0.005 from the sharp corner at (10, 0) and 0.00025 from both sides: it splits them both, and the outline
  // would run out to the corner and back along one edge.
  Entities entities;
  const Vec3 corner{10, 0, 0}, near_corner{9.99501, 0.00025, 0};
  ASSERT_TRUE(draw_edge(entities, near_corner, {20, 5, 0}));
  const FaceId face = add_face_outline(entities, Points{{0, 0, 0}, corner, {0, 1, 0}}).value();
  EXPECT_EQ(entities.faces.at(face).outer.size(), 3u);
  // The face runs (0, 0), the vertex, (0, 1): every side stays within 0.00025 of where it was drawn.
  EXPECT_NEAR(face_area(entities, face).value(), near_corner.x / 2, 1e-9);
  EXPECT_TRUE(find_vertex_at(entities, corner)) << "the edge to the corner stays, with no face on it";
}

TEST(Draw, APolylineThatCrossesItselfReturnsTheEdgesThatRemain) {
  Entities entities;
  // The last segment crosses the first at (4, 0), so the edge returned for the first must be
  // replaced by its parts of 4 and 6. The closed loop from x = 4 to 10 and y = 0 to 5 becomes a
  // face of 30.
  const std::vector<EdgeId> edges =
      draw_polyline(entities, Points{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {4, 5, 0}, {4, -5, 0}}).value();
  std::vector<double> lengths;
  for (const EdgeId edge : edges) lengths.push_back(edge_length(entities, edge).value_or(-1));
  EXPECT_EQ(lengths, (std::vector<double>{4, 6, 5, 6, 5, 5}));
  EXPECT_EQ(total_area(entities), 30);
}

TEST(Draw, RefusesWhatCannotBeDrawnAndChangesNothing) {
  Entities e;
  draw_edge(e, {}, {1, 0, 0}).value();
  const Entities before = e;
  const Points bow_tie{{0, 0, 0}, {20, 20, 0}, {20, 0, 0}, {0, 10, 0}};

  EXPECT_REFUSED(draw_edge(e, {2e9, std::nan(""), 0}, {}), "non-finite number");
  EXPECT_REFUSED(draw_edge(e, {}, {1.0000001e9, 0, 0}), "value out of range");
  // The ends are 0.0018 apart, but each is within reach of the vertex at the origin, so both snap
  // to it.
  EXPECT_REFUSED(draw_edge(e, {0, -0.0009, 0}, {0, 0.0009, 0}), "zero-length edge");
  EXPECT_REFUSED(draw_polyline(e, Points{{5, 5, 5}, {5, 5, 5.0005}}), "zero-length edge");
  EXPECT_REFUSED(draw_polygon(e, Points{{}, {5, 0, 0}, {5, 0.0005, 0}, {}}),
                 "degenerate geometry: polygon needs 3 distinct points");
  EXPECT_REFUSED(draw_rectangle(e, {}, {10, 0, 0}, {20, 0, 0}), "degenerate geometry: rectangle sides");
  EXPECT_REFUSED(add_face_outline(e, Points{{}, {1, 0, 0}, {2, 0, 0}}), "degenerate geometry: face outline");
  EXPECT_REFUSED(add_face_outline(e, Points{{}, {9, 0, 0}, {9, 9, 1}, {0, 9, 0}}), "geometry is not planar");
  EXPECT_REFUSED(add_face_outline(e, bow_tie, std::vector<Points>{bow_tie}),
                 "degenerate geometry: loop uses an edge twice");
  EXPECT_REFUSED(add_face_outline(e, bow_tie, std::vector<Points>{rectangle_corners({30, 0}, {31, 1})}),
                 "degenerate geometry: invalid face");
  EXPECT_TRUE(e == before);

  // A new edge away from everything needs three ids, two for its vertices and one for itself, more
  // than are left here. This comes after the comparison because it alters the container.
  e.next_id = UINT64_MAX - 1;
  EXPECT_REFUSED(draw_edge(e, {5, 5, 5}, {6, 6, 6}), "limit exceeded: entity ids");
}

TEST(Draw, AnOutlineMakesOneFaceWithItsHolesWoundAgainstIt) {
  Entities entities;
  const Points outer = rectangle_corners({0, 0}, {10, 10});
  // The second hole has two points and encloses nothing: it takes no area, 100 - 16 = 84, but its
  // one edge is still drawn, 4 + 4 + 1 = 9.
  const std::vector holes{rectangle_corners({1, 1}, {5, 5}), Points{{7, 7, 0}, {8, 8, 0}}};
  const FaceId face = add_face_outline(entities, outer, holes).value();

  EXPECT_EQ(total_area(entities), 84);
  EXPECT_EQ(entities.edges.size(), 9u);
  EXPECT_EQ(entities.faces.at(face).plane.normal, kUnitZ);
  EXPECT_EQ(add_face_outline(entities, Points(outer.rbegin(), outer.rend())), face);
  EXPECT_SOUND(entities);
}

TEST(Faces, ReversingLeavesThePaintWhereItShowedAndFlippingTakesItAlong) {
  Entities entities;
  const FaceId id = add_face_outline(entities, rectangle_corners({0, 0}, {10, 10}, 3)).value();
  const FaceAttrs paint{.front_material = MaterialId{1}, .uv = FaceUv{.front = UvMap{}}};
  entities.faces.at_mut(id).attrs = paint;

  flip_face(entities, id);
  // Flipping turns the normal while the paint stays on the front, so it now shows from below. The
  // offset is 3 because normal · point + offset is zero at z = 3.
  EXPECT_TRUE(entities.faces.at(id).attrs == paint && entities.faces.at(id).plane == (Plane{-kUnitZ, 3}));
  EXPECT_SOUND(entities);

  ASSERT_TRUE(reverse_face(entities, id));
  EXPECT_TRUE(entities.faces.at(id).attrs ==
              (FaceAttrs{.back_material = MaterialId{1}, .uv = FaceUv{.back = UvMap{}}}));
  EXPECT_REFUSED(reverse_face(entities, FaceId{77}), "entity not found: f77");
}

TEST(EditFrame, OnlyTheOutermostEditRollsBack) {
  Entities entities;
  add_box(entities, {0, 0, 0}, {10, 10, 10});
  const Entities before = entities;
  const auto spoil = [&]() -> ModelResult<> {
    QM_TRY(draw_edge(entities, {5, 0, 10}, {5, 10, 10}));
    remove_edge(entities, entities.edges.ids().front());
    return fail(ModelError::not_planar());
  };

  const ModelResult<> result = run_edit(entities, [&] {
    const ModelResult<> inner = run_edit(entities, spoil);
    // The inner refusal leaves its changes in place; they go only when the outer edit returns that
    // refusal.
    EXPECT_FALSE(entities == before);
    return inner;
  });
  EXPECT_REFUSED(result, "geometry is not planar");
  EXPECT_TRUE(entities.shares_all_with(before));

  const auto break_down = [&] {
    QM_CHECK(spoil().has_value());
    return ModelResult<>();
  };
  // A thrown fault must restore the container as a refusal does, and also close the edit, or the
  // next one would count as nested.
  EXPECT_THROW((void)run_edit(entities, break_down), InternalFault);
  EXPECT_TRUE(entities.shares_all_with(before));
  EXPECT_FALSE(entities.edit.open);
}

}  // namespace
}  // namespace qm
