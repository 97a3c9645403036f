/*
 * Checks the meshes that `build_meshes` makes from small models whose areas, volumes and counts
 * can be worked out by hand. Most tests place simple shapes through instances, build the mesh and
 * compare its totals, while others look at single faces, lines and texture coordinates. Where a
 * test builds twice, it changes the options, the model or the number of threads in between to show
 * what depends on them. Some expectations address faces, lines or vertices by position, so they
 * also rely on the order in which the mesh lists them.
 */
#include "mesh/build_meshes.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "base/parallel.h"
#include "mesh/tests/mesh_measures.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/tests/fixtures/solids.h"

namespace qm {
namespace {

// The volume is a signed sum, so triangles that wind inward would make it negative. The mirrored
// case, scaled by (-1, 2, 4), therefore shows that winding is corrected: it must give 8, not -8,
// and an area of 2 × (2 + 8 + 4) = 28.
TEST(BuildMeshes, APlacedSolidEnclosesItsTrueVolumeAndLooksOutward) {
  const Mat4 turn = mat4_translation({3, -4, 5}) * mat4_rotation({1, 2, 3}, 0.7).value();
  for (const Mat4& transform : {Mat4{}, turn, turn * mat4_scale({2, 2, 2}), turn * mat4_scale({-1, 2, 4})}) {
    Model model;
    put_group(model, unit_box(), transform);
    const RenderMesh mesh = build_meshes(model);
    // The lengths of the transformed axes are the sides of the placed box, since none of the
    // transforms shears it.
    const Vec3 size{length(transform.axis(0)), length(transform.axis(1)), length(transform.axis(2))};
    EXPECT_NEAR(mesh_volume(mesh), size.x * size.y * size.z, 1e-4);
    EXPECT_NEAR(mesh_area(mesh), 2 * (size.x * size.y + size.y * size.z + size.z * size.x), 1e-4);
    for (const MeshLine& line : mesh.lines) {
      // A box is symmetric about the centre of its bounds, so a normal that looks outward has a
      // positive product with the way from there to a point on its face.
      EXPECT_GT(dot(to_vec3(line.normals[0]), to_vec3(line.start) - mesh.bounds.center()), 0);
    }
  }
}

// The comparison covers whole meshes, including the order of their lists, so it fails if the order
// in which threads finish shows through.
TEST(BuildMeshes, IsTheSameOnAnyNumberOfThreads) {
  Model model;
  add_face_grid(model.root, 50, 50);
  const DefinitionId box = put_definition(model, unit_box());
  for (int i = 0; i < 100; ++i) {
    const InstanceId id = put_instance(model, Owner::root(), box, mat4_rotation(kUnitZ, i).value());
    // Each instance gets a material of its own, so the order of the material list and the indices
    // into it are compared as well.
    model.root.instances.at_mut(id).material = add_material(model.materials, std::to_string(i), {}).value();
  }
  RenderMesh alone;
  with_threads(1, [&] { alone = build_meshes(model); });
  with_threads(8, [&] { EXPECT_TRUE(build_meshes(model) == alone); });
  // The grid covers 500 × 500, and the 100 unit boxes add 6 each. Their 12 edges each make the
  // 1200 lines below.
  EXPECT_NEAR(mesh_area(alone), 500 * 500 + 600, 0.01);
  EXPECT_EQ(alone.lines.size(), model.root.edges.size() + 1200);
}

// The root box has a hidden top and one hidden edge. The box nested in `outer` is placed twice,
// once by a hidden instance and once by an instance whose tag is off.
TEST(BuildMeshes, HiddenGeometryIsShownOnRequestButHiddenTagsNever) {
  Model model;
  const TagId off = add_tag(model.tags, "Off", {}).value();
  set_tag_visible(model.tags, off, false).value();
  model.root.faces.at_mut(add_box(model.root, {0, 0, 0}, {1, 1, 1}).top).attrs.hidden = true;
  model.root.edges.at_mut(model.root.edges.ids().front()).attrs.hidden = true;
  const DefinitionId outer = put_definition(model);
  put_instance(model, Owner{outer}, put_definition(model, unit_box()));
  model.root.instances.at_mut(put_instance(model, Owner::root(), outer)).hidden = true;
  model.root.instances.at_mut(put_instance(model, Owner::root(), outer)).tag = off;

  const RenderMesh plain = build_meshes(model);
  // One hidden face and one hidden edge leave 6 - 1 = 5 faces and 12 - 1 = 11 lines of the root
  // box; neither placement of `outer` shows.
  EXPECT_EQ(plain.faces.size(), 5);
  EXPECT_EQ(plain.lines.size(), 11);
  const RenderMesh shown = build_meshes(model, {.hidden_geometry = true});
  // Both the root box and the one under the hidden instance now show, 6 + 6 faces. Hidden ones are
  // the top and the 6 nested faces, and likewise 1 + 12 lines, so being hidden passes down to
  // nested geometry.
  EXPECT_EQ(shown.faces.size(), 12);
  EXPECT_EQ(std::ranges::count_if(shown.faces, &MeshFace::hidden), 7);
  EXPECT_EQ(std::ranges::count_if(shown.lines, &MeshLine::hidden), 13);
  // The path leads through the instance of `outer` and then that of the box within it.
  EXPECT_EQ(shown.paths.at(shown.faces.back().source->path).size(), 2);
}

TEST(BuildMeshes, AModelOfMoreGeometryThanAMeshMayHoldGivesAnEmptyMeshAtOnce) {
  // 1,600 placements of 10,000 faces: a small model whose mesh would take some 6 GB.
  Entities grid;
  add_face_grid(grid, 100, 100);
  Model model;
  put_instance(model, Owner::root(), put_definition_chain(model, 3, 40, grid));
  const RenderMesh mesh = build_meshes(model);
  EXPECT_TRUE(mesh.too_large);
  EXPECT_TRUE(mesh.positions.empty() && mesh.triangles.empty() && mesh.faces.empty() && mesh.lines.empty());

  // The same grid placed once fits, so it is the number of placements that makes the first model
  // too large.
  Model once;
  put_instance(once, Owner::root(), put_definition(once, grid));
  const RenderMesh one = build_meshes(once);
  EXPECT_FALSE(one.too_large);
  EXPECT_EQ(one.faces.size(), 10'000);
}

// The sheet's back has its own blue paint, while its unpainted front takes the brick of the
// instance.
TEST(BuildMeshes, SidesInheritPaintAndTexturesMoveWithTheirInstance) {
  Model model;
  const MaterialId brick = add_material(model.materials, "Brick", {200, 0, 0, 128}).value();
  const MaterialId blue = add_material(model.materials, "Blue", {0, 0, 255}).value();
  set_material_texture(model.materials, brick, Texture{"brick.png", 40, 20}).value();
  Entities sheet;
  sheet.faces.at_mut(add_face_outline(sheet, rectangle_corners({95, 0}, {135, 10})).value()).attrs.back_material = blue;
  const InstanceId id = put_group(model, sheet, mat4_translation({7, 7, 7}) * mat4_rotation(kUnitZ, kPi / 2).value());
  model.root.instances.at_mut(id).material = brick;

  const RenderMesh mesh = build_meshes(model);
  EXPECT_EQ(mesh.materials, (std::vector<MeshMaterial>{{brick, "brick.png"}, {blue, ""}}));
  const MeshFace& face = mesh.faces.at(0);
  EXPECT_EQ(face.front.color, (Rgba8{200, 0, 0, 128}));
  EXPECT_EQ(face.back.material, 1u);
  // The quarter turn carries the sheet's x axis, along which u grows, to the world's y axis.
  EXPECT_NEAR(face.front.tangent.y, 1, 1e-6);
  EXPECT_EQ(face.front.handedness, 1);
  EXPECT_EQ(face.back.handedness, -1);
  // The texture is 40 wide, so x = 95 lies at 2.375 repeats and x = 135 at 3.375. The whole 2 is
  // taken off both, which keeps their distance of one repeat. In height, 10 of 20 gives 0.5.
  EXPECT_NEAR(mesh.front_uvs[0].x, 0.375, 1e-6);
  EXPECT_NEAR(mesh.front_uvs[2].x, 1.375, 1e-6);
  EXPECT_NEAR(mesh.front_uvs[2].y - mesh.front_uvs[0].y, 0.5, 1e-6);
  EXPECT_EQ(mesh.back_uvs[2], Vec2f{});
  // Lines keep the default edge colour even though their instance is painted.
  EXPECT_EQ(mesh.lines.at(0).color, MeshOptions{}.edge_color);

  const TagId tag = add_tag(model.tags, "Green", {0, 255, 0}).value();
  set_tag_dash(model.tags, tag, DashStyle::Dotted).value();
  model.root.instances.at_mut(id).tag = tag;
  // Colouring by tag replaces the paint, even the blue set on the back itself, so the mesh lists
  // no materials. The tag sits on the instance and reaches the faces and lines inside it.
  const RenderMesh by_tag = build_meshes(model, {.color_by_tag = true, .tag_dashes = true});
  EXPECT_TRUE(by_tag.materials.empty());
  EXPECT_EQ(by_tag.faces.at(0).back.color, (Rgba8{0, 255, 0}));
  EXPECT_EQ(by_tag.lines.at(0).color, (Rgba8{0, 255, 0}));
  EXPECT_EQ(by_tag.lines.at(0).dash, DashStyle::Dotted);
}

TEST(BuildMeshes, KeepsTextureCoordinatesOnlyWhenASideShowsATexture) {
  Model model;
  const MaterialId paint = add_material(model.materials, "Paint", {0, 0, 255}).value();
  Entities sheet;
  sheet.faces.at_mut(add_face_outline(sheet, rectangle_corners({0, 0}, {40, 20})).value()).attrs.front_material = paint;
  put_group(model, sheet);

  // Paint without a texture still gives the side a material index, but no coordinates are stored,
  // and `uv` answers (0, 0).
  const RenderMesh painted = build_meshes(model);
  EXPECT_EQ(painted.faces.at(0).front.material, 0u);
  EXPECT_TRUE(painted.front_uvs.empty());
  EXPECT_TRUE(painted.back_uvs.empty());
  EXPECT_EQ(painted.uv(FaceSide::Front, 2), Vec2f{});

  set_material_texture(model.materials, paint, Texture{"paint.png", 40, 20}).value();
  const RenderMesh textured = build_meshes(model);
  EXPECT_EQ(textured.front_uvs.size(), textured.positions.size());
  // The back shows no texture, yet its list is filled too: the two lists are kept or left out
  // together.
  EXPECT_EQ(textured.back_uvs.size(), textured.positions.size());
  // Opposite corners of a sheet as large as one repeat.
  const Vec2f from = textured.uv(FaceSide::Front, 0);
  const Vec2f to = textured.uv(FaceSide::Front, 2);
  EXPECT_NEAR(std::abs(to.x - from.x), 1, 1e-6);
  EXPECT_NEAR(std::abs(to.y - from.y), 1, 1e-6);
}

TEST(BuildMeshes, AGluedWindowCutsItsOpening) {
  Model model;
  const FaceId wall = add_face_outline(model.root, rectangle_corners({-5, -5}, {5, 5})).value();
  draw_edge(model.root, {20, 0, 0}, {30, 0, 0}).value();
  const DefinitionId window = put_definition(model, unit_box());
  definition_mut(model, window).value()->behavior = {.glue_to = GlueTo::Any, .cut_opening = true};
  model.root.instances.at_mut(put_instance(model, Owner::root(), window)).glued_to = wall;
  const RenderMesh mesh = build_meshes(model);
  // The wall of 10 × 10 loses an opening of 1 × 1, and the box adds its 6 faces.
  EXPECT_NEAR(mesh_area(mesh), 99 + 6, 1e-6);
  // The wall's four edges come first, then the lone edge, then those of the window, so the opening
  // adds no lines among them.
  EXPECT_EQ(mesh.lines.at(0).kind, LineKind::Border);
  EXPECT_EQ(mesh.lines.at(4).kind, LineKind::Free);
  EXPECT_EQ(mesh.lines.at(5).kind, LineKind::Crease);
}

}  // namespace
}  // namespace qm
