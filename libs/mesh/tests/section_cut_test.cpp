/*
 * Checks section cuts by measuring what is left of simple solids and sheets: enclosed volume, area
 * and the length of lines of one kind. Most tests build a model, add planes and cut a freshly
 * built mesh, while the last one feeds segments straight to `chain_segments`.
 */
#include "mesh/section_cut.h"

#include <gtest/gtest.h>

#include "mesh/build_meshes.h"
#include "mesh/cut_loops.h"
#include "mesh/tests/mesh_measures.h"
#include "model/core/materials.h"
#include "model/edit/draw.h"
#include "model/edit/faces.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/view/sections.h"

namespace qm {
namespace {

RenderMesh cut_and_capped(const Model& model) {
  return section_cut_meshes(model, build_meshes(model), Rgba8{}, Rgba8{});
}

double length_of(const RenderMesh& mesh, LineKind kind) {
  double total = 0;
  for (const MeshLine& line : mesh.lines) {
    if (line.kind == kind) total += distance(to_vec3(line.start), to_vec3(line.end));
  }
  return total;
}

// The first box is turned inside out to form a cavity. This has to happen before the other boxes
// are added, as the loop flips every face in the root.
TEST(SectionCut, CapsAHollowSolidSoThatItIsClosedAgain) {
  Model model;
  add_box(model.root, {2, 2, 2}, {8, 8, 8});
  for (const FaceId face : model.root.faces.ids()) flip_face(model.root, face);
  add_box(model.root, {0, 0, 0}, {10, 10, 10});
  add_box(model.root, {4, 4, 4}, {6, 6, 6});
  // Without a section plane the mesh must come back unchanged.
  EXPECT_TRUE(cut_and_capped(model) == build_meshes(model));

  const SectionId plane = add_section_plane(model.sections, Owner::root(), {5, 5, 5}, kUnitZ, "").value();
  const RenderMesh level = cut_and_capped(model);
  // Only a closed mesh encloses the right volume: half of the outer box less the cavity plus the
  // core, 396.
  EXPECT_NEAR(mesh_volume(level), (1000 - 216 + 8) / 2, 1e-3);
  // The plane crosses squares with sides 10, 6 and 2, which sum to 18.
  EXPECT_NEAR(length_of(level, LineKind::SectionCut), 4 * 18, 1e-3);
  // A box of side s keeps its 4 bottom edges and half of its 4 upright ones, 6 × s in all.
  EXPECT_NEAR(length_of(level, LineKind::Crease), 6 * 18, 1e-3);

  // The boxes share the centre (5, 5, 5), so any plane through it halves them, however it is
  // tilted.
  model.sections.planes.at(plane).normal = vec3_normalize_checked({1, 2, -3}).value();
  EXPECT_NEAR(mesh_volume(cut_and_capped(model)), (1000 - 216 + 8) / 2, 1e-3);
}

TEST(SectionCut, APlaneCutsOnlyItsOwnContainerInEachPlacement) {
  Model model;
  add_box(model.root, {0, 0, 0}, {1, 1, 1});
  const DefinitionId box = put_definition(model, unit_box());
  put_instance(model, Owner::root(), box, mat4_translation({5, 0, 0}));
  put_instance(model, Owner::root(), box, mat4_translation({9, 0, 0}) * mat4_scale({-2, 1, 1}));
  add_section_plane(model.sections, Owner{box}, {0.25, 0, 0}, kUnitX, "").value();
  // The root box stays whole. The placements keep x up to 0.25 of their own box, which the
  // mirrored one stretches to 0.5.
  EXPECT_NEAR(mesh_volume(cut_and_capped(model)), 1 + 0.25 + 0.5, 1e-5);

  add_section_plane(model.sections, Owner::root(), {0, 0, 0.5}, kUnitZ, "").value();
  const RenderMesh both = section_cut_meshes(model, build_meshes(model), std::nullopt, Rgba8{});
  // Without caps, the root box keeps its bottom and half of its sides, 1 + 2. The others keep
  // bottoms of 0.25 and 0.5 and three half-height sides each, 0.75 and 1.
  EXPECT_NEAR(mesh_area(both), 3 + (0.25 + 0.75) + (0.5 + 1), 1e-5);
  // Each plane's outline stops at the other plane: at the top, the first placement has 1 + 2 ×
  // 0.25 = 1.5, and on its cut side 1 + 2 × 0.5 = 2.
  EXPECT_NEAR(length_of(both, LineKind::SectionCut), 4 + (1.5 + 2) + (2 + 2), 1e-5);
}

TEST(SectionCut, AnOpenSurfaceGetsNoFillAndKeepsItsTexture) {
  Model model;
  const MaterialId tiles = add_material(model.materials, "Tiles", {}).value();
  set_material_texture(model.materials, tiles, Texture{"tiles.png", 10, 10}).value();
  const FaceId floor = add_face_outline(model.root, rectangle_corners({0, 0}, {10, 10})).value();
  model.root.faces.at_mut(floor).attrs.front_material = tiles;
  add_section_plane(model.sections, Owner::root(), {3, 0, 0}, kUnitX, "").value();
  const RenderMesh mesh = cut_and_capped(model);
  EXPECT_NEAR(mesh_area(mesh), 30, 1e-5);
  // Covers the vertices made by the cut too: at x = 3, u must be interpolated to 0.3.
  for (std::size_t i = 0; i < mesh.positions.size(); ++i) {
    EXPECT_NEAR(mesh.front_uvs.at(i).x, mesh.positions[i].x / 10, 1e-6);
    EXPECT_NEAR(mesh.front_uvs.at(i).y, mesh.positions[i].y / 10, 1e-6);
  }
}

// The three heights are separate cases: a triangle that closes across a gap of 2e-6, a chain that
// stays open, and one segment given in both directions, which ends up in neither list.
TEST(CutLoops, SegmentsChainInAnyOrderAndDirection) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, up{0, 0, 5}, higher{0, 0, 9};
  const SegmentChains chains = chain_segments(std::vector<Segment>{{b + up, c + up},
                                                                   {a, b},
                                                                   {a + higher, b + higher},
                                                                   {a, c},
                                                                   {a + up, b + up},
                                                                   {c, b + Vec3{2e-6, 0, 0}},
                                                                   {b + higher, a + higher}});
  EXPECT_EQ(chains.closed, (std::vector<std::vector<Vec3>>{{a, b, c}}));
  EXPECT_EQ(chains.open, (std::vector<std::vector<Vec3>>{{a + up, b + up, c + up}}));
}

}  // namespace
}  // namespace qm
