#include <string>
#include <tuple>
#include <vector>

#include "io/import/import_mesh.h"
#include "io/import/import_triangles.h"
#include "io/import/names.h"
#include "io/tests/importing.h"
#include "model/core/materials.h"
#include "model/tests/fixtures/import_mesh.h"

namespace qm {
namespace {

TEST(ImportNames, AreCleanedTrimmedAndCut) {
  const std::string long_name = std::string(247, 'a') + " b";
  const struct {
    std::string raw;
    std::string clean;
  } cases[]{
      {" \t ", "Material"},
      {"Brick\nWall\x7F", "BrickWall"},
      {std::string(300, 'x'), std::string(248, 'x')},
      {"\u00A0Été\u2003", "Été"},
      // The cut leaves a blank at the end, which a model name cannot keep.
      {long_name, std::string(247, 'a')},
  };
  for (const auto& [raw, clean] : cases) EXPECT_EQ(clean_import_name(raw, "Material"), clean) << raw;
}

TEST(ImportNames, MaterialsWhoseNamesAreCutAtABlankStayApart) {
  // Each name is cut after its 248th character, a blank: the model stores both names without it, so the second
  // must be found taken and numbered, not refused as a duplicate.
  const std::string name = std::string(247, 'a') + " b";
  Materials materials;
  MaterialAdder adder(materials);
  const MaterialId first = adder.add({.name = name}).value();
  const MaterialId second = adder.add({.name = name + "c"}).value();
  EXPECT_EQ(material_by_id(materials, first)->name, std::string(247, 'a'));
  EXPECT_EQ(material_by_id(materials, second)->name, std::string(247, 'a') + " #2");
}

TEST(ImportTriangles, ATextureLiesInThePlaneOfTheFileCorners) {
  // The first triangle's corner at the origin welds to a point 0.0009 inch above it, which tilts the welded small
  // triangle by about five degrees; its texture is fitted to the corners as the file gives them, in z = 0.
  Materials materials;
  const MaterialId brick = add_material(materials, "Brick", {200, 100, 50, 255}).value();
  ASSERT_TRUE(set_material_texture(materials, brick, Texture{.image = "brick.png", .width = 10, .height = 20}));
  const std::vector<ImportTriangle> triangles{
      {.corners = {Vec3{0, 0, 0.0009}, Vec3{-1, 0, 0}, Vec3{0, -1, 0}}},
      {.corners = {Vec3{0, 0, 0}, Vec3{0.01, 0, 0}, Vec3{0, 0.01, 0}},
       .uv = std::array{Vec2{0, 0}, Vec2{0.001, 0}, Vec2{0, 0.0005}},
       .material = brick},
  };
  Entities entities;
  ImportCounters counters;
  ASSERT_EQ(add_import_triangles(entities, materials, triangles, false, counters).value(), 2);
  const Face* textured = nullptr;
  for (const auto& [id, face] : entities.faces) {
    if (face.attrs.front_material == brick) textured = &face;
  }
  ASSERT_TRUE(textured && textured->attrs.uv && textured->attrs.uv->front);
  const UvMap& map = *textured->attrs.uv->front;
  EXPECT_NEAR(map.u.z, 0, 1e-12);
  EXPECT_NEAR(map.v.z, 0, 1e-12);
  // One repeat of 10 by 20 inches: the corner at x = 0.01 is at u = 0.001 repeats, that is 0.01 in the map's units.
  EXPECT_NEAR(dot(map.u, Vec3{0.01, 0, 0} - map.origin), 0.01, 1e-12);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(ImportMesh, FacesMadeUpAsTheImportReachesThemComeInAsTheWholeMeshDoes) {
  // More faces than a run holds, each painted; a face that doubles one, a bent quad, a face that collapses, a square
  // whose outline bridges to a hole; and lines, one of them of no length and one across the bent quad.
  IndexedMesh mesh = mixed_import_mesh();
  for (std::uint32_t i = 0; i < 9'000; ++i) mesh.faces[i].attrs.front_material = MaterialId{i % 3 + 1};
  const std::uint32_t bent = mesh.faces.end()[-2].outer.front();
  const auto k = static_cast<std::uint32_t>(mesh.positions.size());
  mesh.positions.insert(
      mesh.positions.end(),
      {{300, 0, 0}, {310, 0, 0}, {310, 10, 0}, {300, 10, 0}, {303, 3, 0}, {303, 7, 0}, {307, 7, 0}, {307, 3, 0}});
  mesh.faces.push_back({{}, {k, k + 1, k + 2, k + 3, k, k + 4, k + 5, k + 6, k + 7, k + 4}, {}});
  mesh.edges.insert(mesh.edges.end(), {{{}, 5, 5}, {{}, bent, bent + 2}});

  Entities whole, runs;
  ImportCounters whole_counters, runs_counters;
  ASSERT_OK(add_import_mesh(whole, mesh, whole_counters));
  const auto loops = [&](std::size_t i, IndexedFace& into) {
    into.outer = mesh.faces[i].outer;
    into.holes.clear();
  };
  const auto attrs = [&](std::size_t i) { return mesh.faces[i].attrs; };
  ASSERT_OK(add_import_faces(runs, mesh.positions, mesh.faces.size(), loops, attrs, mesh.edges, runs_counters));
  EXPECT_TRUE(runs == whole);
  EXPECT_EQ(runs.faces.size(), 9'000 + 2 + 1);
  const auto counts = [](const ImportCounters& c) {
    return std::tuple(c.degenerate_faces, c.split_faces, c.degenerate_edges);
  };
  EXPECT_EQ(counts(runs_counters), counts(whole_counters));
  EXPECT_EQ(counts(runs_counters), std::tuple(1, 1, 1));
}

}  // namespace
}  // namespace qm
