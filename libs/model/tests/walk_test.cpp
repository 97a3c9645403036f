/*
 * Walks models whose definitions are placed inside one another and checks what each face, edge and
 * section plane inherits on the way down. Most tests share a box that reaches the root through two
 * placements, so its transforms, materials, tags and paths are combined from both levels. Scopes
 * choose where a walk starts and whether it goes into placed definitions, and visibility decides
 * whether hidden tags cut it short. The last tests cover the depth limit and the choice between a
 * stored texture map and a default one.
 */
#include "model/core/walk.h"

#include <gmock/gmock.h>

#include "geom/polygon.h"
#include "model/core/tags.h"
#include "model/core/walk_items.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/sections.h"

namespace qm {
namespace {

/// A unit box, placed by `inner` in a group that `outer` places in the root.
struct NestedBox : testing::Test {
  Model model;
  // Members are initialised in the order they are declared, and each of these uses ids made above
  // it, so the order must stay.
  const DefinitionId box = put_definition(model, unit_box());
  const DefinitionId group = put_definition(model);
  const InstanceId inner = put_instance(model, Owner{group}, box, mat4_translation({0, 5, 0}));
  const InstanceId outer = put_instance(model, Owner::root(), group, mat4_translation({10, 0, 0}));
  const InstancePath path{outer, inner};

  ComponentInstance& outer_record() { return model.root.instances.at_mut(outer); }
  std::size_t faces_in(const WalkScope& scope, Visibility visibility) {
    return collect_faces(model, scope, {visibility}).size();
  }
};

TEST_F(NestedBox, PathsLeadToContainers) {
  EXPECT_EQ(resolve_instance_path(model, {}), Owner::root());
  EXPECT_EQ(resolve_instance_path(model, path), Owner{box});
  EXPECT_EQ(path_transform(model, path), mat4_translation({10, 5, 0}));
  EXPECT_EQ(entities_at_path(model, InstancePath{outer, InstanceId{9}}), nullptr);
  EXPECT_EQ(model_bounds(model), (Aabb{{10, 5, 0}, {11, 6, 1}}));
  EXPECT_EQ(model_bounds(model, TreeScope{Owner{group}}), (Aabb{{0, 5, 0}, {1, 6, 1}}));
  // The group holds an instance and no faces of its own. A container scope stops there with 0,
  // while a subtree scope goes on into the box and finds its 6.
  EXPECT_EQ(faces_in(ContainerScope{{outer}}, Visibility::All), 0);
  EXPECT_EQ(faces_in(SubtreeScope{{outer}}, Visibility::All), 6);
}

TEST_F(NestedBox, MaterialAndTagAreHandedDownAndHiddenTagsCutTheWalk) {
  const TagId tag = add_tag(model.tags, "Shed", {}).value();
  outer_record().tag = tag;
  outer_record().material = MaterialId{4};
  auto& faces = entities_of_mut(model, Owner{box}).value()->faces;
  faces.at_mut(faces.ids().front()).attrs.back_material = MaterialId{7};

  const FaceItem face = collect_faces(model, {}, {}).front();
  // The face has no front material, so it takes the one on the outer instance. The back has its
  // own, which wins.
  EXPECT_EQ(face.front_material, MaterialId{4});
  EXPECT_EQ(face.back_material, MaterialId{7});
  EXPECT_EQ(face.effective_tag, tag);
  const EdgeItem edge = collect_edges(model, {}, {}).back();
  EXPECT_EQ(edge.material, std::nullopt);
  EXPECT_EQ(edge.path, path);

  ASSERT_TRUE(set_tag_visible(model.tags, tag, false));
  EXPECT_EQ(faces_in(TreeScope{}, Visibility::VisibleOnly), 0);
  // The hidden tag sits on the outer instance, above the container where this walk starts, and
  // still hides what is inside.
  EXPECT_EQ(faces_in(ContainerScope{path}, Visibility::VisibleOnly), 0);
  EXPECT_EQ(faces_in(TreeScope{}, Visibility::All), 6);
}

TEST_F(NestedBox, FacesPointOutwardAndKeepTheirTextureUnderAMirror) {
  const auto plain = collect_faces(model, {}, {});
  // The negative x factor reverses the winding of every outline, so normals and corner order have
  // to be corrected together.
  const Mat4 mirror = mat4_scale({-2, 1, 3});
  outer_record().transform = mirror * outer_record().transform;
  const Vec3 centre = model_bounds(model).center();
  const auto mirrored = collect_faces(model, {}, {});
  for (std::size_t i = 0; i < mirrored.size(); ++i) {
    const FaceItem& face = mirrored[i];
    EXPECT_GT(dot(face.normal, face.outer[0] - centre), 0);
    EXPECT_GT(dot(face.normal, polygon_area_vector(face.outer)), 0);
    // The two outlines may start at different corners, so the plain corner is mirrored here rather
    // than compared with the mirrored face's first one.
    const Vec3 corner = plain[i].outer[0];
    EXPECT_NEAR(dot(mat4_transform_point(mirror, corner) - face.uv.front.origin, face.uv.front.u),
                dot(corner - plain[i].uv.front.origin, plain[i].uv.front.u), 1e-12);
  }
}

TEST_F(NestedBox, ASectionPlaneOccursInEveryVisiblePlacement) {
  put_instance(model, Owner::root(), box, mat4_scale({1, 1, 4}));
  model.root.instances.at_mut(put_instance(model, Owner::root(), box)).hidden = true;
  const SectionId id = add_section_plane(model.sections, Owner{box}, {0, 0, 0.5}, {0, 0, 2}, "").value();
  const auto placements = section_plane_placements(model, id);
  // The box is placed three times, and the hidden placement is left out.
  ASSERT_EQ(placements.size(), 2);
  EXPECT_EQ(placements[0].path, path);
  // The plane at z = 0.5 is stretched by 4 to z = 2, which is -2 as the plane's offset. Its normal
  // comes out with length 1.
  EXPECT_EQ(placements[1].plane, (Plane{kUnitZ, -2}));
}

TEST(Walk, StopsAtTheNestingLimit) {
  Model model;
  put_instance(model, Owner::root(), put_definition_chain(model, 70));
  int visits = 0;
  walk_entities(model, {}, {}, [&](const Visit&) { ++visits; });
  // The root counts as one visit and 64 nested levels follow. The remaining 6 of the 70 are passed
  // over without an error.
  EXPECT_EQ(visits, 1 + 64);
}

TEST(FaceUv, AStoredMapHoldsOnlyWhileItFitsThePlane) {
  Face face;
  const UvMap stored{{1, 2, 0}, {0, 2, 0}, {-2, 0, 0}};
  face.attrs.uv = FaceUv{stored, std::nullopt};
  EXPECT_EQ(face_uv(face, FaceSide::Front), stored);
  EXPECT_EQ(face_uv(face, FaceSide::Back), (UvMap{{}, kUnitX, kUnitY}));
  // The stored v axis points along x and so no longer lies in the plane, and the map gives way to
  // the default for this normal.
  face.plane.normal = kUnitX;
  EXPECT_EQ(face_uv(face, FaceSide::Front), (UvMap{{}, kUnitY, kUnitZ}));
  // Flattening y reduces the u axis (0, 2, 0) to zero, and no map can be made from that.
  EXPECT_EQ(transform_uv_map(stored, mat4_scale({1, 0, 1})), std::nullopt);
}

}  // namespace
}  // namespace qm
