#include "model/edit/import.h"

#include <gmock/gmock.h>

#include "model/edit/edges.h"
#include "model/tests/expectations.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

const Points kSquare{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};

IndexedMesh mesh_of(std::initializer_list<Points> polygons) {
  IndexedMesh mesh;
  for (const Points& polygon : polygons) EXPECT_TRUE(add_indexed_polygon(mesh, polygon));
  return mesh;
}

TEST(Import, NeighboursShareTheirCornersAndIdsGoFaceByFace) {
  Entities e;
  const auto result = import_indexed_mesh(e, mesh_of({kSquare, {{10.0005, 0, 0}, {20, 0, 0}, {10, 10.0005, 0}}}));
  ASSERT_OK(result);
  EXPECT_SOUND(e);
  EXPECT_THAT(result->faces, testing::ElementsAre(FaceId{1}, FaceId{10}));
  EXPECT_EQ(e.vertices.ids(), (std::vector{VertexId{2}, VertexId{3}, VertexId{5}, VertexId{7}, VertexId{11}}));
  EXPECT_EQ(edge_faces(e, EdgeId{6}), (std::vector{FaceId{1}, FaceId{10}}));
  EXPECT_EQ(vertex_position(e, VertexId{3}), (Vec3{10, 0, 0}));
  EXPECT_EQ(e.faces.at(FaceId{1}).plane.normal, kUnitZ);
  EXPECT_EQ(result->general_count, 0);
}

TEST(Import, PositionsWeldOntoOldVerticesFirstAndThenOntoTheNearestEarlierOne) {
  const auto welded_xs = [](std::vector<double> xs) {
    Entities e;
    insert_vertex(e, {-1, 0, 0});
    IndexedMesh mesh;
    for (const double x : xs) {
      const auto index = static_cast<std::uint32_t>(mesh.positions.size());
      mesh.positions.insert(mesh.positions.end(), {{x, 0, 0}, {0, 0, index + 1.0}});
      mesh.edges.push_back({{}, index, index + 1});
    }
    const MeshImportResult result = import_indexed_mesh(e, mesh).value();
    std::ranges::transform(result.edges, xs.begin(),
                           [&](const auto& edges) { return edge_points(e, edges.at(0))->a.x; });
    return xs;
  };
  using testing::ElementsAre;
  EXPECT_THAT(welded_xs({-1.0015, -1.0009}), ElementsAre(-1.0015, -1));
  EXPECT_THAT(welded_xs({0, 0.0009, 0.0018}), ElementsAre(0, 0, 0.0018));
  EXPECT_THAT(welded_xs({0, 0.0012, 0.0006, 0.0007}), ElementsAre(0, 0.0012, 0, 0.0012));
  EXPECT_THAT(welded_xs({0, 0.0009, 0.0012, 0.0009}), ElementsAre(0, 0, 0.0012, 0));
  for (double x = 0; x < 1.0 / 64; x += 0.0005) EXPECT_THAT(welded_xs({x, x + 0.0009}), ElementsAre(x, x));
}

TEST(Import, ABadPolygonIsSkippedWithItsReason) {
  const struct {
    Points polygon;
    const char* reason;
  } cases[] = {
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, "degenerate geometry: face outline"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}}, "geometry is not planar"},
      {{{0, 0, 0}, {1, 0, 0}, {1, 0.0005, 0}}, "degenerate geometry: loop shorter than 3 edges"},
      {{{0, 0, 0}, {1, 0, 0}, {0.5, 1.6e-6, 0}}, "degenerate geometry: invalid face"},
      {{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {1, 2, 0}}, "degenerate geometry: invalid face"},
      {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "degenerate geometry: loop uses an edge twice"},
  };
  for (const auto& [polygon, reason] : cases) {
    Entities e;
    EXPECT_REFUSED(import_indexed_mesh(e, mesh_of({polygon})).value().faces.at(0), reason);
    EXPECT_TRUE(e == Entities{});
  }
}

TEST(Import, ABadMeshIsRefusedWhole) {
  Entities e;
  IndexedMesh mesh = mesh_of({kSquare});
  mesh.edges.push_back({{}, 0, 4});
  EXPECT_REFUSED(import_indexed_mesh(e, mesh), "invalid model: import: vertex index out of range");
  mesh.positions.push_back({0, 2e9, 0});
  EXPECT_REFUSED(import_indexed_mesh(e, mesh), "value out of range");
  EXPECT_TRUE(e == Entities{});
}

TEST(Import, HolesMayRunEitherWayAndCollapsedOnesAreDropped) {
  IndexedMesh mesh;
  const std::vector<Points> holes{
      {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}}, {{5, 5, 0}, {5, 7, 0}, {7, 7, 0}, {5, 5, 0}}, {{8, 1, 0}, {9, 1, 0}}};
  ASSERT_OK(add_indexed_polygon(mesh, kSquare, holes));
  Entities e;
  EXPECT_EQ(face_area(e, import_indexed_mesh(e, mesh)->faces[0].value()), 96);
  EXPECT_SOUND(e);
  EXPECT_EQ(e.vertices.size(), 10);
}

TEST(Import, DoublesOnlyPaintWhatIsThere) {
  IndexedMesh mesh = mesh_of({kSquare, {kSquare.rbegin(), kSquare.rend()}});
  mesh.faces[0].attrs.front_material = MaterialId{1};
  mesh.faces[1].attrs = {.front_material = MaterialId{2}, .hidden = true, .uv = FaceUv{.front = UvMap{}}};
  mesh.edges = {{{.soft = true}, 1, 0}, {{}, 0, 7}};

  Entities e;
  const MeshImportResult result = import_indexed_mesh(e, mesh).value();
  EXPECT_EQ(result.faces[0], result.faces[1]);
  EXPECT_EQ(
      e.faces.at(*result.faces[0]).attrs,
      (FaceAttrs{.front_material = MaterialId{1}, .back_material = MaterialId{2}, .uv = FaceUv{.back = UvMap{}}}));
  EXPECT_TRUE(e.edges.at(result.edges[0].at(0)).attrs.soft);
  EXPECT_TRUE(result.edges[1].empty());

  const Entities once = e;
  ASSERT_OK(import_indexed_mesh(e, mesh));
  EXPECT_TRUE(e == once);
}

TEST(Import, OnlyWhatMeetsOldEdgesIsDrawnIntoThem) {
  Entities e;
  ASSERT_OK(draw_edge(e, {5, -5, 0}, {5, 5, 0}));
  IndexedMesh mesh = mesh_of({kSquare, {{5, -5, 0}, {9, -5, 0}, {9, -2, 0}}});
  mesh.faces[0].attrs.hidden = true;
  mesh.positions.insert(mesh.positions.end(), {{0, -1, 0}, {10, -1, 0}});
  mesh.edges.push_back({{.hidden = true}, 7, 8});

  const MeshImportResult result = import_indexed_mesh(e, mesh).value();
  EXPECT_SOUND(e);
  EXPECT_EQ(result.general_count, 2);
  const Face& square = e.faces.at(result.faces[0].value());
  EXPECT_EQ(square.outer.size(), 5);
  EXPECT_TRUE(square.attrs.hidden);
  ASSERT_EQ(result.edges[0].size(), 2);
  EXPECT_TRUE(e.edges.at(result.edges[0][1]).attrs.hidden);
}

TEST(Import, FacesHandedOverARunAtATimeComeInAsTheWholeMeshDoes) {
  // More faces than one run holds on a grid of points apart, a polygon that doubles one, one that collapses, and lines.
  constexpr std::uint32_t kSide = 101;
  IndexedMesh mesh;
  for (std::uint32_t i = 0; i < kSide * kSide; ++i) mesh.positions.push_back({i % kSide * 1.0, i / kSide * 1.0, 0});
  for (std::uint32_t i = 0; i < 9'000; ++i) {
    const std::uint32_t corner = i % 100 + i / 100 * kSide;
    mesh.faces.push_back({{}, {corner, corner + 1, corner + kSide + 1}, {}});
  }
  mesh.faces.push_back({{}, {1, 0, kSide + 1}, {}});
  mesh.faces.push_back({{}, {0, 1, 2}, {}});
  mesh.faces[5].attrs.hidden = true;
  mesh.edges = {{{.soft = true}, 0, 1}, {{}, 0, 7}};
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
    const auto copies = [&](std::size_t first, std::size_t count) {
      room.assign(mesh.faces.begin() + first, mesh.faces.begin() + first + count);
      return std::span<const IndexedFace>(room);
    };
    for (const Spacing spacing : {Spacing::MayBeNear, Spacing::Apart}) {
      Entities runs = before;
      const std::vector<bool> made =
          import_face_runs(runs, mesh.positions, mesh.faces.size(), copies, mesh.edges, used, spacing).value();
      EXPECT_TRUE(runs == whole);
      ASSERT_EQ(made.size(), expected.faces.size());
      for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(made[i], expected.faces[i].has_value()) << i;
      EXPECT_FALSE(made.back());
    }
  }
}

}  // namespace
}  // namespace qm
