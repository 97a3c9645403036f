/*
 * Checks that a faulty model is refused with a text naming its first problem, and that two ways of
 * checking give the same text. One is validate_model, called on the whole model; the other is a
 * ModelValidator kept from check to check while the model changes. The tests therefore let the
 * validator pass a sound model first, then damage it and compare both answers. Single planted
 * faults, several faults at once, nesting and placement limits, and a long random run of edits are
 * covered.
 */
#include "model/core/validate.h"

#include <functional>
#include <random>
#include <string>

#include <gmock/gmock.h>

#include "model/core/materials.h"
#include "model/core/nesting.h"
#include "model/core/tags.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

/// d1 is a box, d2 places it and the root places d2. One of the box's faces has the tag t1 and the material m1.
Model sound_model() {
  Model model;
  Entities box = unit_box();
  FaceAttrs& attrs = box.faces.at_mut(box.faces.ids().front()).attrs;
  attrs.tag = add_tag(model.tags, "Tag", {}).value();
  attrs.back_material = add_material(model.materials, "Paint", {}).value();
  // The box has to be put first, because kInner and kOuter and the expected texts count on it
  // being d1.
  const DefinitionId inner = put_definition(model, box);
  const DefinitionId outer = put_definition(model);
  put_instance(model, Owner{outer}, inner);
  put_instance(model, Owner::root(), outer);
  // This becomes a1, which the damages to the annotation counter and to the annotation's tag refer
  // to.
  add_annotation(model.annotations, {.kind = Text{"Note"}}).value();
  return model;
}

constexpr DefinitionId kInner{1};
constexpr DefinitionId kOuter{2};

TEST(Validation, NamesTheFirstProblemWhetherItStartsAfreshOrFromASoundCopy) {
  // The first face's id is read from a model built the same way, so the expected texts hold
  // whatever number the box gives it.
  const std::string face = id_text(sound_model().definitions.at(kInner).entities.faces.ids().front());
  // A chain of 63 placed in d1 makes d1 64 definitions deep, which is still allowed, so d2 above
  // it is the first at fault with 65. A chain of 65 already makes d1 itself too deep.
  const std::pair<std::function<void(Model&)>, std::string> damages[]{
      {[](Model& m) { m.tags = {}; }, "Untagged tag missing"},
      {[](Model& m) { m.annotations.next = 0; }, "a1 above the annotation id counter"},
      {[](Model& m) { m.annotations.items.get_mut(AnnotationId{1})->tag = TagId{7}; }, "a1: unknown tag"},
      {[](Model& m) { m.attributes.insert("d1", {})["d"]["k"] = {kInfinity}; },
       "attribute `k`: numbers must be finite"},
      {[](Model& m) {
         m.ground = Ground{{{2e9, 0, 0}}, {}};
       },
       "flat plan ground: non-finite number"},
      {[](Model& m) {
         m.ground = Ground{{{}}, {{0, 0, 1}}};
       },
       "flat plan ground: value out of range"},
      {[](Model& m) { m.root.next_id = 0; }, "Root: invalid model: i1 above id counter"},
      {[](Model& m) { m.root.instances.at_mut(InstanceId{1}).material = MaterialId{5}; }, "Root i1: unknown material"},
      {[](Model& m) { remove_tag(m.tags, TagId{1}).value(); }, "Definition(DefinitionId(1)) " + face + ": unknown tag"},
      {[](Model& m) { m.materials = {}; }, "Definition(DefinitionId(1)) " + face + ": unknown material"},
      {[](Model& m) { m.definitions.erase(kInner); }, "Definition(DefinitionId(2)) i1: unknown definition d1"},
      {[](Model& m) { m.next_definition = 1; }, "d2 above id counter"},
      {[](Model& m) { put_instance(m, Owner{kInner}, kOuter); }, "d1: component cycle"},
      {[](Model& m) { put_instance(m, Owner{kInner}, put_definition_chain(m, 63)); }, "d2: nesting too deep"},
      {[](Model& m) { put_instance(m, Owner{kInner}, put_definition_chain(m, 65)); }, "d1: component nesting too deep"},
  };
  for (const auto& [damage, finding] : damages) {
    Model model = sound_model();
    ModelValidator validator;
    // The validator must have passed the undamaged model, or its second check would start afresh
    // just as validate_model does.
    ASSERT_EQ(refusal_text(validator.check(model)), "");
    damage(model);
    EXPECT_EQ(refusal_text(validate_model(model)), "invalid model: " + finding);
    EXPECT_EQ(refusal_text(validator.check(model)), "invalid model: " + finding);
  }
}

TEST(Validation, AFaultAmongManyChangedDefinitionsIsFoundAsByTheFullCheck) {
  Model model;
  std::vector<DefinitionId> boxes;
  for (int i = 0; i < 64; ++i)
    put_instance(model, Owner::root(), boxes.emplace_back(put_definition(model, unit_box())));
  ModelValidator validator;
  ASSERT_EQ(refusal_text(validator.check(model)), "");

  // Every box is built anew, as a garden time rebuilds every plant, and one of them with a face on no tag.
  for (const DefinitionId box : boxes) *entities_of_mut(model, Owner{box}).value() = unit_box();
  Entities& broken = *entities_of_mut(model, Owner{boxes[40]}).value();
  broken.faces.at_mut(broken.faces.ids().front()).attrs.tag = TagId{99};
  // The full check supplies the expected text, and the substring shows that it found the planted
  // tag and nothing else.
  const std::string finding = refusal_text(validate_model(model));
  EXPECT_THAT(finding, testing::HasSubstr("unknown tag"));
  EXPECT_EQ(refusal_text(validator.check(model)), finding);

  // The repair follows a refusal, so the validator must look at this definition again instead of
  // repeating its last answer.
  broken.faces.at_mut(broken.faces.ids().front()).attrs.tag = kUntagged;
  EXPECT_EQ(refusal_text(validator.check(model)), "");
}

TEST(Validation, TheFirstOfManyFaultyDefinitionsIsNamed) {
  Model model;
  std::vector<DefinitionId> boxes;
  for (int i = 0; i < 200; ++i) boxes.push_back(put_definition(model, unit_box()));
  // Broken out of order on purpose: 60 has to be named because it has the lowest id, not because
  // it was damaged or reached first.
  for (const int broken : {150, 60, 61}) {
    Entities& entities = *entities_of_mut(model, Owner{boxes[broken]}).value();
    entities.faces.at_mut(entities.faces.ids().front()).attrs.tag = TagId{99};
  }
  EXPECT_THAT(refusal_text(validate_model(model)),
              testing::StartsWith("invalid model: Definition(DefinitionId(" + std::to_string(boxes[60].value) + "))"));
}

TEST(Validation, TheFirstBrokenReferenceOfALargeContainerIsNamed) {
  Model model;
  // A grid of 100 by 60 has 6,000 faces, enough for the indexes 300 and 5,500 used below.
  add_face_grid(model.root, 100, 60);
  const std::vector<EdgeId> edges = model.root.edges.ids();
  const std::vector<FaceId> faces = model.root.faces.ids();
  ASSERT_GT(faces.size(), 5'000u);
  model.root.faces.at_mut(faces[5'500]).attrs.tag = TagId{99};
  model.root.faces.at_mut(faces[300]).attrs.front_material = MaterialId{77};
  model.root.edges.at_mut(edges[9'000]).attrs.tag = TagId{98};
  // Edges come before faces, and each kind in the order of its ids.
  EXPECT_EQ(refusal_text(validate_model(model)), "invalid model: Root " + id_text(edges[9'000]) + ": unknown tag");
  model.root.edges.at_mut(edges[9'000]).attrs.tag = kUntagged;
  // With the edge repaired two faulty faces remain, and the one at 300 is named although the one
  // at 5,500 was broken before it.
  EXPECT_EQ(refusal_text(validate_model(model)), "invalid model: Root " + id_text(faces[300]) + ": unknown material");
}

TEST(Validation, RefusesAModelThatNoWalkCouldFinish) {
  Model doubling;
  // Sixty levels are within the nesting limit, but each definition places the next twice, so the
  // placements double at every level. They have to be counted without visiting them one by one.
  put_definition_chain(doubling, 60, 2);
  EXPECT_EQ(refusal_text(validate_model(doubling)), "limit exceeded: component placements");
  // Every definition's nesting is looked at before any one's placements.
  const DefinitionId cyclic = put_definition(doubling);
  put_instance(doubling, Owner{cyclic}, cyclic);
  EXPECT_EQ(refusal_text(validate_model(doubling)), "invalid model: " + id_text(cyclic) + ": component cycle");

  Model growing;
  ModelValidator validator;
  const DefinitionId third = put_definition_chain(growing, 18, 2);  // 2^18 - 1 placements each time
  // Each placement in the root adds 262,143. Three come to 786,429 and pass, and the fourth brings
  // 1,048,572 and is refused. The same validator sees every stage, so it must count the unchanged
  // chain again for each new placement.
  for (const char* expected : {"", "", "", "limit exceeded: component placements"}) {
    put_instance(growing, Owner::root(), third);
    EXPECT_EQ(refusal_text(validator.check(growing)), expected);
  }
}

TEST(Validation, StepByStepAgreesWithTheFullCheckThroughEditsAndUndos) {
  // The seed is fixed and the numbers are used without a distribution, so every run takes the same
  // steps.
  std::mt19937 random(7);
  Model model = sound_model();
  std::vector<Model> history{model};
  ModelValidator validator;
  int refusals = 0;
  for (int step = 0; step < 1500; ++step) {
    // Yields 1 to next_definition + 1, so it also hits erased ids and ids not handed out yet,
    // which makes unknown references and, through known ones, cycles.
    const auto any_definition = [&] { return DefinitionId{1 + random() % (model.next_definition + 1)}; };
    Owner owner{any_definition()};
    if (!entities_of(model, owner)) owner = Owner::root();
    Entities& entities = *entities_of_mut(model, owner).value();
    const InstanceId instance{random() % (entities.next_id + 1)};
    // Four of the ten values fall to the default, so placements are added more often than any
    // other edit is made.
    switch (random() % 10) {
      case 0: put_definition(model); break;
      case 1: model.definitions.erase(any_definition()); break;
      case 2: entities.instances.remove(instance); break;
      case 3:
        if (auto* record = entities.instances.get_mut(instance)) record->definition = any_definition();
        break;
      case 4: entities.edges.remove(EdgeId{instance.value}); break;
      // Goes back to one of the last three sound models, or fewer while the history is short. The
      // validator is not told, and must notice that definitions have returned to an earlier state.
      case 5: model = history[history.size() - 1 - random() % std::min<std::size_t>(history.size(), 3)]; break;
      default: put_instance(model, owner, any_definition());
    }
    const auto full = validate_model(model);
    // Comparing texts covers both outcomes, since a passed check gives an empty one.
    ASSERT_EQ(refusal_text(validator.check(model)), refusal_text(full)) << "step " << step;
    if (full) history.push_back(model);
    refusals += !full;
    // A refused edit is dropped here, so each step starts from a sound model, while the
    // validator's last check may have been of the refused one.
    model = history.back();
  }
  // Guards the test itself: a run with hardly any refusals, or hardly any sound models, would
  // prove little.
  EXPECT_GT(refusals, 100);
  EXPECT_GT(history.size(), 500);
}

}  // namespace
}  // namespace qm
