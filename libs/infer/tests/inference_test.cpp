/*
 * Builds small models, looks at them with rays at one pixel per inch, and checks which kind of
 * point is inferred and where. Model, edit path, engine and anchor live in the fixture and are
 * handed over again on each query. The engine keeps what earlier queries touched, such as recent
 * points, the reference edge and locks, so the order of queries within a test matters.
 */
#include "infer/inference.h"

#include <gmock/gmock.h>

#include "infer/inference_index.h"
#include "infer/pick.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

using enum InferenceKind;

MATCHER_P2(IsAt, kind, point, "") {
  *result_listener << word_of(arg.kind) << " at " << arg.point.x << ", " << arg.point.y << ", " << arg.point.z;
  return arg.kind == kind && distance(arg.point, point) < 1e-9;
}

/// Looks straight down, with pixels of one inch.
class Inference : public testing::Test {
 protected:
  // Starts at height 1000, so a hit at height z has depth 1000 - z.
  static Ray down_at(double x, double y) { return {{x, y, 1000}, -kUnitZ}; }

  InferenceResult infer(const Ray& ray) {
    return run_inference(engine, {model, edit_path}, {OrthographicScale{1}, anchor, ray});
  }
  InferenceResult at(double x, double y) { return infer(down_at(x, y)); }

  EdgeId edge(const Vec3& a, const Vec3& b) { return draw_edge(model.root, a, b).value().front(); }
  AnnotationId guide(const AnnotationKind& kind) { return add_annotation(model.annotations, {kind}).value(); }

  Model model;
  InstancePath edit_path;
  InferenceEngine engine;
  std::optional<Vec3> anchor;
};

TEST_F(Inference, GoesFromPointsOverEdgesAndFacesToTheGroundAndTheAir) {
  add_box(model.root, {100, 100, 0}, {200, 200, 50});
  EXPECT_THAT(at(150, 130), IsAt(OnFace, Vec3{150, 130, 50}));
  EXPECT_THAT(at(400, 300), IsAt(GroundPlane, Vec3{400, 300, 0}));
  // The ray points up and misses the ground. The point lies 1000 along the ray whatever the
  // direction's length, here 2, so its height is 1 + 1000.
  EXPECT_THAT(infer({{400, 300, 1}, kUnitZ * 2}), IsAt(Free, Vec3{400, 300, 1001}));
  EXPECT_THAT(infer({{2e9, 0, 1}, kUnitZ}), IsAt(Free, Vec3{}));
  EXPECT_THAT(at(3, 3), IsAt(Origin, Vec3{}));
  EXPECT_THAT(at(125, 104), IsAt(OnEdge, Vec3{125, 100, 50}));
  // Offsets of 3 and 4 put the ray 5 pixels from the midpoint, while the edge itself is only 4
  // away; the point still wins.
  EXPECT_THAT(at(153, 104), IsAt(Midpoint, Vec3{150, 100, 50}));
  EXPECT_THAT(at(105, 105), IsAt(Endpoint, Vec3{100, 100, 50}));
}

TEST_F(Inference, AnEndBeatsASlightlyNearerMiddleAndAGuidePointComesBetween) {
  edge({100, 100, 0}, {111, 100, 0});
  // The middle is at 105.5. From 103 the end is 3 away and the middle 2.5, and the end wins; from
  // 103.5 they are 3.5 and 2, and the middle wins.
  EXPECT_EQ(at(103, 100).kind, Endpoint);
  EXPECT_EQ(at(103.5, 100).kind, Midpoint);
  const AnnotationId id = guide(qm::GuidePoint{{97.7, 100, 0}});
  // The guide point is 1.0 away and the end 1.3. At 98.8 they are 1.1 and 1.2, too small a lead
  // for the guide point.
  EXPECT_EQ(at(98.7, 100).annotation, id);
  EXPECT_EQ(at(98.8, 100).kind, Endpoint);
}

TEST_F(Inference, AFaceHidesWhatLiesMoreThanTenPixelsBehindIt) {
  ASSERT_TRUE(draw_polygon(model.root, rectangle_corners({100, 100}, {300, 300}, 20)));
  // The face is at height 20, so this edge lies 11 behind it and the shallow one only 9.
  edge({150, 150, 9}, {150, 170, 9});
  const EdgeId shallow = edge({250, 150, 11}, {250, 170, 11});
  EXPECT_EQ(at(150, 150).kind, OnFace);
  EXPECT_EQ(at(250, 150).kind, Endpoint);

  const InferenceIndex index(model, {});
  EXPECT_TRUE(infer_point(index, down_at(154, 160), OrthographicScale{1}).value().face());
  EXPECT_EQ(infer_point(index, down_at(254, 160), OrthographicScale{1}).value().edge(), shallow);
  EXPECT_EQ(infer_edges(index, down_at(254, 160), OrthographicScale{1}), (std::vector<IndexSource>{{{}, shallow}}));
  // The depth is that of the face, 1000 - 20, not that of the edge at height 11.
  EXPECT_EQ(infer_on_line(index, down_at(254, 160)).value().depth, 980);
  EXPECT_EQ(infer_on_line(index, {{200, 200, 1000}, {}}), std::nullopt);
}

TEST_F(Inference, FindsCrossingsOfEdgesGuidesAndAxes) {
  edge({100, 100, 0}, {300, 100, 0});
  // Passes 0.25 above the first edge, yet the two count as crossing, with the point at height 0.
  edge({130, 90, 0.25}, {130, 190, 0.25});
  const AnnotationId first = guide(GuideLine{{250, 0, 0}, kUnitY});
  guide(GuideLine{{0, 400, 0}, kUnitX});
  EXPECT_THAT(at(132, 102), IsAt(Intersection, Vec3{130, 100, 0}));
  EXPECT_THAT(at(252, 102), IsAt(Intersection, Vec3{250, 100, 0}));
  EXPECT_EQ(at(252, 402).annotation, first);
  EXPECT_THAT(at(252, 300), IsAt(OnGuide, Vec3{250, 300, 0}));

  // Forgets the points snapped to above, so that their lines do not mix with the anchor's axes.
  engine.recent_points.clear();
  anchor = {170, 250, 0};
  EXPECT_THAT(at(172, 102), IsAt(Intersection, Vec3{170, 100, 0}));
  EXPECT_THAT(at(252, 252), IsAt(Intersection, Vec3{250, 250, 0}));
  model.annotations.show_guides = false;
  EXPECT_EQ(at(252, 600).annotation, std::nullopt);
}

TEST_F(Inference, OffersLinesFromTheLastEdgeAndFromRecentPoints) {
  edge({100, 100, 0}, {200, 200, 0});
  anchor = {300, 100, 0};
  // No edge has been touched yet, so there is no line to offer; the next query makes the edge the
  // reference for the three after it.
  EXPECT_EQ(at(400, 202).kind, GroundPlane);
  EXPECT_EQ(at(120, 120).kind, OnEdge);
  // The line through the anchor along (1, 1) comes nearest to (400, 202) at 101 steps: (300 + 101,
  // 100 + 101).
  EXPECT_THAT(at(400, 202), IsAt(Parallel, Vec3{401, 201, 0}));
  EXPECT_THAT(at(250, 152), IsAt(Perpendicular, Vec3{249, 151, 0}));
  EXPECT_THAT(at(400, 402), IsAt(ExtendEdge, Vec3{401, 401, 0}));

  EXPECT_EQ(at(200, 200).kind, Endpoint);
  EXPECT_THAT(at(202, 500), IsAt(FromPoint, Vec3{200, 500, 0}));
  // The line along X from the recent point (200, 200) meets the anchor's Y axis at (300, 200); the
  // result reports both.
  const InferenceResult corner = at(303, 203);
  EXPECT_THAT(corner, IsAt(FromPoint, Vec3{300, 200, 0}));
  EXPECT_EQ(corner.guide, (Segment{{200, 200, 0}, {300, 200, 0}}));
  EXPECT_EQ(corner.axis, Axis::Y);
}

TEST_F(Inference, AFaceHidesTheLinesOfRecentPointsAndEdgesThatRunBehindIt) {
  add_box(model.root, {100, 100, 0}, {200, 200, 50});
  engine.recent_points = {{150, 130, -40}};
  EXPECT_THAT(at(160, 131), IsAt(OnFace, Vec3{160, 131, 50}));
  engine.recent_points = {{150, 130, 60}};
  EXPECT_THAT(at(160, 131), IsAt(FromPoint, Vec3{160, 130, 60}));

  engine.recent_points.clear();
  engine.reference_edge = Segment{{0, 140, -40}, {50, 140, -40}};
  EXPECT_THAT(at(160, 141), IsAt(OnFace, Vec3{160, 141, 50}));
  engine.reference_edge = Segment{{0, 140, 60}, {50, 140, 60}};
  EXPECT_THAT(at(160, 141), IsAt(ExtendEdge, Vec3{160, 140, 60}));
}

TEST_F(Inference, ArrowLocksToggleAndTakeTheirPlaceFromASnappedPoint) {
  edge({100, 100, 0}, {200, 200, 0});
  // Touches the edge, which the parallel and perpendicular locks below refer to.
  at(120, 120);
  lock_axis_key(engine, " ArrowUp");
  EXPECT_FALSE(at(200, 200).locked) << "there is no anchor yet";

  anchor = {300, 100, 50};
  // The ray snaps to the end at (200, 200, 0), and the vertical line through the anchor takes over
  // its height, 0.
  EXPECT_THAT(at(201, 201), IsAt(OnAxis, Vec3{300, 100, 0}));
  lock_axis_key(engine, "down");
  EXPECT_THAT(at(500, 100), IsAt(Parallel, Vec3{400, 200, 50}));
  lock_axis_key(engine, "down");
  EXPECT_EQ(at(500, 100).kind, Perpendicular);
  for (const char* key : {"down", "right", "right"}) lock_axis_key(engine, key);
  EXPECT_EQ(engine.lock, std::nullopt);
  EXPECT_FALSE(lock_axis_key(engine, "ups"));
}

TEST_F(Inference, ShiftOnAFaceHoldsThePointInItsPlane) {
  add_box(model.root, {100, 100, 0}, {200, 200, 50});
  EXPECT_FALSE(lock_to_inference(engine, anchor));
  at(150, 130);
  EXPECT_TRUE(lock_to_inference(engine, anchor));
  EXPECT_THAT(at(400, 300), IsAt(OnFace, Vec3{400, 300, 50}));
  // The ray snaps to the origin, which is then carried into the held plane at height 50.
  EXPECT_THAT(at(2, 2), IsAt(OnFace, Vec3{0, 0, 50}));
}

TEST_F(Inference, FollowsTheDrawingAxes) {
  model.annotations.axes = {{100, 0, 0}, {0.6, 0.8, 0}, {-0.8, 0.6, 0}, kUnitZ};
  EXPECT_THAT(at(102, 2), IsAt(Origin, Vec3{100, 0, 0}));
  anchor = Vec3{};
  // The red axis through the anchor passes through (60, 80), 0.6 pixels from the ray.
  EXPECT_EQ(at(60, 81).tooltip, "On Red Axis");
}

TEST_F(Inference, ARecentCentreLastsAsLongAsItsArc) {
  infer_add_recent_segment(engine, {100, 100, 0}, {150, 100, 0});
  EXPECT_EQ(at(101, 101).kind, GroundPlane);
  // Starts at the point given with the centre; both of its ends lie 50 from (100, 100).
  edge({150, 100, 0}, {140, 130, 0});
  EXPECT_THAT(at(101, 101), IsAt(Center, Vec3{100, 100, 0}));
}

TEST_F(Inference, TheOutermostInstanceBelowTheOpenOneNamesTheHint) {
  const DefinitionId component = put_definition(model);
  model.definitions.get_mut(component)->is_group = false;
  const InstanceId inner =
      put_instance(model, Owner{component}, put_definition(model, unit_box()), mat4_scale({50, 50, 50}));
  const InstanceId outer = put_instance(model, Owner::root(), component, mat4_translation({100, 100, 0}));

  EXPECT_EQ(at(150, 150).tooltip, "Endpoint in Component");
  EXPECT_EQ(at(150, 150).entity.value().path, (InstancePath{outer, inner}));
  edit_path = {outer};
  EXPECT_EQ(at(120, 130).tooltip, "On Face in Group");
  edit_path = {outer, inner};
  EXPECT_FALSE(at(120, 130).in_instance);
}

}  // namespace
}  // namespace qm
