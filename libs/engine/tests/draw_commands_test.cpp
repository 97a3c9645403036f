/*
 * Runs the drawing, offset, curve and follow-me commands in a test session and compares their JSON
 * answers with the model they leave behind. Shapes are judged by edge count, total face area and a
 * known vertex, with expected values that follow from plain geometry. Commands called without ids
 * work on the current selection, so in several tests the order of calls matters: one command
 * leaves selected what the next one uses. Refusals are matched by part of their message.
 */
#include "engine/tests/command_expectations.h"

namespace qm {
namespace {

TEST(DrawCommands, ShapesHaveTheirEdgesAreaAndCorners) {
  struct Case {
    std::string_view command;
    std::string_view arguments;
    // Repeated points do not add edges: the first line has three points but one edge. A pie has
    // its arc segments plus two radii, so three segments make five edges.
    std::size_t edges;
    // Sum over all faces, 0 for open shapes. A circle is a polygon of n triangles, n/2 · r² ·
    // sin(360°/n): with 24 sides and radius 10 that is 1200 · sin 15°. The pie of "1:1" is a slope
    // of 45°, one triangle of 50 · sin 45° = 25√2.
    double area;
    // One vertex that shows direction and side, which count and area cannot: a negative width,
    // angle or radius has to put it on the other side.
    Vec3 corner;
  };
  // Lengths are in inches, so "1ft" by 5 gives 60. A square polygon of radius 10 has area 200
  // inside the circle and 400 around it. When an arc has both a bulge and a radius, the bulge
  // decides: its top is at (5, 5) although the radius is negative. With radius −5 alone on a chord
  // of 8, the height is 5 − √(25 − 16) = 2, on the negative side.
  const Case cases[]{
      {"line", R"({"points": [[0,0,0], [0,0,0], [10,0,0]]})", 1, 0, {10, 0, 0}},
      {"line", R"({"points": [[0,0,0], [10,0,0], [10,10,0]], "closed": true})", 3, 50, {10, 10, 0}},
      {"line", R"({"points": [[0,0,0], [10,0,0], [10,10,0], [0,0,0]], "closed": true})", 3, 50, {10, 10, 0}},
      {"rectangle", R"({"corner": [1,1,1], "opposite": [11,1,6]})", 4, 50, {1, 1, 6}},
      {"rectangle", R"({"corner": [0,0,0], "size": ["1ft", -5], "plane": "YZ"})", 4, 60, {0, 12, -5}},
      {"circle", R"({"center": [0,0,0], "radius": 10})", 24, 1200 * std::sin(kPi / 12), {10, 0, 0}},
      {"circle",
       R"({"center": [0,0,0], "radius": 2, "normal": [0,0,-1], "segments": 3})",
       3,
       3 * std::sqrt(3),
       {0, -2, 0}},
      {"polygon", R"({"center": [0,0,0], "radius": 10, "sides": 4})", 4, 200, {10, 0, 0}},
      {"polygon", R"({"center": [0,0,0], "radius": 10, "sides": 4, "circumscribed": true})", 4, 400, {10, 10, 0}},
      {"rotated_rectangle", R"({"corner": [0,0,0], "end": [3,4,0], "width": -5})", 4, 25, {4, -3, 0}},
      {"rotated_rectangle", R"({"corner": [0,0,0], "end": [3,4,0], "width": 2, "angle": 90})", 4, 10, {3, 4, 2}},
      {"rotated_rectangle", R"({"corner": [0,0,0], "end": [0,0,5], "width": 2})", 4, 10, {2, 0, 5}},
      {"freehand", R"({"points": [[0,0,0], [5,0.1,0], [10,0,0]], "tolerance": -1})", 1, 0, {10, 0, 0}},
      {"freehand", R"({"points": [[0,0,0], [10,0,0], [10,10,0], [0,0,0]]})", 3, 50, {10, 10, 0}},
      {"freehand", R"({"points": [[0,0,0], [9,0,0], [9,9,5], [0,9,0], [0,0,0]], "closed": false})", 4, 0, {9, 9, 5}},
      {"arc", R"({"center": [0,0,0], "start": [10,0,5], "angle": -90})", 12, 0, {0, -10, 0}},
      {"pie",
       R"({"center": [0,0,0], "start": [10,0,0], "angle": "1:1", "segments": 1})",
       3,
       25 * std::sqrt(2),
       {0, 0, 0}},
      {"pie", R"({"center": [0,0,0], "start": [10,0,0], "angle": -270, "segments": 3})", 5, 150, {0, 10, 0}},
      {"two_point_arc", R"({"start": [0,0,0], "end": [10,0,0], "bulge": 5, "radius": -5})", 12, 0, {5, 5, 0}},
      {"two_point_arc", R"({"start": [0,0,0], "end": [8,0,0], "radius": -5})", 12, 0, {4, -2, 0}},
      {"three_point_arc", R"({"start": [0,0,0], "through": [5,0,5], "end": [10,0,0], "segments": 2})", 2, 0, {5, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // A new session for each case, so the model's totals can be compared directly with that one
    // command's answer.
    TestSession s;
    const Json answer = s.run(c.command, json::parse(c.arguments).value());
    EXPECT_EQ(answer.at("edges").size(), c.edges);
    EXPECT_EQ(s.entities().edges.size(), c.edges);
    EXPECT_EQ(answer.at("faces"), Json(s.entities().faces.ids()));
    EXPECT_NEAR(s.area(), c.area, 1e-9);
    EXPECT_TRUE(has_vertex(s, c.corner));
  }
}

TEST(DrawCommands, RefuseShapesThatAreNone) {
  TestSession s;
  // Several values sit just past a limit: a side of 0.0005 is under the minimum of 0.001, and a
  // radius of 4.99 cannot span a chord of 10, which needs at least 5.
  expect_refusals(
      s,
      {
          {"line", R"({"points": [[0,0,0]]})", "`points` needs at least two points"},
          {"line", R"({"points": [[0,0,0], [0,0,0]], "closed": true})", "zero-length edge"},
          {"rectangle", R"({"corner": [0,0,0], "opposite": [10,5,5]})", "must differ in exactly two coordinates"},
          {"rectangle", R"({"corner": [0,0,0], "size": ["abc", "def"]})", R"(`size`: "abc" is not a length)"},
          {"rectangle", R"({"corner": [0,0,0], "size": [0.0005, 5]})", "both sides must be longer than 0.001\""},
          {"circle", R"({"center": [0,0,0], "radius": 0})", "degenerate geometry: radius"},
          {"circle", R"({"center": [0,0,0], "radius": 1, "normal": [0,0,0]})", "`normal` must be a non-zero vector"},
          {"polygon", R"({"center": [0,0,0], "radius": 1, "sides": 2})", "`sides` must be 3…10000"},
          {"rotated_rectangle", R"({"corner": [0,0,0], "end": [1,0,0], "width": 0})",
           "`width` must be larger than zero"},
          {"arc", R"({"center": [0,0,0], "start": [1,0,0], "angle": 360})", "between -360 and 360 degrees and not 0"},
          {"pie", R"({"center": [0,0,0], "start": [0,0,9], "angle": 9})", "`start` must not be the centre (radius 0)"},
          {"two_point_arc", R"({"start": [0,0,0], "end": [10,0,0], "radius": 4.99})", "shorter than half the chord"},
          {"three_point_arc", R"({"start": [0,0,0], "through": [1,0,0], "end": [2,0,0]})", "not lie on one line"},
      });
}

TEST(DrawCommands, AnArcInAGroupLeavesItsCentreToSnapToInTheWorld) {
  TestSession s;
  // From here on coordinates are read inside the group, which is moved by 100 along x.
  s.run("edit_group", {{"id", s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({100, 0, 0}))}});
  const Json pie = s.run("pie", {{"center", Vec3{0, 0, 5}}, {"start", Vec3{10, 0, 5}}, {"angle", 90}});
  EXPECT_EQ(pie.at("radius"), 10);
  EXPECT_EQ(pie.at("face"), pie.at("faces").at(0));
  // The centre was given as (0, 0, 5) in the group; for snapping it is remembered in world
  // coordinates, hence x = 100.
  EXPECT_EQ(s.inference.recent_centres.at(0).centre, (Vec3{100, 0, 5}));
}

TEST(OffsetCommand, InsetsFacesAndRunsBesideChains) {
  TestSession s;
  const FaceId square = s.face(rectangle_corners({0, 0}, {10, 10}));
  const Json inset = s.run("offset", {{"face", square}, {"distance", 1}});
  EXPECT_EQ(inset.at("edges").size(), 4);
  EXPECT_TRUE(has_vertex(s, {1, 1, 0}));
  EXPECT_EQ(s.entities().faces.size(), 2);
  // The inset splits the square into an inner face of 64 and a border of 36, so the total stays
  // 100.
  EXPECT_NEAR(s.area(), 100, 1e-9);
  EXPECT_EQ(s.last_offset, 1);

  const EdgeId first = s.edge({20, 0, 0}, {30, 0, 0});
  const EdgeId second = s.edge({30, 0, 0}, {30, 10, 0});
  EXPECT_EQ(s.run("offset", {{"ids", {first, second}}, {"distance", 2}}).at("edges").size(), 2);
  // The chain turns left at (30, 0), and a positive distance runs on that inner side, so the
  // corner lands 2 back and 2 up.
  EXPECT_TRUE(has_vertex(s, {28, 2, 0}));
  EXPECT_THAT(s.error("offset", {{"ids", {first, inset["edges"][0]}}, {"distance", 2}}),
              testing::EndsWith("the edges must form one chain in one plane"));
  expect_refusals(s, {{"offset", R"({"face": "f999", "distance": 1})", "entity not found: f999"},
                      {"offset", R"({"distance": 1})", "pass `face`, or select faces or a chain of edges"}});
}

TEST(OffsetCommand, PassesOverAFaceThatAnEarlierOffsetCutUp) {
  TestSession s;
  s.face(rectangle_corners({0, 0}, {10, 10}));
  // The squares are 1 apart, so offsetting the first outwards by 2 reaches x = 12 and cuts into
  // the second, which starts at x = 11, before its turn comes.
  s.face(rectangle_corners({11, 0}, {21, 10}));
  s.run("select_all");
  const Json answer = s.run("offset", {{"distance", -2}});
  EXPECT_TRUE(has_vertex(s, {-2, -2, 0}));
  // Edges can be split by later cuts in the same command, so the answer may list only those still
  // in the model.
  for (const Json& edge : answer.at("edges")) EXPECT_TRUE(s.entities().edges.contains(s.id<EdgeId>(edge)));
}

TEST(CurveCommands, ACircleIsDescribedRedividedExplodedAndWelded) {
  TestSession s;
  const Json circle = s.run("circle", {{"center", Vec3{}}, {"radius", 10}});
  const auto curve_of = [&](const Json& edge) { return s.run("entity_info", {{"id", edge}}).at("curve"); };
  EXPECT_EQ(curve_of(circle["edges"][3]).at("type"), "circle");
  // The length is that of the true circle, 2π · 10, not the slightly shorter sum of its straight
  // segments.
  EXPECT_NEAR(curve_of(circle["edges"][3]).at("arc_length").get<double>(), 20 * kPi, 1e-9);

  // The face and one edge are enough to find the curve. Redividing replaces its edges but keeps
  // its id, and leaves the new edges selected for the commands below, which pass no ids.
  const Json square = s.run("curve_segments", {{"ids", {circle["face"], circle["edges"][0]}}, {"segments", 4}});
  EXPECT_EQ(square.at("curve"), circle.at("curve"));
  EXPECT_EQ(Json(s.selection), square.at("edges"));
  EXPECT_NEAR(s.area(), 200, 1e-9);
  expect_refusals(s, {{"weld_edges", "{}", "the edges already belong to curves"}});

  // Exploding only removes the curve: the edges keep their ids and stay selected, ready to be
  // welded again.
  EXPECT_EQ(s.run("explode_curve").at("edges"), square.at("edges"));
  EXPECT_EQ(curve_of(square["edges"][0]), nullptr);
  expect_refusals(s, {{"explode_curve", "{}", "the edges are not part of a curve"}});

  const Json welded = s.run("weld_edges");
  const Json info = curve_of(square["edges"][0]);
  EXPECT_EQ(info.at("id"), welded.at("curve"));
  // Welding does not recover the circle. The same four edges now form a plain polyline, with no
  // radius to report.
  EXPECT_EQ(info.at("type"), "polyline");
  EXPECT_FALSE(info.contains("radius"));
}

TEST(FollowMeCommand, TakesItsPathFromTheSelectionOrFromAFace) {
  TestSession s;
  const FaceId profile = s.face({{0, 1, 1}, {0, 3, 1}, {0, 3, 3}, {0, 1, 3}});
  s.edge({0, 0, 0}, {10, 0, 0});
  s.run("select_all");
  EXPECT_THAT(s.error("follow_me", {{"path", {profile}}}), testing::EndsWith(id_text(profile) + " is not an edge"));
  EXPECT_EQ(s.run("follow_me").at("closed"), false);
  // The 2 × 2 profile carried along the path of 10 gives a volume of 40.
  EXPECT_NEAR(s.volume(), 40, 1e-9);

  // Takes back the solid, so that the second run starts from the flat profile again.
  s.run("undo");
  const FaceId ring = s.face(rectangle_corners({-20, -40}, {20, -1}));
  EXPECT_EQ(s.run("follow_me", {{"path_face", ring}}).at("closed"), true);
}

}  // namespace
}  // namespace qm
