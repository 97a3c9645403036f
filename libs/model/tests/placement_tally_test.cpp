/*
 * Runs a series of edits on a model and, after each one, compares a long-lived PlacementTally with
 * counts taken afresh from the same model. The tally is never reset between updates, so each call
 * to update has to find what the last edit changed. The expected counts are rebuilt for every
 * comparison and share no state with the tally. A second case hands one tally two separate models
 * in turn.
 */
#include "model/components/placement_tally.h"

#include <functional>

#include <gtest/gtest.h>

#include "model/components/definitions.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

/// What a walk over every container counts, owner by owner.
std::map<Owner, PlacementTally::Counts> counted_by_walk(const Model& model) {
  std::map<Owner, PlacementTally::Counts> held;
  for_each_container(model, [&](Owner owner, const Entities& entities) {
    for (const auto& [id, instance] : entities.instances) ++held[owner][instance.definition];
  });
  return held;
}

// An owner without instances gets no entry in the walk's map, so it is expected to hold empty
// counts. A tally that kept old counts for an emptied container would fail here.
void expect_tally_of(const PlacementTally& tally, const Model& model) {
  const auto held = counted_by_walk(model);
  for_each_container(model, [&](Owner owner, const Entities&) {
    const auto found = held.find(owner);
    EXPECT_EQ(tally.held_by(owner), found == held.end() ? PlacementTally::Counts{} : found->second);
  });
  for (const auto& [id, count] : placement_counts(model)) EXPECT_EQ(tally.placements(id), count) << id.value;
}

TEST(PlacementTally, FollowsEveryKindOfEditFromTheChangesAlone) {
  Model model;
  const DefinitionId post = put_component(model, "Post");
  const DefinitionId rail = put_component(model, "Rail");
  const DefinitionId fence = put_definition(model);
  put_instance(model, Owner{fence}, post);
  put_instance(model, Owner{fence}, post);
  std::vector<InstanceId> root;
  // Even steps place the fence and odd steps the post, so root[0] and root[4] are fences and
  // root[3] is a post in the edits below.
  for (int i = 0; i < 40; ++i) root.push_back(put_instance(model, Owner::root(), i % 2 ? post : fence));

  // The edits run in order on one model and build on each other: the last one erases the fence
  // that earlier ones still look up.
  const std::function<void(Model&)> edits[] = {
      [&](Model&) {},
      [&](Model& m) { put_instance(m, Owner::root(), rail); },
      [&](Model& m) { m.root.instances.at_mut(root[3]).definition = rail; },
      [&](Model& m) {
        // Moves an instance without changing its definition, so the counts must stay as they were.
        m.root.instances.at_mut(root[4]).transform = mat4_translation({1, 2, 3});
      },
      [&](Model& m) { m.root.instances.remove(root[0]); },
      [&](Model& m) { put_instance(m, Owner{fence}, rail); },
      [&](Model& m) {
        Entities& inside = m.definitions.get_mut(fence)->entities;
        inside.instances.remove(inside.instances.ids().front());
      },
      [&](Model& m) { put_instance(m, Owner{put_definition(m)}, rail); },
      [&](Model& m) {
        for (const InstanceId id : m.root.instances.ids())
          if (m.root.instances.at(id).definition == fence) m.root.instances.remove(id);
        m.definitions.erase(fence);
      },
  };
  PlacementTally tally;
  tally.update(model);
  expect_tally_of(tally, model);
  for (std::size_t step = 0; step < std::size(edits); ++step) {
    SCOPED_TRACE(step);
    edits[step](model);
    tally.update(model);
    expect_tally_of(tally, model);
  }
  // The erased fence is no longer a container of the model, so its leftover counts are asked for
  // directly.
  EXPECT_EQ(tally.placements(fence), 0u);
  EXPECT_TRUE(tally.held_by(Owner{fence}).empty());
}

TEST(PlacementTally, ReadsAnotherDocumentAsAChange) {
  Model first;
  put_instance(first, Owner::root(), put_component(first, "Post"));
  Model second;
  const DefinitionId chain = put_definition_chain(second, 3, 2);
  put_instance(second, Owner::root(), chain);
  PlacementTally tally;
  tally.update(first);
  tally.update(second);
  expect_tally_of(tally, second);
}

}  // namespace
}  // namespace qm
