/*
 * Checks the model as a value: copies, comparison, and edits that reach through the root and the
 * definitions. The fixture puts the same box in the root and in two definitions, so one face id
 * and one edge id are valid in all three. Most tests copy the model before an edit and compare
 * afterwards, which shows both what changed and what was left alone.
 */
#include "model/core/model.h"

#include <functional>

#include <gmock/gmock.h>

#include "model/core/assign.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/terrain/stored_ground.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

/// A box in the root, and two groups of a box each.
struct ModelOfBoxes : testing::Test {
  Model model = [] {
    Model made;
    made.root = unit_box();
    return made;
  }();
  // Members are built in the order they are declared. Both definitions copy the root before the
  // instance below is placed in it, so neither contains an instance.
  const Owner first{put_definition(model, model.root)};
  const Owner second{put_definition(model, model.root)};
  const FaceId face = model.root.faces.ids().front();
  const EdgeId edge = model.root.edges.ids().front();
  const InstanceId instance = put_instance(model, Owner::root(), *first.definition);
};

TEST_F(ModelOfBoxes, ACopyIsEqualUntilEitherChangesAndNeverSeesTheChange) {
  // Each change touches a different part of the model, so a part left out of the comparison or
  // shared between copies would show up.
  const std::function<void(Model&)> changes[]{
      [&](Model& m) { m.root.faces.at_mut(face).attrs.hidden = true; },
      [&](Model& m) { entities_of_mut(m, second).value()->edges.at_mut(edge).attrs.soft = true; },
      [&](Model& m) { set_definition_name(m, *first.definition, "Shed").value(); },
      [](Model& m) { ++m.root.next_id; },
      [](Model& m) { m.camera.fov_deg = 50; },
      [](Model& m) { add_texture_image(m, "a.png", {1}).value(); },
      [](Model& m) { set_ground(m, Ground{}).value(); },
  };
  for (const auto& change : changes) {
    Model one = model, other = model;
    change(one);
    EXPECT_FALSE(one == other);
    // The same change made separately must compare equal again, so equality goes by content and
    // not by shared storage.
    change(other);
    EXPECT_TRUE(one == other);
    EXPECT_FALSE(one == model);
  }
}

TEST_F(ModelOfBoxes, RemovingAMaterialOrTagClearsItEverywhereAndWritesNothingElse) {
  // Taken before the material and the tag exist. Both are gone again at the end, and the root and
  // definitions must match this copy.
  Model expected = model;
  const MaterialId paint = add_material(model.materials, "Paint", {}).value();
  const TagId tag = add_tag(model.tags, "Tag", {}).value();
  const AnnotationId note = add_annotation(model.annotations, {.kind = Text{"Note"}, .tag = tag}).value();
  // Covers a face and an edge inside a definition and an instance in the root, so the removals
  // have to search both places.
  for (const auto& [owner, id] : {std::pair<Owner, EntityId>{first, face}, {first, edge}, {Owner::root(), instance}}) {
    ASSERT_TRUE(set_entity_material(model, owner, id, FaceSide::Back, paint));
    ASSERT_TRUE(set_entity_tag(model, owner, id, tag));
  }
  const FaceAttrs attrs = entities_of(model, first).value()->faces.at(face).attrs;
  EXPECT_EQ(attrs.back_material, paint);
  EXPECT_EQ(attrs.front_material, std::nullopt);

  ASSERT_TRUE(remove_material(model, paint));
  ASSERT_TRUE(delete_tag(model, tag));
  EXPECT_TRUE(model.root == expected.root && model.definitions == expected.definitions);
  EXPECT_EQ(model.annotations.items.at(note).tag, kUntagged);
  // The second definition held neither the paint nor the tag, so the lookup must give the same
  // result as in the copy.
  EXPECT_EQ(find_definition(model, *second.definition), find_definition(expected, *second.definition));
}

TEST_F(ModelOfBoxes, AssigningNamesWhatIsMissing) {
  // The missing material is named although the target is a vertex, so the material is looked up
  // first.
  EXPECT_REFUSED(set_entity_material(model, first, VertexId{1}, FaceSide::Front, MaterialId{9}), "m9 not found");
  EXPECT_REFUSED(set_entity_tag(model, Owner{DefinitionId{12}}, face, kUntagged), "d12 not found");
  EXPECT_REFUSED(set_entity_tag(model, first, FaceId{999}, kUntagged), "entity not found: f999");
  // Vertices are refused by their kind, even for kUntagged.
  EXPECT_REFUSED(set_entity_tag(model, first, VertexId{1}, kUntagged), "not allowed: vertices have no tag");
}

TEST_F(ModelOfBoxes, OnlyNewEntitiesTakeTheActiveTag) {
  model.tags.active = add_tag(model.tags, "Active", {}).value();
  // This is what counts as old: an entity is new when it is absent here, so the edge softened
  // below keeps its tag although it has changed.
  const Model before = model;
  model.root.edges.at_mut(edge).attrs.soft = true;
  const InstanceId added = put_instance(model, Owner::root(), *second.definition);
  EXPECT_EQ(apply_active_tag(model, before, Owner::root()), 1);
  EXPECT_EQ(model.root.instances.at(added).tag, model.tags.active);
  // The definition is added before the call runs and is unknown to the earlier copy, so all of its
  // 12 edges and 6 faces count. Its vertices take no tag.
  EXPECT_EQ(apply_active_tag(model, before, Owner{put_definition(model, *entities_of(model, first).value())}), 12 + 6);
}

}  // namespace
}  // namespace qm
