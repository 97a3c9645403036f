/*
 * Checks the import of indexed meshes into an entity container, and the shortcut that settles a
 * container in place as if it had been imported anew. The first tests cover welding, refusals,
 * doubled faces, old edges and large meshes. The settle tests then copy a container back into a
 * mesh, import that into an empty container and demand the same records, the same next id and
 * bit-equal planes. Ids are handed out in the order in which faces and their corners arrive, so
 * the order of positions, corners and edges in a mesh matters throughout.
 */
#include "model/edit/import.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <random>

#include <gmock/gmock.h>

#include "model/edit/edges.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/import_mesh.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

// Its corners run anticlockwise seen from above, so its normal points up; its area is 100.
const Points kSquare{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

// Every polygon brings its own positions, so two polygons that touch share no index. The first has
// indices from 0, a second after a square has them from 4, and it is the import that joins them.
IndexedMesh mesh_of(std::initializer_list<Points> polygons) {
  IndexedMesh mesh;
  for (const Points& polygon : polygons) EXPECT_TRUE(add_indexed_polygon(mesh, polygon));
  return mesh;
}

TEST(Import, NeighboursShareTheirCornersAndIdsGoFaceByFace) {
  Entities e;
  // Two corners of the triangle are 0.0005 off the square's and weld onto them, so the triangle
  // adds only one vertex.
  const auto result = import_indexed_mesh(e, mesh_of({kSquare, {{10.0005, 0, 0}, {20, 0, 0}, {10, 10.0005, 0}}}));
  ASSERT_OK(result);
  EXPECT_SOUND(e);
  // A face takes its id first, then each corner and the edge that reaches it. The square uses 1 to
  // 9, with vertices 2, 3, 5 and 7 and edges 4, 6, 8 and 9, so the triangle is face 10 and its new
  // corner vertex 11.
  EXPECT_THAT(result->faces, testing::ElementsAre(FaceId{1}, FaceId{10}));
  EXPECT_EQ(e.vertices.ids(), (std::vector{VertexId{2}, VertexId{3}, VertexId{5}, VertexId{7}, VertexId{11}}));
  EXPECT_EQ(edge_faces(e, EdgeId{6}), (std::vector{FaceId{1}, FaceId{10}}));
  EXPECT_EQ(vertex_position(e, VertexId{3}), (Vec3{10, 0, 0}));
  EXPECT_EQ(e.faces.at(FaceId{1}).plane.normal, kUnitZ);
  EXPECT_EQ(result->general_count, 0);
}

TEST(Import, PositionsWeldOntoOldVerticesFirstAndThenOntoTheNearestEarlierOne) {
  // Gives the x at which each position ends up, in a container that already has a vertex at x =
  // -1. Each position gets an edge to a partner of its own, far from all the others, so the edge
  // cannot collapse and its first end can be read back.
  const auto welded_xs = [](std::vector<double> xs) {
    Entities e;
    insert_vertex(e, {-1, 0, 0});
    IndexedMesh mesh;
    for (const double x : xs) {
      const auto index = static_cast<std::uint32_t>(mesh.positions.size());
      // The partner's height follows from the index, 1, 3, 5 and so on, which keeps the partners
      // from welding to each other.
      mesh.positions.insert(mesh.positions.end(), {{x, 0, 0}, {0, 0, index + 1.0}});
      mesh.edges.push_back({{}, index, index + 1});
    }
    const MeshImportResult result = import_indexed_mesh(e, mesh).value();
    for (std::size_t i = 0; i < xs.size(); ++i) {
      QM_CHECK(result.edges[i].size() == 1);
      xs[i] = edge_points(e, result.edges[i][0])->a.x;
    }
    return xs;
  };
  using testing::ElementsAre;
  // The second position is 0.0006 from the first and 0.0009 from the old vertex, yet goes to the
  // old one: old vertices win even when they are farther away.
  EXPECT_THAT(welded_xs({-1.0015, -1.0009}), ElementsAre(-1.0015, -1));
  // Welding does not chain. 0.0009 goes to 0, and 0.0018, though only 0.0009 from that position,
  // is too far from where it went and stays.
  EXPECT_THAT(welded_xs({0, 0.0009, 0.0018}), ElementsAre(0, 0, 0.0018));
  // 0.0006 is as far from 0 as from 0.0012 and takes the earlier one; 0.0007 is nearer to 0.0012
  // and goes there.
  EXPECT_THAT(welded_xs({0, 0.0012, 0.0006, 0.0007}), ElementsAre(0, 0.0012, 0, 0.0012));
  // The last position is nearer to 0.0012, but an equal one went to 0 before, and equal positions
  // must end at the same vertex.
  EXPECT_THAT(welded_xs({0, 0.0009, 0.0012, 0.0009}), ElementsAre(0, 0, 0.0012, 0));
  // Slides a pair 0.0009 apart along x in small steps, so that welding cannot depend on where the
  // pair happens to lie.
  for (double x = 0; x < 1.0 / 64; x += 0.0005) EXPECT_THAT(welded_xs({x, x + 0.0009}), ElementsAre(x, x));
}

TEST(Import, ABadPolygonIsSkippedWithItsReason) {
  // In order: corners on one line; a corner 0.01 out of the plane; two corners that weld and leave
  // two edges; a triangle just 0.8e-6 high; an outline whose second and fourth sides cross; and
  // one that goes out to x = 2 and back along the same edge.
  const struct {
    Points polygon;
    const char* reason;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "degenerate geometry: face outline"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}}, "geometry is not planar"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 0.0005, 0}}, "degenerate geometry: loop shorter than 3 edges"},
      {{{0, 0, 0}, {1, 0, 0}, {0.5, 0.8e-6, 0}}, "degenerate geometry: face outline"},
      {{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {1, 2, 0}}, "degenerate geometry: invalid face"},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "degenerate geometry: loop uses an edge twice"},
  };
  for (const auto& [polygon, reason] : cases) {
    Entities e;
    EXPECT_REFUSED(import_indexed_mesh(e, mesh_of({polygon})).value().faces.at(0), reason);
    // The import as a whole succeeds and only the face is refused, but the corners of the refused
    // face must not stay behind as loose vertices.
    EXPECT_TRUE(e == Entities{});
  }
}

TEST(Import, ABadMeshIsRefusedWhole) {
  Entities e;
  IndexedMesh mesh = mesh_of({kSquare});
  // The square has positions 0 to 3, so index 4 is the first one out of range.
  mesh.edges.push_back({{}, 0, 4});
  EXPECT_REFUSED(import_indexed_mesh(e, mesh), "invalid model: import: vertex index out of range");
  // This makes index 4 valid, so that the next refusal can come only from the size of the
  // coordinate.
  mesh.positions.push_back({0, 2e9, 0});
  EXPECT_REFUSED(import_indexed_mesh(e, mesh), "value out of range");
  EXPECT_TRUE(e == Entities{});
}

TEST(Import, HolesMayRunEitherWayAndCollapsedOnesAreDropped) {
  IndexedMesh mesh;
  // The first hole runs the same way as the outline. The second runs the other way and repeats its
  // first corner at the end. The third has two corners and encloses nothing.
  const std::vector<Points> holes{
      {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}}, {{5, 5, 0}, {5, 7, 0}, {7, 7, 0}, {5, 5, 0}}, {{8, 1, 0}, {9, 1, 0}}};
  ASSERT_OK(add_indexed_polygon(mesh, kSquare, holes));
  Entities e;
  // Each of the two real holes has an area of 2, hence 100 - 4.
  EXPECT_EQ(face_area(e, import_indexed_mesh(e, mesh)->faces[0].value()), 96);
  EXPECT_SOUND(e);
  // Four corners of the square and three of each real hole: neither the repeated corner nor the
  // dropped hole leaves a vertex.
  EXPECT_EQ(e.vertices.size(), 10);
}

TEST(Import, DoublesOnlyPaintWhatIsThere) {
  // The second polygon is the same square listed backwards, so it faces down and its front is the
  // back of the first.
  IndexedMesh mesh = mesh_of({kSquare, {kSquare.rbegin(), kSquare.rend()}});
  mesh.faces[0].attrs.front_material = MaterialId{1};
  mesh.faces[1].attrs = {.front_material = MaterialId{2}, .hidden = true, .uv = FaceUv{.front = UvMap{}}};
  // The first line is a side of the square given backwards. The second joins positions 0 and 7,
  // which both lie at the origin, and so collapses.
  mesh.edges = {{{.soft = true}, 1, 0}, {{}, 0, 7}};

  Entities e;
  const MeshImportResult result = import_indexed_mesh(e, mesh).value();
  EXPECT_EQ(result.faces[0], result.faces[1]);
  // The double's front material and front mapping fill the empty back of the face that is there.
  // Its hidden flag is not taken over.
  EXPECT_EQ(
      e.faces.at(*result.faces[0]).attrs,
      (FaceAttrs{.front_material = MaterialId{1}, .back_material = MaterialId{2}, .uv = FaceUv{.back = UvMap{}}}));
  ASSERT_EQ(result.edges[0].size(), 1);
  EXPECT_TRUE(e.edges.at(result.edges[0][0]).attrs.soft);
  EXPECT_TRUE(result.edges[1].empty());

  // Importing the same mesh again finds everything in place, so it must change nothing.
  const Entities once = e;
  ASSERT_OK(import_indexed_mesh(e, mesh));
  EXPECT_TRUE(e == once);
}

TEST(Import, OnlyWhatMeetsOldEdgesIsDrawnIntoThem) {
  Entities e;
  // This edge crosses the square's lower side at (5, 0) and the line at (5, -1), but meets the
  // triangle just at its corner (5, -5).
  ASSERT_OK(draw_edge(e, {5, -5, 0}, {5, 5, 0}));
  IndexedMesh mesh = mesh_of({kSquare, {{5, -5, 0}, {9, -5, 0}, {9, -2, 0}}});
  mesh.faces[0].attrs.hidden = true;
  mesh.positions.insert(mesh.positions.end(), {{0, -1, 0}, {10, -1, 0}});
  // The square and the triangle take positions 0 to 6, so the two added just above are 7 and 8.
  mesh.edges.push_back({{.hidden = true}, 7, 8});

  const MeshImportResult result = import_indexed_mesh(e, mesh).value();
  EXPECT_SOUND(e);
  EXPECT_EQ(result.general_count, 2);
  const Face& square = e.faces.at(result.faces[0].value());
  // The lower side is split at (5, 0), which makes five edges out of four.
  EXPECT_EQ(square.outer.size(), 5);
  EXPECT_TRUE(square.attrs.hidden);
  ASSERT_EQ(result.edges[0].size(), 2);
  // Both pieces of a cut line belong to its result, and the attributes must reach the second piece
  // too.
  EXPECT_TRUE(e.edges.at(result.edges[0][1]).attrs.hidden);
}

TEST(Import, AHubOfManyEdgesFindsEachOfThem) {
  // The hub comes first, so that every spoke hangs under it, and the spokes are listed again as lines.
  constexpr std::uint32_t kSpokes = 9;
  IndexedMesh mesh;
  mesh.positions.push_back({0, 0, 0});
  for (std::uint32_t i = 0; i < kSpokes; ++i) {
    const double angle = 2 * std::numbers::pi * i / kSpokes;
    mesh.positions.push_back({10 * std::cos(angle), 10 * std::sin(angle), 0});
  }
  for (std::uint32_t i = 1; i <= kSpokes; ++i) {
    // Index 0 is the hub and the rim is 1 to 9; the remainder brings the last triangle back to rim
    // corner 1.
    mesh.faces.push_back({{}, {0, i, i % kSpokes + 1}, {}});
    // These lines run from the rim to the hub, against the way the spokes were first met, so an
    // edge must be found from either end.
    mesh.edges.push_back({{.soft = true}, i, 0});
  }

  Entities e;
  const MeshImportResult result = import_indexed_mesh(e, mesh).value();
  EXPECT_SOUND(e);
  // Nine spokes and nine rim edges: listing the spokes again as lines adds none.
  EXPECT_EQ(e.edges.size(), 2 * kSpokes);
  for (std::uint32_t i = 0; i < kSpokes; ++i) {
    ASSERT_EQ(result.edges[i].size(), 1);
    const Edge& spoke = e.edges.at(result.edges[i][0]);
    EXPECT_EQ(spoke.faces.size(), 2);
    EXPECT_TRUE(spoke.attrs.soft);
  }
}

TEST(Import, AFaceFindsTheEdgesMadeLongBeforeIt) {
  // A grid whose squares come in as their upper triangles first, which share no side, and then as their lower ones,
  // each of whose sides is then there: more sides than an import keeps at hand lie between.
  constexpr std::uint32_t kSquares = 150, kSide = kSquares + 1;
  IndexedMesh mesh;
  // Positions go row by row, so the neighbour above a corner is kSide further on and the far
  // corner of its square kSide + 1.
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) mesh.positions.push_back({i % kSide * 10.0, i / kSide * 10.0, 0});
  for (const bool upper : {true, false}) {
    for (std::uint32_t i = 0; i < kSquares * kSquares; ++i) {
      const std::uint32_t corner = i % kSquares + i / kSquares * kSide;
      const std::uint32_t far = corner + kSide + 1;
      mesh.faces.push_back({{}, upper ? std::vector{corner, corner + 1, far} : std::vector{corner, far, far - 1}, {}});
    }
  }
  Entities e;
  ASSERT_OK(import_indexed_mesh(e, mesh));
  EXPECT_SOUND(e);
  EXPECT_EQ(e.faces.size(), 2 * kSquares * kSquares);
  EXPECT_EQ(e.vertices.size(), kSide * kSide);
  // The rows and columns of sides, and a diagonal in each square.
  EXPECT_EQ(e.edges.size(), 2 * kSquares * kSide + kSquares * kSquares);
  std::map<std::size_t, std::size_t> edges_by_faces;
  for (const auto& [id, edge] : e.edges) ++edges_by_faces[edge.faces.size()];
  // Only the 4 * 150 = 600 sides on the border have a single face. Were a side made twice instead
  // of found, there would be more of these and more edges in all.
  EXPECT_EQ(edges_by_faces,
            (std::map<std::size_t, std::size_t>{{1, 4 * kSquares}, {2, e.edges.size() - 4 * kSquares}}));
}

TEST(Import, FacesHandedOverARunAtATimeComeInAsTheWholeMeshDoes) {
  // More faces than one run holds, one of them hidden, a polygon that doubles one, a bent one, one that collapses,
  // and lines.
  IndexedMesh mesh = mixed_import_mesh();
  mesh.faces[5].attrs.hidden = true;
  // Marks the positions that outlines name. The ends of lines are not gone through here; position
  // 7 is marked by hand.
  std::vector<bool> used(mesh.positions.size());
  for (const IndexedFace& face : mesh.faces) {
    for (const std::uint32_t index : face.outer) used[index] = true;
  }
  used[7] = true;

  for (const bool with_an_old_edge : {false, true}) {
    SCOPED_TRACE(with_an_old_edge);
    Entities before;
    if (with_an_old_edge) {
      ASSERT_OK(draw_edge(before, {0.5, -1, 0}, {0.5, 3, 0}));
    }
    Entities whole = before;
    const MeshImportResult expected = import_indexed_mesh(whole, mesh).value();
    std::vector<IndexedFace> room;
    // Each call overwrites the same buffer, so a span is good only until the next run is asked
    // for. This checks that the import keeps nothing that points into an earlier run.
    const auto copies = [&](std::size_t first, std::size_t count) {
      room.assign(mesh.faces.begin() + first, mesh.faces.begin() + first + count);
      return std::span<const IndexedFace>(room);
    };
    // Either spacing must give the same container for this mesh.
    for (const Spacing spacing : {Spacing::MayBeNear, Spacing::Apart}) {
      Entities runs = before;
      const FaceRunsResult made =
          import_face_runs(runs, mesh.positions, mesh.faces.size(), copies, mesh.edges, used, spacing).value();
      EXPECT_TRUE(runs == whole);
      // The promise that the result can be built anew as it is needs an empty start, and the
      // import by runs makes it only when it was told that positions may be near each other.
      EXPECT_EQ(made.rebuilds_as_is, !with_an_old_edge && spacing == Spacing::MayBeNear);
      EXPECT_EQ(expected.rebuilds_as_is, !with_an_old_edge);
      ASSERT_EQ(made.faces.size(), expected.faces.size());
      for (std::size_t i = 0; i < made.faces.size(); ++i) {
        const FaceOutcome& face = expected.faces[i];
        // The run import reports just a fate for each face, so the full outcome is reduced to one
        // here: non-planar faces stay apart from all other refusals.
        const FaceFate fate = face                                               ? FaceFate::Made
                              : face.error().kind == ModelError::Kind::NotPlanar ? FaceFate::NotPlanar
                                                                                 : FaceFate::Skipped;
        EXPECT_EQ(made.faces[i], fate) << i;
      }
      // The bent polygon and the one that collapses are the last two faces of the mesh.
      EXPECT_EQ(made.faces.end()[-2], FaceFate::NotPlanar);
      EXPECT_EQ(made.faces.back(), FaceFate::Skipped);
      ASSERT_EQ(made.edges.size(), expected.edges.size());
      for (std::size_t i = 0; i < made.edges.size(); ++i)
        EXPECT_THAT(made.edges[i], testing::ElementsAreArray(expected.edges[i]));
    }
  }
}

/// The container's faces and edges as a mesh, in ascending id, moved by `offset`: what building it anew starts from.
IndexedMesh mesh_of_container(const Entities& e, const Vec3& offset) {
  IndexedMesh mesh;
  // Vertex ids have gaps, since faces and edges draw from the same counter, whereas the mesh needs
  // indices without any.
  std::map<VertexId, std::uint32_t> index;
  for (const auto& [id, vertex] : e.vertices) {
    index[id] = static_cast<std::uint32_t>(mesh.positions.size());
    mesh.positions.push_back(vertex.position + offset);
  }
  const auto indices = [&](const Loop& loop) {
    std::vector<std::uint32_t> corners;
    // An edge use may run against its edge, so the corner is the start in the direction of the
    // loop, which keeps the order of the outline.
    for (const EdgeUse use : loop) corners.push_back(index.at(use.start(e.edges.at(use.edge))));
    return corners;
  };
  for (const auto& [id, face] : e.faces) {
    IndexedFace& copy = mesh.faces.emplace_back(IndexedFace{face.attrs, indices(face.outer), {}});
    for (const Loop& hole : face.inner) copy.holes.push_back(indices(hole));
  }
  // Sides of faces are listed as well as lone lines, because that is how their attributes reach
  // the new container. Each keeps the direction in which it is stored.
  for (const auto& [id, edge] : e.edges) mesh.edges.push_back({edge.attrs, index.at(edge.v[0]), index.at(edge.v[1])});
  return mesh;
}

Entities built_anew(const Entities& e, const Vec3& offset) {
  Entities anew;
  EXPECT_EQ(refusal_text(import_indexed_mesh(anew, mesh_of_container(e, offset))), "");
  return anew;
}

// Compares bytes because == takes 0.0 and -0.0 for equal, and the sign of a zero is one of the
// things that must come out the same.
bool same_bits(const Plane& a, const Plane& b) { return std::memcmp(&a, &b, sizeof(Plane)) == 0; }

/// A bumpy grid of triangles and quads, a face with a hole beside it, painted faces and lines on their own.
Entities imported_ground() {
  IndexedMesh mesh;
  constexpr std::uint32_t kSide = 9;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    const double x = i % kSide, y = i / kSide;
    // Two columns out of three are raised by 4, and each row lies 1 higher than the one before, so
    // squares are in general not flat.
    mesh.positions.push_back({x * 10, y * 10, (i % 3 == 0 ? 0.0 : 4.0) + y});
  }
  for (std::uint32_t i = 0; i + kSide + 1 < kSide * kSide; ++i) {
    // The last column has no square to its right; without this, faces would wrap round to the next
    // row.
    if (i % kSide == kSide - 1) continue;
    const std::uint32_t a = i, b = i + 1, c = i + kSide + 1, d = i + kSide;
    mesh.faces.push_back({{}, {a, b, c}, {}});
    mesh.faces.push_back({{.front_material = MaterialId{i % 4}}, {a, c, d}, {}});
  }
  const Points outer{{100, 0, 0}, {130, 0, 0}, {130, 30, 0}, {100, 30, 0}};
  EXPECT_EQ(
      refusal_text(add_indexed_polygon(mesh, outer, std::vector<Points>{{{110, 10, 0}, {120, 10, 0}, {120, 20, 0}}},
                                       {.tag = TagId{3}, .uv = FaceUv{.front = UvMap{.origin = {100, 0, 0}}}})),
      "");
  // Facing down, it has a plane whose d of 0 takes its sign from the corners'.
  EXPECT_EQ(refusal_text(add_indexed_polygon(mesh, Points{{140, 0, 0}, {140, 10, 0}, {150, 10, 0}, {150, 0, 0}})), "");
  const auto position = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.positions.insert(mesh.positions.end(), {{0, -10, 0}, {50, -10, 0}, {50, -20, 3}});
  // The first line is a side of the grid and only passes on its attributes; the other two belong
  // to no face and share their middle point.
  mesh.edges = {{{.soft = true, .smooth = true}, 0, 1},
                {{.hidden = true}, position, position + 1},
                {{.tag = TagId{2}}, position + 1, position + 2}};
  Entities e;
  EXPECT_EQ(refusal_text(import_indexed_mesh(e, mesh)), "");
  return e;
}

// Corners are found by exact position, so the caller must give the coordinates as they were built.
// It returns straight after the move and never goes on iterating over a container it has changed;
// a position that is not found fails the test.
void move_corner(Entities& e, const Vec3& from, const Vec3& to) {
  for (const auto& [id, vertex] : e.vertices) {
    if (vertex.position == from) return move_vertex(e, id, to);
  }
  ADD_FAILURE() << "no corner there";
}

const auto kSameAttrs = [](const auto& record) { return record.attrs; };

TEST(SettleAsImported, GivesWhatBuildingTheContainerAnewGives) {
  for (const Vec3& offset : {Vec3{}, Vec3{3.25, -17, 1e5}, Vec3{-200, -100, 0}}) {
    SCOPED_TRACE(testing::PrintToString(offset));
    Entities settled = imported_ground();
    // The expected container has to be built before settling, which changes the original in place.
    const Entities expected = built_anew(settled, offset);
    ASSERT_TRUE(settle_as_imported(settled, offset, kSameAttrs, kSameAttrs));
    EXPECT_TRUE(settled == expected);
    EXPECT_EQ(settled.next_id, expected.next_id);
    // Planes are compared bit by bit as well, since equality of the containers alone would let a
    // zero of the other sign pass.
    for (const auto& [id, face] : expected.faces)
      EXPECT_TRUE(same_bits(settled.faces.at(id).plane, face.plane)) << id.value;
    EXPECT_SOUND(settled);
  }
}

TEST(SettleAsImported, RewritesAttributesAndLeavesCurvesAndInstancesOut) {
  Entities e = imported_ground();
  // The curve and the instance take ids from the common counter, so it now stands beyond what a
  // fresh import of the faces and edges would reach.
  const CurveId curve = e.take_id<CurveId>();
  e.curves.insert(curve, {});
  e.edges.at_mut(EdgeId{4}).curve = curve;
  e.instances.insert(e.take_id<InstanceId>(), {.definition = DefinitionId{1}});
  // The copy holds just faces, edges and their vertices, so this is where the counter must fall
  // back to.
  const std::uint64_t last_built = built_anew(e, {}).next_id;

  // Adding 10 shows in every record, even in those whose tag was 0, so the checks below can tell
  // that none was passed over.
  const auto tagged = [](const auto& record) {
    auto attrs = record.attrs;
    attrs.tag = TagId{attrs.tag.value + 10};
    return attrs;
  };
  ASSERT_TRUE(settle_as_imported(e, {}, tagged, tagged));
  EXPECT_TRUE(e.curves.empty());
  EXPECT_TRUE(e.instances.empty());
  EXPECT_EQ(e.next_id, last_built);
  EXPECT_FALSE(e.edges.at(EdgeId{4}).curve);
  for (const auto& [id, face] : e.faces) EXPECT_GE(face.attrs.tag.value, 10);
  for (const auto& [id, edge] : e.edges) EXPECT_GE(edge.attrs.tag.value, 10);
}

TEST(SettleAsImported, LeavesAContainerThatWouldBeBuiltOtherwiseAsItWas) {
  const struct {
    std::string_view what;
    std::function<void(Entities&)> change;
  } cases[] = {
      {"ids that the import would hand out anew", [](Entities& e) { remove_face(e, FaceId{1}); }},
      {"a vertex that no edge ends at",
       [](Entities& e) {
         insert_vertex(e, {500, 500, 500});
       }},
      {"two vertices that the import would weld",
       [](Entities& e) {
         // The first point is 0.0004 from the grid's corner at the origin. The edge to a second
         // point far away is there so that neither vertex is loose, which is another case.
         const VertexId a = insert_vertex(e, {0, 0.0004, 0});
         const VertexId b = insert_vertex(e, {-50, -50, 0});
         ASSERT_OK(add_edge_between(e, a, b));
       }},
      {"an edge that runs the other way",
       [](Entities& e) {
         // The ends are swapped and each use of the edge is flipped with them, so every outline
         // still runs the same way and the container stays consistent. Only the stored direction
         // differs from what an import would make.
         Edge& edge = e.edges.at_mut(EdgeId{4});
         std::swap(edge.v[0], edge.v[1]);
         for (const FaceId id : std::vector(edge.faces.begin(), edge.faces.end())) {
           for_each_loop(e.faces.at_mut(id), [](Loop& loop) {
             for (EdgeUse& use : loop) use.reversed = use.edge == EdgeId{4} ? !use.reversed : use.reversed;
           });
         }
       }},
      {"a face whose outline crosses itself",
       [](Entities& e) {
         // The side from (130, 0) to (90, 15) now passes x = 100 at a height of 11.25 and cuts the
         // left side there. The corner stays at z = 0, so the face is still flat and only the
         // crossing can be the reason.
         move_corner(e, {130, 30, 0}, {90, 15, 0});
       }},
      {"an edge that lists its faces out of order",
       [](Entities& e) {
         // Any edge with two faces will do; with one face, reversing the list would change
         // nothing.
         for (const EdgeId id : e.edges.ids()) {
           if (e.edges.at(id).faces.size() == 2) return std::ranges::reverse(e.edges.at_mut(id).faces), void();
         }
       }},
      {"an edge that lists one face fewer than use it",
       [](Entities& e) {
         // The face dropped from the list still has the edge in its outline, so the two records no
         // longer agree.
         for (const EdgeId id : e.edges.ids()) {
           if (e.edges.at(id).faces.size() == 2) {
             LinkList<FaceId, 2>& faces = e.edges.at_mut(id).faces;
             return faces.erase(faces.end() - 1), void();
           }
         }
       }},
      {"a vertex that lists one edge fewer than end there",
       [](Entities& e) {
         LinkList<EdgeId, 6>& edges = e.vertices.at_mut(VertexId{2}).edges;
         edges.erase(edges.end() - 1);
       }},
      {"a vertex that lists an edge of others",
       [](Entities& e) { e.vertices.at_mut(VertexId{2}).edges.back() = e.edges.ids().back(); }},
      {"a vertex that lists its edges out of order",
       [](Entities& e) { std::ranges::reverse(e.vertices.at_mut(VertexId{2}).edges); }},
      {"a face that is not flat",
       [](Entities& e) {
         // One corner of the rectangle rises by 1 while the other three stay at 0, so no plane
         // fits them.
         move_corner(e, {100, 0, 0}, {100, 0, 1});
       }},
  };
  for (const auto& [what, change] : cases) {
    SCOPED_TRACE(what);
    Entities e = imported_ground();
    change(e);
    const Entities before = e;
    // Settling must refuse and also leave the container untouched, so nothing may be written
    // before the last check has passed.
    EXPECT_FALSE(settle_as_imported(e, {}, kSameAttrs, kSameAttrs));
    EXPECT_TRUE(e == before);
  }
}

/// A bumpy grid whose squares come in several ways: two triangles, a quad that may be bent, a triangle given twice, the
/// other way round, painted, beside a line of their own; and a square with a hole. `flawed` adds a corner that welding
/// moves, or a hole that runs the way of its outline.
IndexedMesh varied_mesh(std::mt19937_64& random, bool flawed) {
  constexpr std::uint32_t kSide = 7;
  IndexedMesh mesh;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) {
    // About a third of the corners get a height from 0 to 4 and the others lie at 0, so some
    // squares are flat and others bent.
    const double z = random() % 3 == 0 ? static_cast<double>(random() % 5) : 0;
    mesh.positions.push_back({i % kSide * 10.0, i / kSide * 10.0, z});
  }
  // Adds a copy of a corner 0.0004 away. It is near enough to weld onto the original, and so does
  // not end up where the mesh put it.
  const auto nudged = [&](std::uint32_t corner) {
    mesh.positions.push_back(mesh.positions[corner] + Vec3{0.0004, 0, 0});
    return static_cast<std::uint32_t>(mesh.positions.size() - 1);
  };
  // A flawed mesh gets one flaw, either the turned hole or the nudged corner. UINT32_MAX is no
  // square's number, so without a nudged corner the comparison below never holds.
  const bool turned = flawed && random() % 2 == 0;
  const std::uint32_t flawed_square = flawed && !turned ? random() % ((kSide - 1) * (kSide - 1)) : UINT32_MAX;
  for (std::uint32_t square = 0; square < (kSide - 1) * (kSide - 1); ++square) {
    // Squares are counted six to a row but corners seven, so square 7 is the second in the second
    // row and starts at corner 1 + 7 = 8.
    const std::uint32_t a = square % (kSide - 1) + square / (kSide - 1) * kSide, b = a + 1, c = b + kSide,
                        d = a + kSide;
    const auto add = [&](std::vector<std::uint32_t> outer, FaceAttrs attrs = {}) {
      mesh.faces.push_back({attrs, std::move(outer), {}});
    };
    if (square == flawed_square) {
      add({a, b, nudged(c)});
      add({a, c, d});
      continue;
    }
    // A bent quad from the first case is skipped by the import, and doubled triangles fall
    // together. Neither counts as a flaw: such a mesh must still report that it can be built anew
    // as it is.
    switch (random() % 6) {
      case 0: add({a, b, c, d}); break;
      case 1: add({a, b, c}), add({a, b, c}), add({a, c, d}); break;
      case 2: add({c, b, a}), add({d, c, a}); break;
      case 3: add({a, b, c}, {.front_material = MaterialId{2}}), add({a, c, d}, {.hidden = true}); break;
      // Only half of the square is filled. The soft line is the side from b to d of that triangle,
      // while the line from b to c need not belong to this square's faces.
      case 4: add({a, b, d}), mesh.edges.push_back({{.soft = true}, b, d}), mesh.edges.push_back({{}, b, c}); break;
      default: add({a, b, c}), add({a, c, d});
    }
  }
  // Its hole is given the other way round unless it is to be turned.
  const Points hole{{110, 10, 0}, {120, 10, 0}, {120, 20, 0}};
  // An unturned hole runs against its outline. A turned one runs with it, so the import has to
  // reverse it and the container differs from the mesh in that.
  EXPECT_EQ(refusal_text(add_indexed_polygon(mesh, Points{{100, 0, 0}, {130, 0, 0}, {130, 30, 0}, {100, 30, 0}},
                                             std::vector<Points>{turned ? hole : Points(hole.rbegin(), hole.rend())})),
            "");
  return mesh;
}

// The next id and the bits of the planes are checked on their own, besides the equality of the
// containers.
void expect_same_records(const Entities& actual, const Entities& expected) {
  EXPECT_TRUE(actual == expected);
  EXPECT_EQ(actual.next_id, expected.next_id);
  for (const auto& [id, face] : expected.faces)
    EXPECT_TRUE(same_bits(actual.faces.at(id).plane, face.plane)) << id.value;
}

TEST(SettleAsImported, TakesOverOnTheWordOfTheImportWhatFollowingTheImportWouldGive) {
  const auto tagged = [](const auto& record) {
    auto attrs = record.attrs;
    attrs.tag = TagId{attrs.tag.value + 10};
    return attrs;
  };
  // The fixed seed gives the same 30 meshes on every run, so a round named in a failure can be
  // repeated.
  std::mt19937_64 random(11);
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    const bool flawed = round % 2 == 1;
    Entities built;
    const MeshImportResult made = import_indexed_mesh(built, varied_mesh(random, flawed)).value();
    EXPECT_EQ(made.rebuilds_as_is, !flawed);
    if (!made.rebuilds_as_is) continue;
    // This is what the flag promises: a container that carries it comes out identical when copied
    // into a mesh and imported again.
    expect_same_records(built, built_anew(built, {}));

    Entities followed = built, trusted = built;
    ASSERT_TRUE(settle_as_imported(followed, {}, tagged, tagged));
    // The last argument is the container as the import left it. With it settling may rely on the
    // import's word; without it, as in the line before, the import has to be followed step by
    // step. Both must end in the same records.
    ASSERT_TRUE(settle_as_imported(trusted, {}, tagged, tagged, built));
    expect_same_records(trusted, followed);
    Entities kept_followed = built, kept_trusted = built;
    ASSERT_TRUE(settle_as_imported(kept_followed, {}, kSameAttrs, kSameAttrs));
    // This variant takes neither an offset nor attribute functions, so its counterpart is settling
    // with no offset and unchanged attributes.
    ASSERT_TRUE(settle_as_built(kept_trusted, built));
    expect_same_records(kept_trusted, kept_followed);

    // A word that the container no longer bears out, or that says nothing of an offset, is not taken.
    for (const Vec3& offset : {Vec3{}, Vec3{3.25, -17, 1e5}}) {
      Entities changed = built;
      // With no offset the container is altered, so it no longer matches the one the import left.
      // With an offset it is left alone, and the offset itself is what the import's word does not
      // cover.
      if (offset == Vec3{}) move_vertex(changed, changed.vertices.ids().front(), {-1, -1, -1});
      Entities checked = changed;
      if (offset == Vec3{}) {
        // The same container is settled again just below, so this refusal must have left it
        // unchanged for the comparison to hold.
        EXPECT_FALSE(settle_as_built(checked, built));
      }
      const bool settled = settle_as_imported(checked, offset, tagged, tagged);
      // With a word that does not apply, the result must be that of the full check, success or
      // refusal alike, and the records must agree in either case.
      EXPECT_EQ(settle_as_imported(changed, offset, tagged, tagged, built), settled);
      expect_same_records(changed, checked);
    }
  }
}

}  // namespace
}  // namespace qm
