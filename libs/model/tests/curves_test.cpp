#include "model/edit/curves.h"

#include <gmock/gmock.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/transform.h"
#include "model/tests/expectations.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

ArcData arc_of(double radius, double degrees) { return {.radius = radius, .end_angle = to_radians(degrees)}; }

const Curve& curve_at(const Entities& entities, EdgeId edge) {
  return entities.curves.at(entities.edges.at(edge).curve.value());
}

void cut_out(Entities& entities, EdgeId edge) {
  ASSERT_OK(run_edit(entities, [&]() -> ModelResult<> {
    const Edge removed = remove_edge(entities, edge).value();
    for (const VertexId end : removed.v) remove_vertex_if_unused(entities, end);
    return {};
  }));
}

double regular_polygon_area(double radius, int sides) { return sides * radius * radius * std::sin(kTau / sides) / 2; }

TEST(Arcs, ACircleIsOneCurveAroundAFace) {
  Entities e;
  ArcData hexagon = arc_of(10, 360);
  hexagon.polygon = true;
  const DrawResult drawn = draw_arc(e, hexagon, 6).value();
  EXPECT_SOUND(e);
  EXPECT_NEAR(face_area(e, drawn.face.value()).value(), regular_polygon_area(10, 6), 1e-9);
  EXPECT_EQ(e.curves.at(drawn.curve.value()), (Curve{hexagon, 6}));
  EXPECT_THAT(curve_edges_of_edge(e, drawn.edges[3]), testing::ElementsAreArray(drawn.edges));
}

TEST(Arcs, BadCountsAndArcsAreRefused) {
  Entities e;
  EXPECT_REFUSED(draw_arc(e, arc_of(10, 360), 2), "limit exceeded: arc segments");
  EXPECT_REFUSED(draw_arc(e, arc_of(10, 90), 0), "limit exceeded: arc segments");
  EXPECT_REFUSED(draw_arc(e, arc_of(10, 90), 10'001), "limit exceeded: arc segments");
  EXPECT_REFUSED(draw_arc(e, arc_of(0.001, 90), 4), "degenerate geometry: arc parameters");
  EXPECT_TRUE(e == Entities{});
}

TEST(Curves, AnArcsChainRunsWithItsAngleWhateverTheIds) {
  Entities e;
  const ArcData arc = arc_of(10, 90);
  Points backwards = arc_data_points(arc, 3);
  std::ranges::reverse(backwards);
  const std::vector<EdgeId> edges = draw_polyline(e, backwards).value();
  ASSERT_OK(weld_curve(e, edges, arc, 3));
  const CurveChain chain = curve_of_edge(e, edges[1]).value();
  EXPECT_EQ(chain.edges, (std::vector{edges[2], edges[1], edges[0]}));
  EXPECT_EQ(vertex_position(e, chain.vertices.front()), (Vec3{10, 0, 0}));
}

TEST(Curves, ABrokenArcBecomesTwoAndTheLongerKeepsItsId) {
  Entities e;
  const DrawResult drawn = draw_arc(e, arc_of(10, 180), 6).value();
  cut_out(e, drawn.edges[2]);
  EXPECT_SOUND(e);
  EXPECT_EQ(e.edges.at(drawn.edges[5]).curve, drawn.curve);
  const Curve& longer = curve_at(e, drawn.edges[5]);
  const Curve& shorter = curve_at(e, drawn.edges[0]);
  EXPECT_EQ(longer.segments, 3);
  EXPECT_NEAR(longer.arc()->start_angle, to_radians(90), 1e-9);
  EXPECT_EQ(shorter.segments, 2);
  EXPECT_NEAR(shorter.arc()->end_angle, to_radians(60), 1e-9);

  cut_out(e, drawn.edges[4]);
  EXPECT_SOUND(e);
  EXPECT_FALSE(e.curves.contains(*drawn.curve)) << "lone edges are no curve";
}

TEST(Curves, AnArcFollowsAMoveOrBecomesAPolyline) {
  Entities drawn;
  const EdgeId edge = draw_arc(drawn, arc_of(10, 360), 12)->edges.front();
  const auto after = [&](const EntitySet& selection, const Mat4& transform) {
    Entities e = drawn;
    EXPECT_TRUE(transform_geometry(e, selection, transform));
    EXPECT_SOUND(e);
    return curve_at(e, edge);
  };

  const Curve grown = after(select_all(drawn), mat4_scale_about_point({10, 0, 0}, {2, 2, 2}));
  ASSERT_TRUE(grown.arc());
  EXPECT_EQ(grown.arc()->center, (Vec3{-10, 0, 0}));
  EXPECT_EQ(grown.arc()->radius, 20);
  EXPECT_EQ(after(select_all(drawn), mat4_scale({2, 1, 1})), (Curve{Polyline{}, 12}));

  const EntitySet corner{.vertices = {find_vertex_at(drawn, {10, 0, 0}).value()}};
  EXPECT_TRUE(after(corner, mat4_translation({0.001, 0, 0})).arc());
  EXPECT_FALSE(after(corner, mat4_translation({0.003, 0, 0})).arc());
}

TEST(Curves, WeldingMakesACurveOfEachChainAndUnweldingUndoesIt) {
  Entities e;
  const auto two = draw_polyline(e, Points{{0, 5, 0}, {1, 6, 0}, {2, 5, 0}}).value();
  const auto three = draw_polyline(e, Points{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}).value();
  const std::optional<CurveId> curve = weld_curve(e, e.edges.ids(), Polyline{}, 0).value();
  EXPECT_SOUND(e);
  EXPECT_EQ(e.edges.at(three[0]).curve, curve);
  EXPECT_EQ(curve_at(e, two[0]).segments, 2);
  EXPECT_EQ(weld_curve(e, two, Polyline{}, 0).value(), std::nullopt);

  EXPECT_EQ(unweld_curve(e, three[1]).value(), three);
  EXPECT_REFUSED(unweld_curve(e, three[1]), "not allowed: the edge is not part of a curve");
  ASSERT_OK(draw_edge(e, {1, 1, 0}, {1, 1, 4}));
  EXPECT_EQ(weld_curve(e, e.edges.ids(), Polyline{}, 0).value(), std::nullopt) << "they branch";
  EXPECT_EQ(e.curves.size(), 1);
  EXPECT_SOUND(e);
}

TEST(Curves, CopiesGetTheCurvesOfTheirOriginals) {
  Entities source;
  const ArcData arc = arc_of(10, 90);
  const std::vector<EdgeId> edges = draw_arc(source, arc, 4)->edges;
  ArcData lifted = arc;
  lifted.center = {0, 0, 7};

  Entities target = source;
  const std::vector<EdgeId> copies = draw_polyline(target, arc_data_points(lifted, 4)).value();
  copy_curves(target, source, edges, mat4_translation(lifted.center));
  EXPECT_SOUND(target);
  EXPECT_EQ(curve_at(target, copies[0]), (Curve{lifted, 4}));
  EXPECT_EQ(curve_edges_of_edge(target, copies[0]), copies);
}

TEST(CurveSegments, TheFacesOnBothSidesAreRebuiltWithTheirPaint) {
  Entities e;
  const FaceId lawn = draw_rectangle(e, {-20, -20, 0}, {40, 0, 0}, {0, 40, 0})->face.value();
  e.faces.at_mut(lawn).attrs.front_material = MaterialId{1};
  const DrawResult pond = draw_arc(e, arc_of(10, 360), 24).value();
  e.faces.at_mut(pond.face.value()).attrs.front_material = MaterialId{2};

  for (const int sides : {12, 5, 31}) {
    EXPECT_EQ(set_curve_segments(e, edges_of_curve(e, *pond.curve).front(), sides).value(), pond.curve);
    EXPECT_SOUND(e);
    EXPECT_EQ(e.curves.at(*pond.curve), (Curve{arc_of(10, 360), static_cast<std::uint32_t>(sides)}));
    EXPECT_EQ(e.vertices.size(), 4 + sides);
    ASSERT_EQ(e.faces.size(), 2);
    for (const auto& [id, face] : e.faces) {
      const double inside = regular_polygon_area(10, sides);
      EXPECT_NEAR(*face_area(e, id), face.attrs.front_material == MaterialId{2} ? inside : 1600 - inside, 1e-9);
    }
  }
}

TEST(CurveSegments, ANarrowRingKeepsItsFaceAndItsHole) {
  Entities e;
  const FaceId ring =
      add_face_outline(e, arc_data_points(arc_of(10, 360), 48), std::array{arc_data_points(arc_of(9.5, 360), 48)})
          .value();
  e.faces.at_mut(ring).attrs.front_material = MaterialId{1};
  std::vector<EdgeId> inner;
  for (const EdgeUse& use : e.faces.at(ring).inner.front()) inner.push_back(use.edge);
  ASSERT_OK(weld_curve(e, inner, arc_of(9.5, 360), 48));

  ASSERT_OK(set_curve_segments(e, inner.front(), 3));
  EXPECT_SOUND(e);
  ASSERT_EQ(e.faces.size(), 1);
  const auto& [id, face] = *e.faces.begin();
  EXPECT_NEAR(*face_area(e, id), regular_polygon_area(10, 48) - regular_polygon_area(9.5, 3), 1e-9);
  EXPECT_EQ(face.attrs.front_material, MaterialId{1});
  EXPECT_GT(face.plane.normal.z, 0);
}

TEST(CurveSegments, ACurveThatMovesIntoAFaceDividesIt) {
  Entities e;
  const DrawResult triangle = draw_arc(e, arc_of(10, 360), 3).value();
  remove_face(e, triangle.face.value());
  ASSERT_OK(draw_rectangle(e, {-12, -2, 0}, {5, 0, 0}, {0, 4, 0}));

  ASSERT_OK(set_curve_segments(e, triangle.edges.front(), 24));
  EXPECT_SOUND(e);
  EXPECT_EQ(e.faces.size(), 2);
  EXPECT_NEAR(total_area(e), 20, 1e-9);
}

TEST(CurveSegments, AnOpenArcKeepsItsEndsAndItsSweepEvenAsOneEdge) {
  Entities e;
  const ArcData arc = arc_of(10, 270);
  const DrawResult drawn = draw_arc(e, arc, 8).value();
  const CurveChain before = curve_of_edge(e, drawn.edges[0]).value();
  for (const std::uint32_t segments : {3, 1, 9}) {
    ASSERT_OK(set_curve_segments(e, e.edges.ids().front(), segments));
    EXPECT_SOUND(e);
    const CurveChain after = curve_of_edge(e, e.edges.ids().front()).value();
    EXPECT_EQ(after.vertices.front(), before.vertices.front());
    EXPECT_EQ(after.vertices.back(), before.vertices.back());
    EXPECT_EQ(e.curves.at(after.curve), (Curve{arc, segments}));
  }
}

TEST(CurveSegments, OnlyArcsWithFacesInTheirPlaneCanBeRedrawn) {
  Entities e;
  const DrawResult circle = draw_arc(e, arc_of(10, 360), 4).value();
  EXPECT_REFUSED(set_curve_segments(e, circle.edges[0], 2), "limit exceeded: curve segments");
  ASSERT_OK(add_face_outline(e, Points{{10, 0, 0}, {0, 10, 0}, {0, 0, 5}}));
  EXPECT_REFUSED(set_curve_segments(e, circle.edges[0], 8), "not allowed: the curve bounds faces outside its plane");

  const auto line = draw_polyline(e, Points{{20, 0, 0}, {21, 1, 0}, {22, 0, 0}}).value();
  EXPECT_REFUSED(set_curve_segments(e, line[0], 8), "not allowed: the edge is not part of a curve");
  ASSERT_OK(weld_curve(e, line, Polyline{}, 2));
  EXPECT_REFUSED(set_curve_segments(e, line[0], 8),
                 "not allowed: only arcs, circles and polygons have a segment count");
}

}  // namespace
}  // namespace qm
