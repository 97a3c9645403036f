#include <gmock/gmock.h>

#include "geom/polygon.h"
#include "model/components/explode.h"
#include "model/components/glue.h"
#include "model/components/group.h"
#include "model/components/instances.h"
#include "model/components/openings.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/validate.h"
#include "model/core/walk_items.h"
#include "model/edit/draw.h"
#include "model/edit/erase.h"
#include "model/edit/push_pull.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"
#include "model/view/scenes.h"
#include "model/view/sections.h"

namespace qm {
namespace {

constexpr Owner kRoot;

class Components : public testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(validate_model(model), ModelResult<>()); }

  InstanceId group(const EntitySet& chosen, DefinitionKind kind = DefinitionKind::Group) {
    return make_definition_from_entities(model, kRoot, chosen, "Door", kind).value();
  }
  InstanceId group_all(DefinitionKind kind = DefinitionKind::Group) { return group(select_all(model.root), kind); }
  DefinitionId definition_of(InstanceId id) const { return model.root.instances.at(id).definition; }
  ComponentInstance& instance(InstanceId id) { return model.root.instances.at_mut(id); }
  DefinitionId new_definition() { return add_definition(model, "Shelf", DefinitionKind::Component).value(); }
  void mark(const AttributeOwner& owner) {
    ASSERT_TRUE(assign_attribute(model.attributes, owner, "d", "k", AttrValue{true}));
  }
  bool is_marked(const AttributeOwner& owner) const { return lookup_attribute(model.attributes, owner, "d", "k"); }

  Model model;
  BoxFaces box = add_box(model.root, {0, 0, 0}, {10, 20, 30});
};

TEST_F(Components, ExplodingShowsWhatTheInstanceShowedUnderAnyTransform) {
  const MaterialId oak = add_material(model.materials, "Oak", {200, 150, 90, 255}).value();
  const MaterialId ash = add_material(model.materials, "Ash", {220, 210, 190, 255}).value();
  model.root.faces.at_mut(box.top).attrs.front_material = oak;
  const InstanceId id = group_all();
  instance(id).material = ash;
  const Model grouped = model;

  const Mat4 turn = mat4_rotation({1, 2, 3}, 0.7).value();
  for (const Mat4& transform : {Mat4(), turn, turn * mat4_scale({2, 0.5, 3}), turn * mat4_scale({-1, 1, 2})}) {
    model = grouped;
    instance(id).transform = mat4_translation({5, 6, 7}) * transform;
    const std::vector<FaceItem> shown = collect_faces(model, {}, {});
    EXPECT_EQ(explode_instance(model, kRoot, id).value().size(), 18);
    EXPECT_TRUE(model.definitions.empty());
    EXPECT_NEAR(signed_volume(model.root), 6000 * std::abs(mat4_determinant(transform)), 1e-6);

    const std::vector<FaceItem> exploded = collect_faces(model, {}, {});
    ASSERT_EQ(exploded.size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto uv_at = [corner = shown[i].outer[1]](const UvMap& map) {
        return Vec2{dot(corner - map.origin, map.u), dot(corner - map.origin, map.v)};
      };
      EXPECT_LT(distance(exploded[i].normal, shown[i].normal), 1e-9);
      EXPECT_EQ(exploded[i].front_material, shown[i].front_material);
      EXPECT_LT(distance(uv_at(exploded[i].uv.front), uv_at(shown[i].uv.front)), 1e-9);
    }
  }
}

TEST_F(Components, AFaceBentByTheScaleExplodesIntoTriangles) {
  model = {};
  const std::vector<Vec3> almost_flat{{0, 0, 0}, {10, 0, 0}, {10, 10, 0.002}, {0, 10, 0}};
  ASSERT_TRUE(add_face_outline(model.root, almost_flat));
  const InstanceId id = group_all();
  instance(id).transform = mat4_scale({100, 100, 100});
  ASSERT_TRUE(explode_instance(model, kRoot, id));
  EXPECT_EQ(model.root.faces.size(), 2);
  EXPECT_NEAR(total_area(model.root), 1e6, 1);
}

TEST_F(Components, NestedInstancesKeepTheirInheritedMaterialAndTheirDictionaries) {
  const InstanceId inner = group_all();
  mark(OwnedEntity{kRoot, inner});
  const InstanceId outer = group_all();
  instance(outer).material = add_material(model.materials, "Oak", {200, 150, 90, 255}).value();
  const auto material = instance(outer).material;
  const auto freed = std::get<InstanceId>(explode_instance(model, kRoot, outer).value().at(0));
  EXPECT_EQ(instance(freed).material, material);
  EXPECT_TRUE(is_marked(OwnedEntity{kRoot, freed}));
}

TEST_F(Components, GroupingOneFaceLeavesItsEdgesToTheNeighbours) {
  mark(OwnedEntity{kRoot, box.top});
  const DefinitionId lid = definition_of(group({.faces = {box.top}}));
  EXPECT_EQ(model.root.faces.size(), 5);
  EXPECT_EQ(model.root.edges.size(), 12);
  EXPECT_TRUE(is_marked(OwnedEntity{Owner{lid}, model.definitions.at(lid).entities.faces.ids().at(0)}));
  EXPECT_EQ(model.attributes.size(), 1);
  EXPECT_EQ(make_definition_from_entities(model, kRoot, {.faces = {box.top}}, "x", {}).error(),
            ModelError::empty_selection());
}

TEST_F(Components, ScenesAndDictionariesFollowEntitiesIntoAGroupAndOutAgain) {
  model.root.faces.at_mut(box.top).attrs.hidden = true;
  const std::size_t open_box = insert_scene(model, "Open", {}, {}).value();
  model.root.faces.at_mut(box.top).attrs.hidden = false;
  const VertexId corner = face_vertices(model.root, box.top).at(2);
  const Vec3 position = model.root.vertices.at(corner).position;
  mark(OwnedEntity{kRoot, corner});

  ASSERT_TRUE(explode_instance(model, kRoot, group_all()));
  ASSERT_TRUE(apply_scene(model, open_box));
  for (const auto& [id, face] : model.root.faces) EXPECT_EQ(face.attrs.hidden, face.plane.normal.z > 0.5);
  for (const auto& [id, vertex] : model.root.vertices) {
    EXPECT_EQ(is_marked(OwnedEntity{kRoot, id}), vertex.position == position);
  }
}

TEST_F(Components, PlacementsAreRefusedThatWouldNotEndOrNestTooDeep) {
  const DefinitionId innermost = new_definition();
  DefinitionId outermost = innermost;
  for (int depth = 1; depth < kMaxNestingDepth; ++depth) {
    const DefinitionId next = new_definition();
    ASSERT_TRUE(add_instance(model, Owner{next}, outermost, {}));
    outermost = next;
  }
  const InstanceId top = add_instance(model, kRoot, outermost, {}).value();
  EXPECT_EQ(owner_depth(model, Owner{innermost}), kMaxNestingDepth);
  EXPECT_EQ(add_instance(model, Owner{innermost}, outermost, {}).error(), ModelError::component_cycle());
  EXPECT_EQ(add_instance(model, Owner{innermost}, new_definition(), {}).error(), ModelError::nesting_too_deep());
  EXPECT_EQ(add_instance(model, kRoot, innermost, mat4_scale({1, 0, 1})).error(),
            ModelError::degenerate("singular transform"));
  EXPECT_EQ(make_definition_from_entities(model, kRoot, {.instances = {top}}, "x", {}).error(),
            ModelError::nesting_too_deep());

  ASSERT_TRUE(erase_geometry(model.root, std::array<EntityId, 1>{top}));
  EXPECT_EQ(purge_unused_definitions(model), kMaxNestingDepth + 1);
}

TEST_F(Components, MakingUniqueCopiesForAllButTheLastInstance) {
  const InstanceId first = group_all(DefinitionKind::Component);
  const DefinitionId door = definition_of(first);
  const FaceId face = model.definitions.at(door).entities.faces.ids().at(0);
  mark(door);
  mark(OwnedEntity{Owner{door}, face});
  const InstanceId ids[]{first, add_instance(model, kRoot, door, {}).value(),
                         add_instance(model, kRoot, door, {}).value()};

  const std::vector<DefinitionId> own = make_instances_unique(model, kRoot, ids).value();
  EXPECT_EQ(model.definitions.at(own[1]).name, "Door#2");
  EXPECT_EQ(own[2], door);
  EXPECT_TRUE(is_marked(own[0]) && is_marked(OwnedEntity{Owner{own[0]}, face}));
  EXPECT_THAT(model.definitions.at(own[0]).guid, testing::MatchesRegex("[0-9a-f]{8}-.{4}-4.{3}-[89ab].{3}-.{12}"));
}

TEST_F(Components, MakingUniqueFromKeptCountsCopiesAsCountingTheModelDoes) {
  // A door placed three times inside a frame that is placed twice, and a name that the first copy must pass over.
  const DefinitionId door = definition_of(group_all());
  const DefinitionId frame = add_definition(model, "Frame", DefinitionKind::Group).value();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(add_instance(model, Owner{frame}, door, mat4_translation({20.0 * i, 0, 0})));
  ASSERT_TRUE(add_definition(model, "Frame#1", DefinitionKind::Group));
  const InstanceId frames[]{add_instance(model, kRoot, frame, {}).value(),
                            add_instance(model, kRoot, frame, {}).value()};
  const std::vector<InstanceId> doors = model.definitions.at(frame).entities.instances.ids();
  const Model start = model;
  const auto without_guids = [](Model copied) {
    for (const auto& [id, definition] : Model(copied).definitions) copied.definitions.get_mut(id)->guid.clear();
    return copied;
  };

  Model counted = start;
  const DefinitionId own_frame = make_instances_unique(counted, kRoot, frames).value().front();
  make_instances_unique(counted, Owner{own_frame}, doors).value();
  PlacementTally tally;
  tally.update(model);
  EXPECT_EQ(make_instances_unique(model, kRoot, frames, tally).value().front(), own_frame);
  tally.update(model);
  make_instances_unique(model, Owner{own_frame}, doors, tally).value();
  EXPECT_EQ(without_guids(model), without_guids(counted));
  EXPECT_EQ(model.definitions.at(own_frame).name, "Frame#2");
  // The copy of the frame placed the door three more times, and each of those three gets a door of its own.
  EXPECT_EQ(model.definitions.size(), start.definitions.size() + 4);
}

TEST_F(Components, AnInstanceMadeUniqueIsStillCutWhereItWas) {
  const DefinitionId door = definition_of(group_all(DefinitionKind::Component));
  const InstanceId second = add_instance(model, kRoot, door, {}).value();
  ASSERT_TRUE(add_section_plane(model.sections, Owner{door}, {5, 0, 0}, kUnitX, "Across"));
  const std::size_t across = insert_scene(model, "Across", {}, {}).value();
  ASSERT_TRUE(add_section_plane(model.sections, Owner{door}, {0, 5, 0}, kUnitY, "Along"));

  const Owner own{make_instances_unique(model, kRoot, {&second, 1}).value().front()};
  const auto cut_of = [&](Owner owner) {
    return model.sections.planes.at(active_section_plane(model.sections, owner).value()).normal;
  };
  EXPECT_EQ(cut_of(own), kUnitY);
  ASSERT_TRUE(apply_scene(model, across));
  EXPECT_EQ(cut_of(own), kUnitX);
  EXPECT_EQ(cut_of(Owner{door}), kUnitX);
}

TEST_F(Components, NewAxesMoveNothingInTheWorld) {
  const InstanceId id = group_all();
  const Mat4 axes = mat4_from_axes({10, 0, 0}, kUnitY, -kUnitX, kUnitZ);
  ASSERT_TRUE(set_component_axes(model, definition_of(id), axes));
  EXPECT_EQ(instance(id).transform, axes);
  EXPECT_EQ(model_bounds(model), (Aabb{{0, 0, 0}, {10, 20, 30}}));
  EXPECT_FALSE(set_component_axes(model, definition_of(id), mat4_scale({-1, 1, 1})));
}

TEST_F(Components, AnInstanceChangesContainerWithAllThatIsItsOwn) {
  const InstanceId id = group_all();
  instance(id).name = "Shed";
  instance(id).transform = mat4_from_axes({5, 6, 7}, {2, 0, 0}, {0, 3, 0}, {0, 0, -4});
  mark(OwnedEntity{kRoot, id});
  ASSERT_TRUE(reset_instance_scale(model, kRoot, id));
  EXPECT_EQ(instance(id).transform, mat4_translation({5, 6, 7}));

  const Owner shelf{new_definition()};
  const InstanceId moved = move_instance_to_owner(model, kRoot, id, shelf, {}).value();
  EXPECT_TRUE(model.root.empty());
  EXPECT_EQ(require_instance(model, shelf, moved).value()->name, "Shed");
  EXPECT_TRUE(is_marked(OwnedEntity{shelf, moved}));
}

/// A window of 4 by 6 that glues to walls and cuts them.
class Glue : public Components {
 protected:
  Glue() {
    Entities& contents = definition_mut(model, window).value()->entities;
    EXPECT_TRUE(add_face_outline(contents, rectangle_corners({0, 0}, {4, 6})));
    EXPECT_TRUE(add_face_outline(contents, rectangle_corners({1, 1}, {3, 5})));
    EXPECT_TRUE(set_behavior(model, window, {.glue_to = GlueTo::Vertical, .cut_opening = true}));
  }

  InstanceId glue_at(Vec3 point, Vec3 normal = kUnitX) {
    const InstanceId id = add_instance(model, kRoot, window, transform_from_normal(point, normal).value()).value();
    EXPECT_TRUE(glue_to_face(model, kRoot, id, find_glue_face(model, kRoot, id)));
    return id;
  }
  OpeningLoops wall_openings() const { return opening_holes(model, model.root, Visibility::VisibleOnly)[box.east]; }

  DefinitionId window = new_definition();
};

TEST_F(Glue, FindsOnlyASuitableFaceUnderTheInstance) {
  EXPECT_EQ(instance(glue_at({10.003, 2, 2})).glued_to, box.east);
  EXPECT_EQ(instance(glue_at({10.005, 2, 2})).glued_to, std::nullopt);
  EXPECT_EQ(instance(glue_at({10, 50, 2})).glued_to, std::nullopt);
  const InstanceId on_roof = glue_at({2, 2, 30}, kUnitZ);
  EXPECT_EQ(instance(on_roof).glued_to, std::nullopt);
  EXPECT_FALSE(glue_to_face(model, kRoot, on_roof, box.top));
}

TEST_F(Glue, CutsItsOutermostOutlineWhereThatFits) {
  const InstanceId first = glue_at({10, 2, 2});
  glue_at({10, 4, 4});    // overlaps the first
  glue_at({10, 16, 20});  // touches the wall's edge
  ASSERT_EQ(wall_openings().size(), 1);
  EXPECT_EQ(polygon_area_vector(wall_openings()[0]), (Vec3{-48, 0, 0}));
  const auto faces = collect_faces(model, {}, {});
  EXPECT_EQ(std::ranges::find(faces, box.east, &FaceItem::id)->holes, wall_openings());

  instance(first).hidden = true;
  EXPECT_EQ(aabb_of(wall_openings().at(0)).min, (Vec3{10, 4, 4}));
}

TEST_F(Glue, FollowsItsFaceAndLetsGoWhenTheFaceIsErased) {
  const InstanceId id = glue_at({10, 2, 2});
  GluedInstances glued;
  Model before = model;
  ASSERT_TRUE(push_pull_face(model.root, box.east, 5));
  EXPECT_EQ(refresh_glue(model, before, kRoot, glued), 1);
  EXPECT_EQ(instance(id).transform.translation(), (Vec3{15, 2, 2}));
  EXPECT_EQ(wall_openings().size(), 1);

  before = model;
  ASSERT_TRUE(erase_geometry(model.root, std::array<EntityId, 1>{box.east}));
  EXPECT_EQ(refresh_glue(model, before, kRoot, glued), 1);
  EXPECT_TRUE(glued.of(model.root).empty());
}

TEST_F(Glue, TakesOverAHoleOfItsOwnOutline) {
  const FaceId pane = draw_rectangle(model.root, {10, 2, 2}, {0, 4, 0}, {0, 0, 6}).value().face.value();
  ASSERT_TRUE(erase_geometry(model.root, std::array<EntityId, 1>{pane}));
  const InstanceId id = glue_at({10, 2, 2});
  EXPECT_EQ(run_glue(model, kRoot, id), 1);
  EXPECT_EQ(model.root.edges.size(), 12);
  EXPECT_EQ(opening_holes(model, model.root, Visibility::All).size(), 1);
}

}  // namespace
}  // namespace qm
