/*
 * Checks how context_look has a placed instance drawn while another one is open for editing. One
 * model holds a pair sharing a group definition, a pair sharing a component and a single box, and
 * a table names for each case what is open, what is looked at, the hide_similar flag and the
 * expected look.
 */
#include "render/open_context.h"

#include <gtest/gtest.h>

#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

// Two copies of a group that still share their definition, two instances of a component, and a lone box, with one of
// each pair open in turn.
TEST(OpenContext, OnlyAnOpenComponentsOtherInstancesAreShownAsItIs) {
  Model model;
  const DefinitionId group = put_definition(model, unit_box());
  const InstanceId group_open = put_instance(model, Owner::root(), group);
  const InstanceId group_copy = put_instance(model, Owner::root(), group);
  const DefinitionId component = put_component(model, "Box");
  const InstanceId component_open = put_instance(model, Owner::root(), component);
  const InstanceId component_copy = put_instance(model, Owner::root(), component);
  const InstanceId lone = put_instance(model, Owner::root(), put_definition(model, unit_box()));

  // Both rows for group_copy expect Faded, so sharing a definition is not enough to be shown: it
  // must be a component's. The last row sets hide_similar and still expects Faded, since the flag
  // acts on instances of the open component and leaves unrelated things alone.
  const struct {
    InstanceId open;
    InstanceId seen;
    bool hide_similar;
    ContextLook look;
  } cases[]{
      {group_open, group_open, false, ContextLook::Shown},
      {group_open, group_copy, false, ContextLook::Faded},
      {group_open, group_copy, true, ContextLook::Faded},
      {group_open, lone, false, ContextLook::Faded},
      {component_open, component_copy, false, ContextLook::Shown},
      {component_open, component_copy, true, ContextLook::Hidden},
      {component_open, lone, true, ContextLook::Faded},
  };
  for (const auto& [open, seen, hide_similar, look] : cases) {
    const OpenContext context{.path = {open}, .hide_similar = hide_similar};
    EXPECT_EQ(context_look(model, context, InstancePath{seen}), look)
        << open.value << " open, " << seen.value << " seen, hide similar " << hide_similar;
  }
}

}  // namespace
}  // namespace qm
