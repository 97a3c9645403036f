/*
 * Changes the root of a model step by step and checks after each step that one long-lived
 * `RootTally` agrees with counts taken afresh. The tally and the model both carry over from step
 * to step, so an update that misses a change leaves a wrong count for the later comparisons too.
 * `update` has to run after an edit and before the comparison, since the tally is read as it stood
 * at its last update.
 */
#include "model/garden/root_tally.h"

#include <functional>

#include <gtest/gtest.h>

#include "model/core/tags.h"
#include "model/garden/garden_project.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

/// The same counts by a walk over the root.
void expect_tally_of(const RootTally& tally, const Model& model) {
  // The maps are compared whole, and the walk makes no entry for a definition without instances. A
  // tally that kept an empty set for such a definition would fail here.
  std::map<DefinitionId, std::set<InstanceId>> instances;
  std::map<TagId, std::size_t> instance_tags, tags;
  for (const auto& [id, instance] : model.root.instances) {
    instances[instance.definition].insert(id);
    ++instance_tags[instance.tag];
    ++tags[instance.tag];
  }
  for (const auto& [id, edge] : model.root.edges) ++tags[edge.attrs.tag];
  for (const auto& [id, face] : model.root.faces) ++tags[face.attrs.tag];
  EXPECT_EQ(tally.instances(), instances);
  for (const auto& [id, tag] : model.tags.tags) {
    // `operator[]` gives 0 for a tag that nothing carries, so the tally must answer 0 there as
    // well.
    EXPECT_EQ(tally.instances_tagged(id), instance_tags[id]) << tag.name;
    EXPECT_EQ(tally.tagged(id), tags[id]) << tag.name;
  }
  EXPECT_EQ(garden_setup_steps(model, tally), garden_setup_steps(model));
}

TEST(RootTally, FollowsTheRootFromItsChangesAlone) {
  Model model;
  model.root = unit_box();
  ASSERT_TRUE(add_garden_tags(model));
  const TagId zones = *find_tag(model.tags, "Zones");
  const TagId terrain = *find_tag(model.tags, "Terrain");
  const TagId existing = *find_tag(model.tags, "Existing");
  const DefinitionId shed = put_component(model, "Shed");
  const DefinitionId boundary = put_component(model, "Plot boundary");
  const InstanceId first = put_instance(model, Owner::root(), shed);
  const InstanceId second = put_instance(model, Owner::root(), shed);

  // The edits build on one another, so their order matters: `boundary` gains an instance before
  // its instances are turned into sheds, and `second` becomes a boundary after that.
  const std::function<void(Model&)> edits[] = {
      [&](Model&) {},
      [&](Model& m) { m.root.faces.get_mut(m.root.faces.ids().front())->attrs.tag = zones; },
      [&](Model& m) { m.root.edges.get_mut(m.root.edges.ids().back())->attrs.tag = existing; },
      [&](Model& m) { put_instance(m, Owner::root(), shed); },
      [&](Model& m) { m.root.instances.at_mut(put_instance(m, Owner::root(), shed)).tag = terrain; },
      [&](Model& m) { m.root.instances.at_mut(put_instance(m, Owner::root(), boundary)).tag = zones; },
      [&](Model& m) { m.root.faces.get_mut(m.root.faces.ids().front())->attrs.tag = kUntagged; },
      [&](Model& m) { m.root.edges.remove(m.root.edges.ids().back()); },
      [&](Model& m) {
        for (const InstanceId id : m.root.instances.ids()) m.root.instances.at_mut(id).tag = kUntagged;
      },
      [&](Model& m) {
        for (const InstanceId id : m.root.instances.ids())
          if (m.root.instances.at(id).definition == boundary) m.root.instances.at_mut(id).definition = shed;
      },
      [&](Model& m) { m.root.instances.remove(first); },
      [&](Model& m) { m.root.instances.at_mut(second).definition = boundary; },
  };
  // The first update starts from an empty tally and must count the whole root. Step 0 then changes
  // nothing, which checks that a repeated update counts nothing twice.
  RootTally tally;
  tally.update(model);
  expect_tally_of(tally, model);
  for (std::size_t step = 0; step < std::size(edits); ++step) {
    SCOPED_TRACE(step);
    edits[step](model);
    tally.update(model);
    expect_tally_of(tally, model);
  }
}

}  // namespace
}  // namespace qm
