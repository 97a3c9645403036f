#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "model/solids/edge_walks.h"
#include "model/solids/index_loops.h"
#include "model/solids/interior.h"
#include "model/solids/point_table.h"
#include "model/solids/rebuild.h"
#include "model/solids/shells.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/solids.h"

namespace qm {
namespace {

FacePolygon polygon(std::vector<Vec3> corners) {
  const Plane plane = polygon_normal(corners).value();
  return {.outer = std::move(corners), .plane = plane};
}

/// A cube of side 10 with these polygons in place of its top.
Entities cube_topped_by(std::vector<FacePolygon> polygons) {
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (face.plane.normal.z < 0.5) polygons.push_back(face);
  }
  return boolean_rebuild(polygons, {}).value();
}

FacePolygon strip(double from_x, double to_x) { return polygon(rectangle_corners({from_x, 0}, {to_x, 10}, 10)); }

TEST(SolidRebuild, ClosesWhatMisfitsByAHair) {
  const FacePolygon wall = polygon({{4, 0, 0}, {4, 10, 0}, {4, 10, 10}, {4, 0, 10}});
  const std::pair<std::string_view, std::vector<FacePolygon>> cases[]{
      {"pieces that end along the sides", {strip(0, 4), strip(4.0008, 10)}},
      {"a gap", {strip(0, 4), strip(4.005, 10)}},
      {"a doubled face", {strip(0, 10), strip(0, 10)}},
      {"a wall seen from both sides", {strip(0, 4), strip(4, 10), wall, flip_face_polygon(wall)}},
      {"a sliver that stands out", {strip(0, 10), polygon({{0, 0, 10}, {10, 0, 10}, {5, 0, 10.003}})}}};
  for (const auto& [name, top] : cases) {
    const Entities cube = cube_topped_by(top);
    EXPECT_SOUND(cube) << name;
    EXPECT_EQ(solid_issue(cube), std::nullopt) << name;
    EXPECT_NEAR(signed_volume(cube), 1000, 0.01) << name;
  }
  EXPECT_EQ(solid_issue(cube_topped_by({strip(0, 4), strip(4.02, 10)})), SolidIssue::Open);
}

TEST(SolidRebuild, KeepsAThinSolidThatTouchesAnotherAlongAnEdge) {
  std::vector<FacePolygon> faces = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value().faces;
  const SolidOperand slab = solid_check(make_box({10, 10, 0}, {20, 10.002, 10}), {}, {}).value();
  faces.insert(faces.end(), slab.faces.begin(), slab.faces.end());
  const Entities touching = boolean_rebuild(faces, {}).value();
  EXPECT_SOUND(touching);
  EXPECT_EQ(solid_issue(touching), SolidIssue::SelfTouching);
  EXPECT_NEAR(signed_volume(touching), 1000.2, 1e-9);
}

TEST(SolidRebuild, APieceBentFurtherThanAFaceMayBeIsLaidDownAsFlatTriangles) {
  // A corner of the top, shared by two walls, stands 0.01 above the top's other three.
  const Vec3 lifted{10, 10, 10.01};
  std::vector<FacePolygon> faces{polygon({{0, 0, 10}, {10, 0, 10}, lifted, {0, 10, 10}}),
                                 polygon({{10, 0, 0}, {10, 10, 0}, lifted, {10, 0, 10}}),
                                 polygon({{10, 10, 0}, {0, 10, 0}, {0, 10, 10}, lifted})};
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (std::max({face.plane.normal.x, face.plane.normal.y, face.plane.normal.z}) < 0.5) faces.push_back(face);
  }
  const Entities rebuilt = boolean_rebuild(faces, {}).value();
  EXPECT_SOUND(rebuilt);
  EXPECT_EQ(solid_issue(rebuilt), std::nullopt);
  // Over either diagonal of the top: one or two tetrahedra of base 50 and height 0.01 stand on the cube.
  const double tent = signed_volume(rebuilt) - 1000;
  EXPECT_TRUE(std::abs(tent - 0.5 / 3) < 1e-9 || std::abs(tent - 1 / 3.0) < 1e-9) << tent;
}

TEST(SolidRebuild, ACornerThatTheCutPutAHairOffItsPlaneIsCutOffByASmallTriangle) {
  // A corner of the top, shared by two walls that hold it in their planes, stands 0.0005 above the top's other three.
  const Vec3 lifted{10, 10, 10.0005};
  std::vector<FacePolygon> faces{polygon({{0, 0, 10}, {10, 0, 10}, lifted, {0, 10, 10}}),
                                 polygon({{10, 0, 0}, {10, 10, 0}, lifted, {10, 0, 10}}),
                                 polygon({{10, 10, 0}, {0, 10, 0}, {0, 10, 10}, lifted})};
  faces[0].plane = {kUnitZ, -10};
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (std::max({face.plane.normal.x, face.plane.normal.y, face.plane.normal.z}) < 0.5) faces.push_back(face);
  }
  const Entities rebuilt = boolean_rebuild(faces, {}, BentCorners::CutOff).value();
  EXPECT_SOUND(rebuilt);
  EXPECT_EQ(solid_issue(rebuilt), std::nullopt);
  // Only a triangle a fiftieth of an inch across leans: a tetrahedron of base 0.0002 and height 0.0005.
  EXPECT_NEAR(signed_volume(rebuilt), 1000, 1e-7);
  for (const auto& [id, face] : rebuilt.faces) {
    const FacePolygon built = face_polygon_of(rebuilt, face);
    if (built.area() > 0.001) {
      EXPECT_LE(polygon_bend(built), kMostFaceBend);
    }
  }
}

TEST(SolidRebuild, ASideThatTheCutPutAHairOffItsPlaneIsTakenByAStrip) {
  // The top's back side stands 0.0003 to 0.0005 above its front corners, and the walls there hold it in their planes.
  const Vec3 right{10, 10, 10.0005};
  const Vec3 left{0, 10, 10.0003};
  std::vector<FacePolygon> faces{
      polygon({{0, 0, 10}, {10, 0, 10}, right, left}), polygon({{10, 0, 0}, {10, 10, 0}, right, {10, 0, 10}}),
      polygon({{10, 10, 0}, {0, 10, 0}, left, right}), polygon({{0, 10, 0}, {0, 0, 0}, {0, 0, 10}, left})};
  faces[0].plane = {kUnitZ, -10};
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (face.plane.normal.y < -0.5 || face.plane.normal.z < -0.5) faces.push_back(face);
  }
  const Entities rebuilt = boolean_rebuild(faces, {}, BentCorners::CutOff).value();
  EXPECT_SOUND(rebuilt);
  EXPECT_EQ(solid_issue(rebuilt), std::nullopt);
  // The rest of the top keeps its plane, and only a strip a fiftieth of an inch wide leans up to the side: 0.2 square
  // inches standing 0.0004 high at the side on average, as one piece or as two triangles with either diagonal.
  bool kept = false;
  for (const auto& [id, face] : rebuilt.faces) {
    const FacePolygon built = face_polygon_of(rebuilt, face);
    if (built.area() > 1) {
      EXPECT_LE(polygon_bend(built), kMostFaceBend);
    }
    kept = kept || (built.area() > 99 && std::ranges::all_of(built.outer, [](const Vec3& q) { return q.z == 10; }));
  }
  EXPECT_TRUE(kept);
  EXPECT_NEAR(signed_volume(rebuilt), 1000 + 0.2 * 0.0004 / 2, 4e-6);
}

TEST(SolidRebuild, PointsThatASideTakesInOffItsFaceBendNoFace) {
  // The front wall comes in pieces that meet 0.0005 below the top's front side, or on it, and the side takes their
  // corners in.
  const std::pair<std::string_view, std::vector<Vec2>> cases[]{
      {"one corner", {{5, 9.9995}}},
      {"two corners", {{3, 9.9995}, {7, 9.9995}}},
      {"two corners between two on the side", {{1, 10}, {3, 9.9995}, {7, 9.9995}, {9, 10}}}};
  for (const auto& [name, meetings] : cases) {
    std::vector<FacePolygon> faces;
    Vec2 from{0, 10};
    for (std::size_t k = 0; k <= meetings.size(); ++k) {
      const Vec2 to = k < meetings.size() ? meetings[k] : Vec2{10, 10};
      faces.push_back(polygon({{from.x, 0, 0}, {to.x, 0, 0}, {to.x, 0, to.y}, {from.x, 0, from.y}}));
      from = to;
    }
    const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
    for (const FacePolygon& face : cube.faces) {
      if (face.plane.normal.y > -0.5) faces.push_back(face);
    }
    const Entities rebuilt = boolean_rebuild(faces, {}).value();
    EXPECT_SOUND(rebuilt) << name;
    EXPECT_EQ(solid_issue(rebuilt), std::nullopt) << name;
    for (const auto& [id, face] : rebuilt.faces) {
      EXPECT_LE(polygon_bend(face_polygon_of(rebuilt, face)), kMostFaceBend) << name;
    }
    EXPECT_NEAR(signed_volume(rebuilt), 1000, 1e-9) << name;
  }
}

TEST(SolidRebuild, AThinGapFoldedRoundAnEdgeIsClosedWithFlatTriangles) {
  // The top and the right wall each fall short of the front wall by a sliver 0.005 wide at one end, and the gap that
  // the two leave bends round the edge between them.
  const Vec3 short_of{10, 0.005, 10};
  std::vector<FacePolygon> faces{polygon({{0, 0, 10}, short_of, {10, 10, 10}, {0, 10, 10}}),
                                 polygon({{10, 0, 0}, {10, 10, 0}, {10, 10, 10}, short_of})};
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (face.plane.normal.z < 0.5 && face.plane.normal.x < 0.5) faces.push_back(face);
  }
  const Entities rebuilt = boolean_rebuild(faces, {}).value();
  EXPECT_SOUND(rebuilt);
  EXPECT_EQ(solid_issue(rebuilt), std::nullopt);
  EXPECT_NEAR(signed_volume(rebuilt), 1000, 1e-9);
}

TEST(SolidRebuild, AThinGapAlongAnEdgeWhereTheSolidTouchesItselfIsClosed) {
  // The cube touches the block along an edge; its right wall falls short of that edge by a sliver.
  std::vector<FacePolygon> faces{polygon({{10, 0, 0}, {10, 10, 0}, {10, 9.998, 10}, {10, 0, 10}})};
  const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
  for (const FacePolygon& face : cube.faces) {
    if (face.plane.normal.x < 0.5) faces.push_back(face);
  }
  const SolidOperand block = solid_check(make_box({10, 10, 0}, {20, 12, 10}), {}, {}).value();
  faces.insert(faces.end(), block.faces.begin(), block.faces.end());
  const Entities rebuilt = boolean_rebuild(faces, {}).value();
  EXPECT_SOUND(rebuilt);
  EXPECT_EQ(solid_issue(rebuilt), SolidIssue::SelfTouching);
  EXPECT_NEAR(signed_volume(rebuilt), 1200, 1e-9);
}

TEST(SolidRebuild, AWedgeWhoseEndIsTooSmallForAFaceClosesAtThatEnd) {
  // A thin wedge, as a cut leaves where an edge of one solid runs a hair outside a face of the other. At the near end
  // its section is a triangle of 4.1e-7 square inches, less than a face may have, so the pieces come without it; there
  // `a` stands 0.0005 from the slanted side and 0.00052 from `b`, which the weld keeps apart from it because joining
  // the two would fold the wedge's walls onto each other.
  const Vec3 a{0, 0, 0};
  const Vec3 b{0.00052, 0, 0};
  const Vec3 c{0, 0, -0.00158};
  const auto far = [](const Vec3& p) { return Vec3{p.x * 10, 10, p.z * 10}; };
  const std::vector<FacePolygon> faces{polygon({a, b, far(b), far(a)}), polygon({a, far(a), far(c), c}),
                                       polygon({b, c, far(c), far(b)}), polygon({far(a), far(b), far(c)})};
  const Entities wedge = boolean_rebuild(faces, {}).value();
  EXPECT_SOUND(wedge);
  EXPECT_EQ(solid_issue(wedge), std::nullopt);
  // The section grows from its area at the near end tenfold in each direction over the length of 10.
  EXPECT_NEAR(signed_volume(wedge), 0.00052 * 0.00158 / 2 * (1000 - 1) / 2.7, 1e-8);
}

TEST(SolidRebuild, PointsNamedApartStayApartWhereOnePolygonHoldsBoth) {
  // A cube of side 10 with a groove along its top, 0.0008 wide and 1 deep: the ends hold both of its top corners,
  // which lie within the tolerance of each other.
  const Vec3 left{4, 0, 10};
  const Vec3 right{4.0008, 0, 10};
  const Vec3 floor{4.0004, 0, 9};
  const auto back = [](const Vec3& p) { return p + Vec3{0, 10, 0}; };
  const auto facing = [](FacePolygon face, const Vec3& out) {
    return dot(face.plane.normal, out) > 0 ? face : flip_face_polygon(std::move(face));
  };
  const std::vector<Vec3> front{{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, right, floor, left, {0, 0, 10}};
  std::vector<Vec3> rear;
  for (const Vec3& corner : front) rear.push_back(back(corner));
  const std::vector<FacePolygon> faces{strip(0, 4),
                                       strip(4.0008, 10),
                                       facing(polygon({left, back(left), back(floor), floor}), kUnitX),
                                       facing(polygon({floor, back(floor), back(right), right}), -kUnitX),
                                       facing(polygon(front), -kUnitY),
                                       facing(polygon(rear), kUnitY),
                                       facing(polygon(rectangle_corners({0, 0}, {10, 10}, 0)), -kUnitZ),
                                       facing(polygon({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {0, 0, 10}}), -kUnitX),
                                       facing(polygon({{10, 0, 0}, {10, 10, 0}, {10, 10, 10}, {10, 0, 10}}), kUnitX)};
  const std::vector<PointsApart> apart{{left, right}, {back(left), back(right)}};
  const Entities grooved = boolean_rebuild(faces, {}, BentCorners::Kept, apart).value();

  EXPECT_SOUND(grooved);
  EXPECT_EQ(solid_issue(grooved), std::nullopt);
  EXPECT_NEAR(signed_volume(grooved), 1000 - 0.0008 / 2 * 10, 1e-9);
  // Welded, the groove closes up into the top.
  EXPECT_NEAR(signed_volume(boolean_rebuild(faces, {}).value()), 1000, 1e-3);

  // Where no polygon holds both, nothing keeps what lies between them closed, and they are welded.
  const Entities plain = cube_topped_by({strip(0, 4), strip(4.0008, 10)});
  const Entities named = [&] {
    std::vector<FacePolygon> top{strip(0, 4), strip(4.0008, 10)};
    const SolidOperand cube = solid_check(make_box({0, 0, 0}, {10, 10, 10}), {}, {}).value();
    for (const FacePolygon& face : cube.faces) {
      if (face.plane.normal.z < 0.5) top.push_back(face);
    }
    return boolean_rebuild(top, {}, BentCorners::Kept, apart).value();
  }();
  EXPECT_EQ(solid_issue(named), std::nullopt);
  EXPECT_NEAR(signed_volume(named), signed_volume(plain), 1e-12);
}

TEST(SolidRebuild, MergesOnlyNeighboursThatLookAlike) {
  std::vector top{strip(0, 3), strip(3, 6), strip(6, 10)};
  EXPECT_EQ(cube_topped_by(top).faces.size(), 6);
  top.back().attrs.hidden = true;
  EXPECT_EQ(cube_topped_by(top).faces.size(), 7);
}

TEST(SolidRebuild, KeepsFlatNeighboursApartWhereTogetherTheyWouldBeBent) {
  // The top is two flat triangles that meet along a diagonal, one corner 0.0005 above the others: one face of the
  // two would have no one volume.
  const Vec3 lifted{10, 10, 10.0005};
  const Entities tented =
      cube_topped_by({polygon({{0, 0, 10}, {10, 0, 10}, lifted}), polygon({{0, 0, 10}, lifted, {0, 10, 10}})});
  EXPECT_SOUND(tented);
  EXPECT_EQ(tented.faces.size(), 7);
  EXPECT_NEAR(signed_volume(tented), 1000 + 2 * 50 * 0.0005 / 3, 1e-9);
}

TEST(SolidRebuild, KeepsABentStripApartFromTheFlatFaceBesideIt) {
  // The top is parted 0.02 from its edge x = 0, and the strip has one far corner 0.0001 above the plane, as where the
  // cutting met a side of the other solid. Joined, the whole top would lean by that corner.
  const Vec3 lifted{0, 10, 10.0001};
  const Entities topped = cube_topped_by({polygon({{0.02, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0.02, 10, 10}}),
                                          polygon({{0, 0, 10}, {0.02, 0, 10}, {0.02, 10, 10}, lifted})});
  EXPECT_SOUND(topped);
  EXPECT_EQ(topped.faces.size(), 7);
  EXPECT_NEAR(signed_volume(topped), 1000, 0.2 * 0.0001);
  // The edge between the two shows as a parting does.
  std::size_t soft = 0;
  for (const auto& [id, edge] : topped.edges) soft += edge.attrs.soft && edge.attrs.smooth;
  EXPECT_EQ(soft, 1);
}

/// A face that leaves the upright edge through the origin towards `leaving`, walking it up or down; its corners beside
/// the edge, where given, lie towards `corners`.
EdgeWalk walk_leaving(std::size_t face, const Vec3& leaving, bool down, const Vec3& corners = {}) {
  const Vec3 normal = down ? cross(leaving, kUnitZ) : cross(kUnitZ, leaving);
  return {face, normal, down, corners};
}

/// Level, turned from the x axis by `angle` radians.
Vec3 turned(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

TEST(EdgeWalks, FacesAroundAnEdgeTakeTurnsWhereTheSolidOnlyTouchesItself) {
  const Segment edge{{0, 0, 0}, {0, 0, 1}};
  const Vec3 x = kUnitX;
  const Vec3 y = kUnitY;
  const struct {
    std::string_view name;
    std::vector<EdgeWalk> walks;
    bool takes_turns;
    std::vector<std::size_t> order;
  } cases[]{
      {"two boxes meeting along it",
       {walk_leaving(0, -x, true), walk_leaving(1, x, true), walk_leaving(2, -y, false), walk_leaving(3, y, false)},
       true,
       {1, 3, 0, 2}},
      {"two faces folded onto one side",
       {walk_leaving(0, x, true), walk_leaving(1, y, false), walk_leaving(2, -x, false), walk_leaving(3, -y, true)},
       false,
       {0, 1, 2, 3}},
      {"back to back faces leaving it together, the one walking up first",
       {walk_leaving(0, x, true), walk_leaving(1, x, false), walk_leaving(2, -x, false), walk_leaving(3, -x, true)},
       true,
       {1, 0, 2, 3}},
      // A thin solid meets the edge at a knife's edge, its two faces bent by a hair: their planes leave the edge in
      // the wrong order, their corners in the right one.
      {"faces leaving it alike by their planes, in the order of their corners",
       {walk_leaving(0, turned(2e-4), true, turned(-1e-4)), walk_leaving(1, x, false, turned(1e-4)),
        walk_leaving(2, y, true), walk_leaving(3, -x, false)},
       true,
       {0, 1, 2, 3}},
      {"the same, where one of them has no corners that tell",
       {walk_leaving(0, turned(2e-4), true), walk_leaving(1, x, false, turned(1e-4)), walk_leaving(2, y, true),
        walk_leaving(3, -x, false)},
       false,
       {1, 0, 2, 3}},
  };
  for (auto [name, walks, takes_turns, order] : cases) {
    EXPECT_EQ(take_turns_around(edge, walks), takes_turns) << name;
    // Which face comes first round the edge is only where the turning is measured from.
    std::vector<std::size_t> faces;
    for (const EdgeWalk& walk : walks) faces.push_back(walk.face);
    std::ranges::rotate(faces, std::ranges::find(faces, order.front()));
    EXPECT_EQ(faces, order) << name;
  }
}

TEST(IndexLoops, ArePartedWhereTheyTouchAndLoseTheirSpikes) {
  using Loops = std::vector<IndexLoop>;
  EXPECT_EQ(split_index_loop({1, 2, 3, 4, 2, 5}), (Loops{{1, 2, 5}, {2, 3, 4}}));
  EXPECT_EQ(split_index_loop({1, 1, 2, 7, 8, 7, 2, 3, 1}), (Loops{{1, 2, 3}}));
  EXPECT_EQ(split_index_loop({1, 2, 1, 3}), Loops{});
}

TEST(IndexLoops, ShortSidesAreDrawnTogetherUnlessTheyCloseAThinWedge) {
  // Two sides 10 long lie 0.0006 apart: a strip of one face between them, short sides at its ends.
  const std::vector<Vec3> points{{0, 0, 0},   {10, 0, 0}, {0, 0.0006, 0}, {10, 0.0006, 0},     {0, -5, 0},
                                 {10, -5, 0}, {10, 5, 0}, {0, 5, 0},      {0, 0.0003, -0.002}, {10, 0.0003, -0.002}};
  const IndexLoop strip{0, 1, 3, 2};
  const auto joined = [&](std::vector<IndexLoop> loops) {
    std::vector<IndexLoop*> all;
    std::vector<Vec3> normals;
    for (IndexLoop& loop : loops) {
      all.push_back(&loop);
      std::vector<Vec3> at;
      for (const std::uint32_t key : loop) at.push_back(points[key]);
      normals.push_back(polygon_normal(at).value().normal);
    }
    return join_short_sides(points, all, normals, 0.001, 0.0005);
  };
  // Faces of the same plane on either side: the strip vanishes and they meet.
  EXPECT_EQ(joined({strip, {0, 4, 5, 1}, {2, 3, 6, 7}}), (std::vector<std::uint32_t>{0, 1, 0, 1, 4, 5, 6, 7, 8, 9}));
  // The two faces of a sharp edge that runs a hair below the strip: drawn together, they would fold onto each other.
  const std::vector<std::uint32_t> wedge = joined({strip, {1, 0, 8, 9}, {2, 3, 9, 8}});
  EXPECT_EQ(wedge[2], 2);
  EXPECT_EQ(wedge[3], 3);
}

TEST(PointTable, JoinsPointsInTheCellsAtTheEndsOfTheRange) {
  // Far enough out that the cells saturate: their neighbours are looked for without going past the range.
  for (const double far : {1e300, -1e300}) {
    PointTable points(1e-3);
    const std::uint32_t first = points.key({far, far, far});
    EXPECT_EQ(points.key({far, far, far}), first);
    EXPECT_EQ(points.key({far, far, 5e-4}), points.key({far, far, 0}));
    EXPECT_NE(points.key({far, far, 1}), first);
  }
}

TEST(SolidInterior, AgreesWithTheWindingNumberThoughAFaceIsMissing) {
  std::vector<FacePolygon> faces = solid_check(make_sphere(10, 8, 6), {}, {}).value().faces;
  faces.pop_back();
  const SolidInterior interior(faces);
  const std::vector<SolidTriangle> triangles = triangulate_face_polygons(faces);
  for (int i = 0; i < 1000; ++i) {
    const Vec3 point = Vec3(i % 10, i / 10 % 10, i / 100) * 2.1 - Vec3{9.3, 9.4, 9.5};
    EXPECT_EQ(interior.contains(point), winding_number(triangles, point) > 0.5) << i;
  }
}

TEST(SolidInterior, IsToldExactlyWhereTheLineUpAndDownRunsThroughSidesAndCorners) {
  // A pyramid on a square: straight up and down from the points on its axis lies its tip and the corner that its
  // base's triangles share, and from the others the sides between its triangles.
  const std::array<Vec3, 4> base{Vec3{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  std::vector<FacePolygon> faces;
  const auto add = [&](std::vector<Vec3> outer) {
    FacePolygon face;
    face.plane = polygon_normal(outer).value();
    face.outer = std::move(outer);
    faces.push_back(std::move(face));
  };
  add({base[3], base[2], base[1], base[0]});
  for (std::size_t i = 0; i < 4; ++i) add({base[i], base[(i + 1) % 4], {0, 0, 1}});
  const SolidInterior interior(faces);
  const std::vector<std::pair<Vec3, bool>> cases{
      {{0, 0, 0.5}, true},       {{0, 0, 0.999}, true},  {{0.5, 0.5, 0.25}, true}, {{-0.5, 0.5, 0.25}, true},
      {{0, 0.5, 0.25}, true},    {{0.25, 0, 0.5}, true}, {{0, 0, 1.5}, false},     {{0, 0, -0.5}, false},
      {{0.5, 0.5, 0.75}, false}, {{1, 1, 0.5}, false},   {{0, 0.5, 0.75}, false},  {{0.5, 0.5, -1}, false}};
  for (const auto& [point, inside] : cases) {
    EXPECT_EQ(interior.contains(point), inside) << point.x << ' ' << point.y << ' ' << point.z;
  }
}

}  // namespace
}  // namespace qm
