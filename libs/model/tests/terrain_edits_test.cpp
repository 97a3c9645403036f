/*
 * Checks the edits that reshape a terrain stored as faces, edges and vertices: replacing patches,
 * smooving, stamping, draping, adding detail and flipping edges, along with base outlines and the
 * stored ground. Many tests follow one path: gather faces into a TerrainMesh, change its points or
 * triangles, and put the result back in place of the gathered faces. Afterwards they check the
 * topology and that the surface is still a height field, and after a refusal that nothing changed.
 * Lengths that nearly touch are chosen around a tolerance of 0.001, below which points count as
 * one.
 */
#include <cmath>
#include <random>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "model/components/base_outline.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/tolerances.h"
#include "model/edit/draw.h"
#include "model/edit/import.h"
#include "model/terrain/add_detail.h"
#include "model/terrain/drape.h"
#include "model/terrain/flip_edge.h"
#include "model/terrain/smoove.h"
#include "model/terrain/stamp.h"
#include "model/terrain/stored_ground.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/terrains.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using testing::IsEmpty;
using testing::SizeIs;

std::vector<FaceId> all_faces(const Entities& entities) { return entities.faces.ids(); }

/// The height of the terrain's surface at a plan point.
double height_at(const Entities& entities, Vec2 at) {
  // The mesh and its index are built anew for each call, so the answer follows the latest edit.
  // The point must lie over the terrain, or there is no value to read.
  const TerrainMesh mesh = whole_terrain(entities);
  return TerrainIndex(mesh).height(at).value().second;
}

/// The terrain vertex nearest a plan point.
VertexId vertex_near(const Entities& entities, Vec2 at) {
  // Heights are ignored, so of two vertices above each other the first in the table wins, as it
  // does in any tie. An empty terrain has no answer, and value() throws.
  std::optional<VertexId> best;
  double best_distance = kInfinity;
  for (const auto& [id, vertex] : entities.vertices) {
    const double d = distance(Vec2{vertex.position.x, vertex.position.y}, at);
    if (d < best_distance) {
      best = id;
      best_distance = d;
    }
  }
  return best.value();
}

TEST(TerrainFaces, GatheringAQuadrilateralGivesTwoTrianglesAndItsEdgesAttributes) {
  Entities entities;
  const FaceId quad = add_face_outline(entities, rectangle_corners({0, 0}, {10, 10})).value();
  // With the four sides hidden, the new diagonal can be told from them after the replacement: it
  // must come out soft, smooth and visible.
  for (const auto& [id, edge] : entities.edges) entities.edges.at_mut(id).attrs.hidden = true;
  // Face 999 does not exist and is passed over without an error. Only the four real sides carry
  // attributes in the mesh; the diagonal has no entry.
  const TerrainMesh mesh = terrain_mesh_from_faces(entities, std::vector{FaceId{999}, quad}).value();
  EXPECT_EQ(mesh.points.size(), 4);
  EXPECT_EQ(mesh.triangles.size(), 2);
  EXPECT_EQ(mesh.edge_attrs.size(), 4);
  EXPECT_THAT(mesh.triangle_faces, testing::Each(quad));
  const std::vector<FaceId> made = replace_terrain_faces(entities, std::vector{quad}, mesh).value();
  EXPECT_THAT(made, SizeIs(2));
  EXPECT_SOUND(entities);
  int soft = 0;
  for (const auto& [id, edge] : entities.edges) {
    soft += edge.attrs.soft && edge.attrs.smooth && !edge.attrs.hidden;
    // The sides stay hidden and hard while the diagonal is soft and visible, so each edge is
    // exactly one of the two.
    EXPECT_EQ(edge.attrs.hidden, !edge.attrs.soft);
  }
  EXPECT_EQ(soft, 1);
}

TEST(TerrainFaces, ACornerInLineWithItsNeighboursStaysACornerOfTheTriangles) {
  // The top side of the square runs through (5, 10), where the two faces above meet it; the outline starts at each
  // of its corners in turn.
  const std::vector<Vec3> square{{5, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  for (std::size_t start = 0; start < square.size(); ++start) {
    SCOPED_TRACE(start);
    Entities entities;
    std::vector<Vec3> outline = square;
    std::ranges::rotate(outline, outline.begin() + static_cast<std::ptrdiff_t>(start));
    const FaceId below = add_face_outline(entities, outline).value();
    add_face_outline(entities, std::vector<Vec3>{{0, 10, 0}, {5, 10, 0}, {5, 15, 0}}).value();
    add_face_outline(entities, std::vector<Vec3>{{5, 10, 0}, {10, 10, 0}, {5, 15, 0}}).value();
    ASSERT_EQ(face_vertices(entities, below).size(), 5);

    const TerrainMesh mesh = terrain_mesh_from_faces(entities, std::vector{below}).value();
    // The area alone would not show that (5, 10) was left out, since it lies on a straight side.
    // Without it as a corner, the long side would run past the vertex that the two faces above
    // share.
    std::set<std::uint32_t> corners;
    for (const TriangleIndices& triangle : mesh.triangles) corners.insert(triangle.begin(), triangle.end());
    EXPECT_EQ(corners.size(), 5);
    EXPECT_NEAR(mesh_plan_area(mesh), 100, 1e-9);
    replace_terrain_faces(entities, std::vector{below}, mesh).value();
    EXPECT_SOUND(entities);
    EXPECT_EQ(height_field_fault(entities), "");
  }
}

TEST(TerrainFaces, ACornerAllButInLineWithItsNeighboursIsCutIntoNoSliver) {
  // (10, 6.88) lies a millionth of an inch inside the line of its neighbours: the triangle of those three corners
  // would be narrower in plan than the tolerance and stand upright once they are set at other heights.
  const std::vector<Vec3> outline{{0, 0, 0}, {10, 0, 0}, {10, 6.88, 0}, {9.99999, 7.49, 0}, {0, 7.49, 0}};
  for (std::size_t start = 0; start < outline.size(); ++start) {
    SCOPED_TRACE(start);
    Entities entities;
    std::vector<Vec3> turned = outline;
    std::ranges::rotate(turned, turned.begin() + static_cast<std::ptrdiff_t>(start));
    const FaceId face = add_face_outline(entities, turned).value();
    const TerrainMesh mesh = terrain_mesh_from_faces(entities, std::vector{face}).value();
    // Avoiding the sliver must not cost any ground: the triangles still cover the whole outline.
    EXPECT_NEAR(mesh_plan_area(mesh), mesh_plan_area(whole_terrain(entities)), 1e-9);
    for (const auto& [a, b, c] : mesh.triangles) {
      EXPECT_GT(triangle_plan_width(mesh.points[a], mesh.points[b], mesh.points[c]), kTolerance);
    }
  }
}

TEST(TerrainFaces, ReplacingAPatchKeepsItsRimAndWhatTheUserSet) {
  Entities entities = grid_terrain(4, 4);
  const MaterialId grass{7};
  for (const FaceId id : all_faces(entities)) entities.faces.at_mut(id).attrs.front_material = grass;
  // Face 10 is an inner triangle, so the patch is that face and the three across its sides.
  const std::vector<FaceId> patch = faces_with_edge_neighbours(entities, std::vector{all_faces(entities)[10]});
  EXPECT_THAT(patch, SizeIs(4));
  std::set<VertexId> rim;
  for (const FaceId id : patch) {
    for (const VertexId v : face_vertices(entities, id)) rim.insert(v);
  }
  const TerrainMesh mesh = terrain_mesh_from_faces(entities, patch).value();
  const std::vector<FaceId> made = replace_terrain_faces(entities, patch, mesh).value();
  EXPECT_TRUE(std::ranges::is_sorted(made));
  EXPECT_THAT(made, SizeIs(4));
  // The replacements get fresh ids above those of the old faces, so an old id never comes to mean
  // a new face.
  EXPECT_GT(made.front(), patch.back());
  // The vertices on the rim are shared with faces outside the patch. They have to survive with
  // their ids, or the patch would come loose from its surroundings.
  for (const VertexId v : rim) EXPECT_TRUE(entities.vertices.contains(v));
  EXPECT_EQ(entities.faces.size(), 32);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  for (const auto& [id, face] : entities.faces) EXPECT_EQ(face.attrs.front_material, grass);
}

TEST(TerrainFaces, AnEditBesideAWallLeavesTheWall) {
  Entities entities = grid_terrain(4, 4);
  // A skirt hanging from the grid's south border, which an edit that keeps only triangles with a plan area drops.
  const FaceId wall =
      add_face_outline(entities, std::vector<Vec3>{{0, 0, 0}, {0, 0, -10}, {20, 0, -10}, {20, 0, 0}}).value();
  const TerrainMesh gathered = whole_terrain(entities);
  TerrainMesh edited = gathered;
  // The wall has no area in plan, so its triangles go here, and the mesh no longer refers to the
  // wall's face.
  orient_terrain_triangles(edited);
  for (Vec3& point : edited.points) point.z += point.z == 0 ? 1 : 0;
  // The oriented mesh also stands for what was gathered. Passing the first mesh instead would
  // count the wall among the faces to replace, with nothing to put back for it.
  ASSERT_OK(replace_gathered_faces(entities, edited, edited));
  EXPECT_TRUE(entities.faces.contains(wall));
  EXPECT_EQ(entities.faces.size(), 32 + 1);
  EXPECT_SOUND(entities);
  // Smoove keeps what it gathers, the wall's triangles too.
  ASSERT_GT(smoove_terrain(entities, {10, 0, 0}, 15, 5).value(), 0);
  EXPECT_SOUND(entities);
}

TEST(TerrainFaces, ATriangleTooSmallToKeepFailsTheReplacementInsteadOfLeavingAHole) {
  Entities entities = grid_terrain(4, 4);
  const Entities before = entities;
  const TerrainMesh gathered = whole_terrain(entities);
  TerrainMesh edited = gathered;
  // Sides longer than the tolerance around less than the smallest face area, as a pad's corner cuts near a border.
  const std::uint32_t a = add_terrain_point(edited, {40, 40.0012, 0}).value();
  const std::uint32_t b = add_terrain_point(edited, {40.0024, 40.0012, 0}).value();
  const std::uint32_t c = add_terrain_point(edited, {40.0012, 40.0016, 0}).value();
  // The triangle is 0.0024 long and 0.0004 high, an area of 0.00000048. Its shortest sides are
  // about 0.00126, so its corners do not merge and it fails by its area. It stands 0.0012 beyond
  // the grid's corner, so it does not merge with that vertex either.
  ASSERT_OK(add_terrain_triangle(edited, {a, b, c}));
  EXPECT_REFUSED(replace_gathered_faces(entities, gathered, edited),
                 "degenerate geometry: a triangle of the edited terrain is too small to keep");
  // The replacement fails as a whole: none of the old faces may be gone when a new one cannot be
  // made.
  EXPECT_EQ(entities, before);
}

/// The index of the mesh point at a plan position.
std::uint32_t point_at(const TerrainMesh& mesh, Vec2 at) {
  // The position must be that of an existing point, to within a billionth. Otherwise the result is
  // the number of points, which is no valid index.
  const auto found = std::ranges::find_if(mesh.points, [&](const Vec3& p) { return distance(p.xy(), at) < 1e-9; });
  return static_cast<std::uint32_t>(found - mesh.points.begin());
}

TEST(TerrainFaces, PointsLevelledOntoEachOtherAcrossASliverPressItFlat) {
  // A steep line from u to v with a point just beside it on either side, 0.0006 apart in plan but 0.006 in height.
  const std::vector<Vec3> points{{0, 0, 0},   {10, 0, 10},        {5, 10, 5},
                                 {5, -10, 5}, {5, 0.0003, 5.003}, {5, -0.0003, 4.997}};
  const std::vector<TriangleIndices> triangles{{0, 1, 4}, {1, 2, 4}, {2, 0, 4}, {1, 0, 5}, {0, 3, 5}, {3, 1, 5}};
  Entities entities = terrain_entities(terrain_mesh_from_points(points, triangles).value());
  const TerrainMesh gathered = whole_terrain(entities);
  TerrainMesh levelled = gathered;
  // Before this the two points are about 0.006 apart because of their heights. Level, only the
  // 0.0006 in plan is left, which is within the tolerance, so they become one vertex.
  for (const Vec2 at : {Vec2{5, 0.0003}, Vec2{5, -0.0003}}) levelled.points[point_at(gathered, at)].z = 5;
  ASSERT_OK(replace_gathered_faces(entities, gathered, levelled));
  // The two slivers along the line weld onto each other's corners from either side and cover nothing.
  EXPECT_EQ(entities.faces.size(), 4);
  // The old line from u to v is gone because both triangles that had it as a side were the
  // slivers. The four outer triangles now meet in the merged point.
  EXPECT_FALSE(edge_between(entities, vertex_near(entities, {0, 0}), vertex_near(entities, {10, 0})));
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
}

TEST(TerrainFaces, PointsLevelledOntoEachOtherAroundAFanLeaveTheGroundBeyondThem) {
  // Two points 0.0009 apart in plan and 0.004 in height beside the centre of a fan, with two more of its corners
  // beyond them: once level, they are one, and the fan turns out to that corner and back over the ground beyond.
  const std::vector<Vec3> points{{0, 0, 0},  {0.005, 0, 0}, {2, 0.08, 1}, {2, 0.16, 1}, {0.005, 0.0009, 0.004},
                                 {0, 10, 0}, {-10, 0, 0},   {0, -10, 0}};
  const std::vector<TriangleIndices> triangles{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6},
                                               {0, 6, 7}, {0, 7, 1}, {7, 2, 1}, {4, 3, 5}};
  Entities entities = terrain_entities(terrain_mesh_from_points(points, triangles).value());
  const TerrainMesh gathered = whole_terrain(entities);
  TerrainMesh levelled = gathered;
  // The point drops from 0.004 to 0, which leaves it 0.0009 from its neighbour at (0.005, 0, 0),
  // close enough to merge. Two of the nine triangles vanish with it.
  levelled.points[point_at(gathered, {0.005, 0.0009})].z = 0;
  ASSERT_OK(replace_gathered_faces(entities, gathered, levelled));
  EXPECT_EQ(entities.faces.size(), 7);
  // This point lies on the triangle between the centre and the two far corners at x = 2, where the
  // height is half of x. That ground must still be there after the merge.
  EXPECT_TRUE(face_at_point(entities, {1.5, 0.1, 0.75}));
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
}

TEST(TerrainFaces, ALevelledPointIsNotDrawnOntoASliverBesideThePatch) {
  // The patch north of the line from (0, 0) to (10, 0), with a steep sliver just south of it.
  const std::vector<Vec3> points{{0, 0, 0},  {10, 0, 0}, {5, 10, 0}, {9, 0.005, 0.2}, {0.5, -0.0004, 0.0556},
                                 {5, -10, 0}};
  Entities entities = terrain_entities(
      terrain_mesh_from_points(
          points, std::vector<TriangleIndices>{{0, 1, 3}, {1, 2, 3}, {2, 0, 3}, {0, 4, 1}, {4, 5, 1}, {0, 5, 4}})
          .value());
  // The patch is chosen by its corners: a face with a vertex south of the line, such as the
  // sliver, stays outside and is not gathered.
  std::vector<FaceId> patch;
  for (const auto& [id, face] : entities.faces) {
    if (std::ranges::none_of(face_vertices(entities, id),
                             [&](VertexId v) { return entities.vertices.at(v).position.y < 0; })) {
      patch.push_back(id);
    }
  }
  ASSERT_THAT(patch, SizeIs(3));
  const TerrainMesh gathered = terrain_mesh_from_faces(entities, patch).value();
  TerrainMesh edited = gathered;
  // The side from (0, 0) now runs within the tolerance of the sliver's corner.
  edited.points[point_at(gathered, {9, 0.005})].z = 1;
  ASSERT_OK(replace_gathered_faces(entities, gathered, edited));
  // Three faces in the patch and three outside it, as before: the near corner was not taken into
  // the patch's side.
  EXPECT_EQ(entities.faces.size(), 6);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
}

TEST(TerrainFaces, ShiftingVerticallyRefitsFlatFacesAndFoldsBentOnes) {
  Entities entities;
  const FaceId quad = add_face_outline(entities, rectangle_corners({0, 0}, {10, 10})).value();
  ASSERT_OK(shift_vertices_vertically(entities, [](const Vec3&) { return 0.0; }));
  ASSERT_OK(shift_vertices_vertically(entities, [](const Vec3&) { return 3.0; }));
  // A shift of the whole face leaves it flat, so it keeps its id and only its plane is fitted
  // again.
  EXPECT_TRUE(entities.faces.contains(quad));
  EXPECT_NEAR(entities.faces.at(quad).plane.signed_distance({5, 5, 3}), 0, 1e-12);
  // An empty result leaves a vertex where it is. Only the corner (10, 10) rises, which bends the
  // square, so it has to become two triangles.
  ASSERT_OK(shift_vertices_vertically(entities, [](const Vec3& p) -> std::optional<double> {
    return p.x > 5 && p.y > 5 ? std::optional(2.0) : std::nullopt;
  }));
  EXPECT_EQ(entities.faces.size(), 2);
  EXPECT_SOUND(entities);
  const Entities before = entities;
  EXPECT_REFUSED(shift_vertices_vertically(entities, [](const Vec3&) { return 2e9; }), "value out of range");
  // The refused shift would have moved each vertex, so this also shows that no part of it was
  // carried out.
  EXPECT_EQ(entities, before);
}

TEST(Smoove, RaisesAHillWithACosineFalloffAndCountsPoints) {
  Entities entities = grid_terrain(8, 8);
  // The count is the centre, the four points 10 away and the four diagonal ones 14.1 away. The
  // points at exactly 20 lie on the rim, where the falloff is zero, and are not counted.
  EXPECT_EQ(smoove_terrain(entities, {40, 40, 0}, 20, 4).value(), 1 + 4 + 4);
  EXPECT_DOUBLE_EQ(entities.vertices.at(vertex_near(entities, {40, 40})).position.z, 4);
  // Halfway out the falloff is (1 + cos(90°)) / 2 = 0.5, so 2 of the 4 remain.
  EXPECT_NEAR(entities.vertices.at(vertex_near(entities, {50, 40})).position.z, 2, 1e-12);
  EXPECT_EQ(entities.vertices.at(vertex_near(entities, {60, 40})).position.z, 0);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");

  const Entities before = entities;
  // A circle that misses the terrain is no error: it moves no points and changes nothing.
  EXPECT_EQ(smoove_terrain(entities, {500, 500, 0}, 20, 4).value(), 0);
  EXPECT_EQ(entities, before);
  // The radius must be more than the tolerance: 0.001 itself is refused, while 0.0011 at the end
  // is accepted.
  EXPECT_REFUSED(smoove_terrain(entities, {40, 40, 0}, 0.001, 1), "value out of range");
  EXPECT_REFUSED(smoove_terrain(entities, {40, 40, NAN}, 10, 1), "non-finite number");
  EXPECT_TRUE(smoove_terrain(entities, {40, 40, 0}, 0.0011, 1));
}

TEST(Smoove, LeavesFacesThatOnlyReachIntoTheCornersOfItsBox) {
  Entities entities = grid_terrain(8, 8);
  const std::vector<FaceId> faces = all_faces(entities);
  // Looks for a face with a corner inside the square from 28 to 52 but none nearer than 12 to the
  // centre. A corner at (50, 50) is such a case: it is in the square, yet 14.1 away.
  const auto found = std::ranges::find_if(faces, [&](FaceId id) {
    const auto vertices = face_vertices(entities, id);
    return std::ranges::all_of(vertices,
                               [&](VertexId v) {
                                 const Vec3 p = entities.vertices.at(v).position;
                                 return distance(Vec2{p.x, p.y}, Vec2{40, 40}) >= 12;
                               }) &&
           std::ranges::any_of(vertices, [&](VertexId v) {
             const Vec3 p = entities.vertices.at(v).position;
             return p.x >= 28 && p.x <= 52 && p.y >= 28 && p.y <= 52;
           });
  });
  ASSERT_NE(found, faces.end());
  const FaceId far = *found;
  smoove_terrain(entities, {40, 40, 0}, 12, 4).value();
  // The face keeps its id, which it would lose if it had been gathered and replaced.
  EXPECT_TRUE(entities.faces.contains(far));
}

TEST(Stamp, PressesALevelPadWithEdgesAlongItsOutline) {
  Entities entities = grid_terrain(10, 10);
  // Tilts the ground so that its height is a tenth of x. On level ground the checks outside the
  // pad could not tell untouched points from ones pressed to some other height. The loop runs over
  // the ids rather than the table that it changes.
  for (const auto& [id, vertex] : entities.vertices.ids() | std::views::transform([&](VertexId v) {
                                    return std::pair{v, entities.vertices.at(v)};
                                  })) {
    move_vertex(entities, id, vertex.position + Vec3{0, 0, vertex.position.x / 10});
  }
  // Each face stores its plane, which has to be fitted to the moved corners before the terrain
  // counts as sound and can be edited.
  for (const FaceId id : all_faces(entities)) {
    const std::optional<Plane> plane = polygon_normal(loop_points(entities, entities.faces.at(id).outer));
    entities.faces.at_mut(id).plane = *plane;
  }
  ASSERT_EQ(first_fault(entities), "");
  // The outline floats at 99, but only its place in plan matters: the pad is pressed to the height
  // of 6 that the call gives.
  const std::vector<Vec3> house = rectangle_corners({33, 33}, {57, 61}, 99);
  const Entities clockwise_copy = entities;
  const auto moved = stamp_footprint(entities, house, 10, 6);
  ASSERT_OK(moved);
  EXPECT_GT(*moved, 0);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  for (const Vec2 inside : {Vec2{34, 34}, Vec2{45, 50}, Vec2{56.9, 60.9}})
    EXPECT_NEAR(height_at(entities, inside), 6, 1e-9);
  // Both points are farther from the pad than the band of 10: (20, 20) is 13 west of its side at
  // 33, and (75, 50) is 18 east of the one at 57. They keep the tilted height.
  for (const Vec2 beyond : {Vec2{20, 20}, Vec2{75, 50}}) EXPECT_NEAR(height_at(entities, beyond), beyond.x / 10, 1e-9);
  for (const Vec3& corner : house) EXPECT_TRUE(find_vertex_at(entities, {corner.x, corner.y, 6}));

  // The same outline in the other direction must move the same number of points, so callers need
  // not care how a footprint winds.
  Entities turned = clockwise_copy;
  std::vector<Vec3> reversed = house;
  std::ranges::reverse(reversed);
  EXPECT_EQ(stamp_footprint(turned, reversed, 10, 6).value(), *moved);
}

TEST(Stamp, RefusesFootprintsWithoutAreaOrBesideTheTerrain) {
  Entities entities = grid_terrain(4, 4);
  const Entities before = entities;
  const struct {
    std::vector<Vec3> outline;
    double offset;
    const char* message;
  } cases[] = {
      {rectangle_corners({5, 5}, {15, 15}), -1, "value out of range"},
      {{{0, 0, 0}, {10, 0, 0}, {0, 0, 0}}, 1, "degenerate geometry: the footprint has no area in plan"},
      {{{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1, "degenerate geometry: the footprint has no area in plan"},
      {{}, 1, "degenerate geometry: the footprint has no area in plan"},
      {rectangle_corners({100, 100}, {110, 110}), 1, "not allowed: the footprint is not above the terrain"},
      {rectangle_corners({5, 5}, {NAN, 15}), 1, "non-finite number"},
  };
  // The cases share one terrain, so each refusal also has to leave it as it was for the next.
  for (const auto& [outline, offset, message] : cases) {
    EXPECT_REFUSED(stamp_footprint(entities, outline, offset, 0), message);
    EXPECT_EQ(entities, before);
  }
  // The outline is a circle of radius 15 around the middle of the grid. It has area and lies above
  // the terrain, so its number of corners is the only reason to refuse it.
  std::vector<Vec3> many;
  for (int i = 0; i < 10'001; ++i)
    many.push_back({20 + 15 * std::cos(i * kTau / 10'001), 20 + 15 * std::sin(i * kTau / 10'001), 0});
  EXPECT_REFUSED(stamp_footprint(entities, many, 0, 0), "limit exceeded: footprint outline");
}

TEST(Stamp, WithoutABandOnlyThePointsUnderTheFootprintMove) {
  Entities entities = grid_terrain(4, 4);
  // The grid points at 10, 20 and 30 in each direction make the nine. Those on the outline itself
  // count as under the footprint.
  EXPECT_EQ(stamp_footprint(entities, rectangle_corners({10, 10}, {30, 30}), 0, 5).value(), 9);
  EXPECT_DOUBLE_EQ(height_at(entities, {20, 20}), 5);
  // This point is beyond the pad, in a triangle with no corner that moved, so it stays at 0.
  EXPECT_EQ(height_at(entities, {38, 2}), 0);
  EXPECT_SOUND(entities);
}

TEST(Drape, SplitsTheFacesAlongThePiecesAtTheirHeight) {
  Entities entities = grid_terrain(3, 1);
  // The path floats at 50 and overhangs the terrain by 5 at both ends. Its pieces must lie at the
  // ground's height and add up to 30, the part above the terrain.
  const std::vector<Segment> path{{{-5, 5, 50}, {35, 5, 50}}};
  const std::vector<EdgeId> edges = drape_edges(entities, path).value();
  // There are three cells to cross, so fewer than three pieces would mean that a grid line was
  // crossed without a split.
  EXPECT_GE(edges.size(), 3);
  double along = 0;
  for (const EdgeId id : edges) {
    const Segment ends = edge_points(entities, id).value();
    EXPECT_NEAR(ends.a.y, 5, 1e-9);
    EXPECT_EQ(ends.a.z, 0);
    along += distance(ends.a, ends.b);
  }
  EXPECT_NEAR(along, 30, 1e-9);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");

  const Entities before = entities;
  EXPECT_REFUSED(drape_edges(entities, std::vector<Segment>{{{100, 5, 0}, {120, 5, 0}}}),
                 "not allowed: nothing to drape onto: no face lies above or below the edges");
  EXPECT_EQ(entities, before);
}

TEST(Drape, ALoopAroundAGapLeavesNoFaceThere) {
  Entities entities = grid_terrain(3, 3);
  // The same index is used twice on purpose: once the first face is gone, the next one moves into
  // its place. Together they are the two triangles of the middle cell.
  remove_face(entities, all_faces(entities)[8]);
  remove_face(entities, all_faces(entities)[8]);
  ASSERT_EQ(first_fault(entities), "");
  const std::size_t faces = entities.faces.size();
  // The loop runs around the gap from 10 to 20 without touching it. Closing it must split the
  // faces that it crosses, but must not fill the ring of edges around the gap with a new face.
  const std::vector<Segment> square{
      {{8, 8, 0}, {22, 8, 0}}, {{22, 8, 0}, {22, 22, 0}}, {{22, 22, 0}, {8, 22, 0}}, {{8, 22, 0}, {8, 8, 0}}};
  ASSERT_OK(drape_edges(entities, square));
  EXPECT_SOUND(entities);
  EXPECT_FALSE(face_at_point(entities, {15, 15, 0}));
  EXPECT_GT(entities.faces.size(), faces);
}

TEST(Drape, ALineAcrossTheTipsOfNeedlesPinchesThemOffWithoutAHole) {
  // Three needles between two broad triangles, all meeting at the origin; a line crosses them all within a
  // ten-thousandth of an inch, so one point stands for every side it crosses there.
  const std::vector<Vec3> points{{0, 0, 0},     {10, -10, 0},  {10, 0, 0}, {10, 0.01, 0},
                                 {10, 0.02, 0}, {10, 0.03, 0}, {10, 10, 0}};
  // The side of the top needle comes first, so the point stands where that line crosses it, just above the others.
  const std::vector<TriangleIndices> triangles{{0, 5, 6}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}};
  Entities entities = terrain_entities(terrain_mesh_from_points(points, triangles).value());
  // The outer triangle from the origin to (10, -10) and (10, 10) has an area of 100. A needle lost
  // at its tip would hardly show in it, so the edges are checked as well.
  const double area = mesh_plan_area(whole_terrain(entities));
  // At x = 0.02 the sides of the needles are at y = 0, 0.00002, 0.00004 and 0.00006, far closer
  // together than the tolerance.
  ASSERT_OK(drape_edges(entities, std::vector<Segment>{{{0.02, -1, 0}, {0.02, 1, 0}}}));
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  EXPECT_NEAR(mesh_plan_area(whole_terrain(entities)), area, 1e-6);
  for (const auto& [id, edge] : entities.edges) {
    const Segment ends = edge_points(entities, id).value();
    // The border is the side at x = 10 and the two slanted sides, which are known by their
    // direction. The other edges must have a face on both sides, since a hole would leave one of
    // them with a single face.
    const bool on_border = (ends.a.x == 10 && ends.b.x == 10) ||
                           std::abs(cross(ends.b.xy() - ends.a.xy(), Vec2{1, -1})) < 1e-9 ||
                           std::abs(cross(ends.b.xy() - ends.a.xy(), Vec2{1, 1})) < 1e-9;
    EXPECT_EQ(edge.faces.size(), on_border ? 1 : 2) << "e" << id.value;
  }
}

TEST(Drape, ATriangleWithEverySideLongerThanTheToleranceIsKeptHoweverSmall) {
  // Two lines that cut a triangle of 0.96 millionths of a square inch off the grid corner (10, 10): its sides are
  // 0.0013, 0.0016 and 0.00163 long, and each corner stands more than the tolerance from the side across it.
  Entities entities = grid_terrain(2, 2);
  const std::vector<Segment> lines{{{11.2, 9.5, 0}, {9.9988, 10.0005, 0}},
                                   {{9.9988, 10.0005, 0}, {11.1988, 11.1005, 0}}};
  ASSERT_OK(drape_edges(entities, lines));
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  EXPECT_NEAR(mesh_plan_area(whole_terrain(entities)), 400, 1e-9);
  for (const auto& [id, edge] : entities.edges) {
    const Segment ends = edge_points(entities, id).value();
    // The border coordinates are exactly 0 and 20, so plain equality is enough to find edges that
    // lie along it.
    const auto at_side = [](double a, double b) { return a == b && (a == 0 || a == 20); };
    const bool on_border = at_side(ends.a.x, ends.b.x) || at_side(ends.a.y, ends.b.y);
    EXPECT_EQ(edge.faces.size(), on_border ? 1 : 2) << "e" << id.value;
  }
}

TEST(Drape, StopsAtTheLimitOfPiecesWithoutChangingAnything) {
  Entities entities = grid_terrain(1, 1, 1);
  // Each segment crosses the diagonal of the only cell and gives two pieces. Half the limit plus
  // one segment therefore comes to more than the limit, though the number of segments is far below
  // it.
  std::vector<Segment> segments(kMaxDrapedPieces / 2 + 1, Segment{{0.1, 0.5, 0}, {0.9, 0.5, 0}});
  const Entities before = entities;
  EXPECT_REFUSED(drape_edges(entities, segments), "limit exceeded: draped pieces");
  EXPECT_EQ(entities, before);
}

TEST(AddDetail, RefinesTheChosenFacesAndTheirNeighboursWithoutCracks) {
  Entities entities = grid_terrain(4, 4);
  const FaceId chosen = all_faces(entities)[10];
  // Gathers the faces that are neither the chosen one nor across one of its sides. They must keep
  // their ids, because no midpoint falls on their sides.
  const std::vector<FaceId> untouched = [&] {
    std::vector<FaceId> ids;
    const std::vector<FaceId> around = faces_with_edge_neighbours(entities, std::vector{chosen});
    for (const FaceId id : all_faces(entities))
      if (std::ranges::find(around, id) == around.end()) ids.push_back(id);
    return ids;
  }();
  const std::vector<FaceId> made = add_terrain_detail(entities, std::vector{chosen, chosen}).value();
  // The chosen triangle becomes four, and each of its three neighbours two, because a midpoint now
  // lies on the side that they share. Naming the face twice does not split it twice.
  EXPECT_THAT(made, SizeIs(4 + 3 * 2));
  for (const FaceId id : untouched) EXPECT_TRUE(entities.faces.contains(id));
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  // An empty selection is an error, while a selection whose ids no longer exist gives an empty
  // result.
  EXPECT_REFUSED(add_terrain_detail(entities, {}), "empty selection");
  EXPECT_THAT(add_terrain_detail(entities, std::vector{FaceId{99'999}}).value(), IsEmpty());
}

TEST(AddDetail, InsertsAVertexOnTheSurfaceOrRaisesTheOneThere) {
  Entities entities = grid_terrain(4, 4);
  smoove_terrain(entities, {20, 20, 0}, 30, 8).value();
  const double surface = height_at(entities, {13, 17});
  const std::size_t faces = entities.faces.size();
  const VertexId inside = insert_terrain_vertex(entities, {13, 17, 0}, 0).value();
  EXPECT_NEAR(entities.vertices.at(inside).position.z, surface, 1e-9);
  // The point falls inside one triangle, which becomes three, so there are two faces more.
  EXPECT_EQ(entities.faces.size(), faces + 2);
  const VertexId corner = vertex_near(entities, {20, 20});
  const std::size_t vertices = entities.vertices.size();
  const double z = entities.vertices.at(corner).position.z;
  // The place is 0.0005 beside an existing vertex, within the tolerance. That vertex is raised by
  // 3 and keeps its own position in plan, and no new one is made.
  const VertexId raised = insert_terrain_vertex(entities, {20.0005, 20, 0}, 3).value();
  EXPECT_EQ(entities.vertices.size(), vertices);
  EXPECT_EQ(entities.vertices.at(raised).position, (Vec3{20, 20, z + 3}));
  insert_terrain_vertex(entities, {25, 30, 0}, 0).value();  // on a grid line: both its triangles split
  EXPECT_EQ(entities.faces.size(), faces + 2 + 2);
  EXPECT_SOUND(entities);
  EXPECT_EQ(height_field_fault(entities), "");
  const Entities before = entities;
  EXPECT_REFUSED(insert_terrain_vertex(entities, {60, 20, 0}, 0), "not allowed: the point is not above the terrain");
  EXPECT_REFUSED(insert_terrain_vertex(entities, {20, 20, 0}, NAN), "non-finite number");
  EXPECT_EQ(entities, before);
}

TEST(FlipEdge, TurnsTheDiagonalAndBackKeepingItsAttributes) {
  Entities entities = grid_terrain(1, 1);
  const EdgeId diagonal = flip_edge_near(entities, {4, 5, 0}).value();
  EXPECT_TRUE(entities.edges.at(diagonal).attrs.soft);
  const Segment before = edge_points(entities, diagonal).value();
  const EdgeId flipped = flip_terrain_edge(entities, diagonal).value();
  const Segment after = edge_points(entities, flipped).value();
  // The cell is a square, so its two diagonals are at right angles and the product is zero.
  EXPECT_NEAR(dot(after.b - after.a, before.b - before.a), 0, 1e-9);
  EXPECT_TRUE(entities.edges.at(flipped).attrs.soft && entities.edges.at(flipped).attrs.smooth);
  int hard = 0;
  for (const auto& [id, edge] : entities.edges) hard += !edge.attrs.soft;
  // Only the four sides may be hard. If the flip dropped the soft attribute, the new diagonal
  // would make a fifth.
  EXPECT_EQ(hard, 4);
  for (const auto& [id, face] : entities.faces) EXPECT_GT(face.plane.normal.z, 0);
  EXPECT_SOUND(entities);
  const EdgeId back = flip_terrain_edge(entities, flipped).value();
  // Flipping back restores the line but not the id: each flip makes a new edge, so an id held from
  // before must not be used again.
  EXPECT_NE(back, diagonal);
  const Segment again = edge_points(entities, back).value();
  EXPECT_NEAR(distance(midpoint(again.a, again.b), midpoint(before.a, before.b)), 0, 1e-9);
}

TEST(FlipEdge, RefusesBorderEdgesQuadrilateralsAndConcaveOrFlatCorners) {
  Entities entities = grid_terrain(2, 1);
  const EdgeId border = *edge_between(entities, vertex_near(entities, {0, 0}), vertex_near(entities, {10, 0}));
  EXPECT_REFUSED(flip_terrain_edge(entities, border), "not allowed: the edge must be shared by exactly two faces");
  EXPECT_REFUSED(flip_terrain_edge(entities, EdgeId{99'999}), "entity not found: e99999");
  EXPECT_FALSE(flip_edge_near(entities, {50, 50, 0}));

  // The corner at (3, 3) points inwards. The other diagonal, from (10, 0) to (0, 10), would pass
  // through (5, 5), outside both triangles.
  Entities concave;
  import_indexed_mesh(concave,
                      {{{0, 0, 0}, {10, 0, 0}, {3, 3, 0}, {0, 10, 0}}, {{{}, {0, 1, 2}, {}}, {{}, {0, 2, 3}, {}}}, {}})
      .value();
  const EdgeId inner = *edge_between(concave, vertex_near(concave, {0, 0}), vertex_near(concave, {3, 3}));
  EXPECT_REFUSED(flip_terrain_edge(concave, inner),
                 "not allowed: the two triangles do not form a convex quadrilateral in plan");

  // Two triangles at a right angle whose far corners lie in a line with an end of the edge.
  Entities flat;
  import_indexed_mesh(
      flat, {{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {-10, 0, 0}}, {{{}, {0, 2, 1}, {}}, {{}, {0, 1, 3}, {}}}, {}})
      .value();
  const EdgeId diagonal = *edge_between(flat, vertex_near(flat, {0, 0}), vertex_near(flat, {10, 10}));
  EXPECT_REFUSED(flip_terrain_edge(flat, diagonal),
                 "not allowed: the two triangles do not form a convex quadrilateral in plan");

  // Convex, but the far corners all but in a line with a raised end of the edge: the new triangle would stand upright.
  Entities upright;
  import_indexed_mesh(
      upright,
      {{{5 - 1e-8, 0, 50}, {10, 0, 0}, {5, -0.5, 0}, {5, 0.5, 0}}, {{{}, {0, 2, 1}, {}}, {{}, {0, 1, 3}, {}}}, {}})
      .value();
  const EdgeId raised = *edge_between(upright, vertex_near(upright, {5, 0}), vertex_near(upright, {10, 0}));
  EXPECT_REFUSED(flip_terrain_edge(upright, raised),
                 "not allowed: the two triangles do not form a convex quadrilateral in plan");

  // Convex, but an end of the edge half a tolerance beside the new diagonal in plan: a corner would lie on its side.
  Entities narrow;
  import_indexed_mesh(
      narrow, {{{5 - 0.0005, 0, 3}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}}, {{{}, {0, 2, 1}, {}}, {{}, {0, 1, 3}, {}}}, {}})
      .value();
  const EdgeId beside = *edge_between(narrow, vertex_near(narrow, {5, 0}), vertex_near(narrow, {10, 0}));
  EXPECT_REFUSED(flip_terrain_edge(narrow, beside),
                 "not allowed: the two triangles do not form a convex quadrilateral in plan");

  // Both faces have four corners, so removing their shared edge would not leave a quadrilateral
  // with another diagonal to draw.
  Entities mixed;
  import_indexed_mesh(mixed, {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {20, 5, 0}, {20, 15, 0}},
                              {{{}, {0, 1, 2, 3}, {}}, {{}, {1, 4, 5, 2}, {}}},
                              {}})
      .value();
  const EdgeId shared = *edge_between(mixed, vertex_near(mixed, {10, 0}), vertex_near(mixed, {10, 10}));
  EXPECT_REFUSED(flip_terrain_edge(mixed, shared), "not allowed: both faces next to the edge must be triangles");
}

TEST(FlipEdge, FindsTheFaceNearestThePointAndNeverABorderEdge) {
  Entities entities = grid_terrain(2, 2);
  // A roof over the middle.
  const FaceId roof = add_face_outline(entities, rectangle_corners({5, 5}, {15, 15}, 30)).value();
  // The point at height 25 is 5 below the roof and 25 above the ground, and the one at height 2 is
  // the other way round. Height decides between faces that cover the same place in plan.
  EXPECT_EQ(terrain_face_at(entities, {10, 10, 25}), roof);
  EXPECT_NE(terrain_face_at(entities, {10, 10, 2}), roof);
  // This lies 0.0009 outside the border at 20, within the tolerance, and still finds a face.
  EXPECT_TRUE(terrain_face_at(entities, {20.0009, 3, 0}));
  // The last two points are close to the terrain's border; (0.5, 0.2) is only 0.2 from the side at
  // y = 0. The search still has to give an inner edge with a face on each side, as only such an
  // edge can be flipped.
  for (const Vec3 at : {Vec3{1, 9, 0}, Vec3{19, 1, 0}, Vec3{0.5, 0.2, 0}}) {
    const std::optional<EdgeId> edge = flip_edge_near(entities, at);
    ASSERT_TRUE(edge);
    EXPECT_EQ(entities.edges.at(*edge).faces.size(), 2);
  }
}

TEST(BaseOutline, TakesTheLowestHorizontalFaceOrTheHullOfTheVertices) {
  Model model;
  const DefinitionId box = add_definition(model, "Box", DefinitionKind::Group).value();
  const BoxFaces faces = add_box(definition_mut(model, box).value()->entities, {0, 0, 0}, {4, 6, 3});
  const InstanceId standing = add_instance(model, Owner{}, box, mat4_translation({10, 0, 5})).value();
  const BaseOutline outline = instance_base_outline(model, Owner{}, standing).value();
  EXPECT_EQ(outline.base, 5);
  EXPECT_EQ(outline.points.size(), 4);
  const Entities& inside = find_definition(model, box)->entities;
  // The outline begins at the first corner of the bottom face and is given in the coordinates of
  // the owner, not of the box.
  EXPECT_EQ(outline.points.front(),
            mat4_transform_point(mat4_translation({10, 0, 5}),
                                 loop_points(inside, inside.faces.at(faces.bottom).outer).front()));

  // Turned a quarter about the x axis, the box rests on another of its sides. The base has to be
  // found after the rotation, not taken from the face that was the bottom.
  const InstanceId lying = add_instance(model, Owner{}, box, mat4_rotation(kUnitX, kPi / 2).value()).value();
  const BaseOutline turned = instance_base_outline(model, Owner{}, lying).value();
  for (const Vec3& p : turned.points) EXPECT_NEAR(p.z, turned.base, 1e-9);

  // There are no faces here, so the outline is the hull of the four ends in plan, and the base is
  // the lowest of their heights 2, 1, 3 and 4.
  const DefinitionId lines = add_definition(model, "Lines", DefinitionKind::Group).value();
  Entities& wires = definition_mut(model, lines).value()->entities;
  add_edge_between(wires, insert_vertex(wires, {0, 0, 2}), insert_vertex(wires, {5, 0, 1})).value();
  add_edge_between(wires, insert_vertex(wires, {5, 5, 3}), insert_vertex(wires, {0, 5, 4})).value();
  const InstanceId wired = add_instance(model, Owner{}, lines, Mat4{}).value();
  const BaseOutline hull = instance_base_outline(model, Owner{}, wired).value();
  EXPECT_EQ(hull.base, 1);
  EXPECT_EQ(hull.points.size(), 4);
  EXPECT_FALSE(instance_base_outline(model, Owner{}, InstanceId{999}));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

/// What drapes and stamps over each other have spoilt of a painted terrain, or an empty text.
std::string spoilt(const Entities& entities) {
  // Tells only the first thing found, starting with the topology, because the later checks read
  // faces and edges that should be consistent by then.
  if (std::string fault = first_fault(entities); !fault.empty()) return fault;
  for (const auto& [id, face] : entities.faces) {
    if (face.attrs.front_material != MaterialId{5}) return fmt::format("f{} lost its paint", id.value);
    // An upright face counts as spoilt too, since ground that can be draped on must have some area
    // in plan.
    if (face.plane.normal.z <= 0) return fmt::format("f{} faces down", id.value);
  }
  for (const auto& [id, edge] : entities.edges) {
    // One face is a border and two are the inside of the ground; a third would mean that sheets
    // overlap or a wall has grown on the edge.
    if (edge.faces.size() > 2) return fmt::format("e{} bounds {} faces", id.value, edge.faces.size());
  }
  return "";
}

TEST(Drape, PathsAndPadsOverEachOtherOnFlatGroundKeepEveryFacePaintedAndFacingUp) {
  // Each seed gives its own terrain and eight edits in a row, so later paths and pads meet the
  // small triangles that earlier ones left. The trace names the seed and the step to repeat.
  for (unsigned seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    const auto coordinate = [&] { return std::uniform_real_distribution<double>(0, 100)(random); };
    Entities entities = grid_terrain(10, 10);
    for (const FaceId id : entities.faces.ids()) entities.faces.at_mut(id).attrs.front_material = MaterialId{5};
    for (int step = 0; step < 8; ++step) {
      SCOPED_TRACE(fmt::format("step {} of seed {}", step, seed));
      if (random() % 2) {
        const double y0 = coordinate(), y1 = coordinate();
        // The path bends at x = 50 and starts and ends 10 beyond the terrain, so it crosses the
        // ground from border to border.
        const std::vector<Segment> path{{{-10, y0, 30}, {50, y1, 30}}, {{50, y1, 30}, {110, y0, 30}}};
        ASSERT_OK(drape_edges(entities, path));
      } else {
        const Vec3 corner{coordinate(), coordinate(), 0};
        const double side = 5 + coordinate() / 5;
        // The third corner is at 0.7 of the side and the fourth at the full side, so the far side
        // of the pad slants and does not follow the grid lines.
        const std::vector<Vec3> pad{corner, corner + Vec3{side, 0, 0}, corner + Vec3{side, side * 0.7, 0},
                                    corner + Vec3{0, side, 0}};
        const double offset = coordinate() / 10;
        const auto stamped = stamp_footprint(entities, pad, offset, coordinate() / 20);
        // A pad whose corner would cut a sliver too small to keep is refused rather than leave a hole.
        if (!stamped) {
          EXPECT_THAT(stamped.error().message(),
                      testing::AnyOf("not allowed: the footprint is not above the terrain",
                                     "degenerate geometry: a triangle of the edited terrain is too small to keep"));
        }
      }
      // This runs after a refused stamp as well, so a refusal that had already changed the terrain
      // would show here.
      ASSERT_EQ(spoilt(entities), "");
    }
  }
}

TEST(StoredGround, KeepsOnlyAMeshWithinItsLimitsAndOtherwiseTheOldOne) {
  Model model;
  // The coordinates of plus and minus 1e9 are the largest allowed, so this mesh also proves that
  // the limits themselves are accepted.
  const Ground kept{{{0, 0, 0}, {1e9, 0, -1e9}, {0, 1, 0}}, {{0, 1, 2}}};
  ASSERT_OK(set_ground(model, kept));
  Ground largest{std::vector<Vec3>(1'000'000), std::vector<std::array<std::uint32_t, 3>>(2'000'000)};
  // Each case changes a fresh copy of the good mesh, so a refusal can only come from what that
  // case changed.
  const auto grown = [&](auto change) {
    Ground ground = kept;
    change(ground);
    return ground;
  };
  const std::pair<Ground, std::string> refused[]{
      {grown([](Ground& g) { g.positions.resize(1'000'001); }), "value out of range"},
      {grown([](Ground& g) { g.triangles.resize(2'000'001); }), "value out of range"},
      {grown([](Ground& g) { g.positions[1].x = 1.0000001e9; }), "non-finite number"},
      {grown([](Ground& g) { g.positions[2].z = NAN; }), "non-finite number"},
      {grown([](Ground& g) { g.triangles[0][2] = 3; }), "value out of range"},
      // The size is checked before the points, the points before the triangles.
      {grown([](Ground& g) {
         g.positions[0].y = INFINITY;
         g.triangles.resize(2'000'001, {7, 7, 7});
       }),
       "value out of range"},
      {grown([](Ground& g) {
         g.positions[0].y = INFINITY;
         g.triangles[0][0] = 7;
       }),
       "non-finite number"},
  };
  for (const auto& [ground, message] : refused) {
    EXPECT_REFUSED(set_ground(model, ground), message);
    // A refused mesh must not touch the ground already stored, not even in part.
    EXPECT_EQ(*model.ground, kept);
  }
  // Exactly a million points and two million triangles are accepted. Their corners are all index
  // 0, which is in range, so triangles without area are not refused either.
  ASSERT_OK(set_ground(model, std::move(largest)));
  EXPECT_EQ(model.ground->positions.size(), 1'000'000);
  ASSERT_OK(set_ground(model, std::nullopt));
  EXPECT_FALSE(model.ground);
  // Removing the ground when there is none is no error.
  ASSERT_OK(set_ground(model, std::nullopt));
}

}  // namespace
}  // namespace qm
