/*
 * Resolves the session's edit path, the instance ids from the root down to the innermost open one,
 * into the container, entities and transform that commands work with. Nothing is cached: each call
 * walks the path again, and one that cannot be resolved falls back to the root or the identity.
 * Opening and closing both go through change_context, which keeps tool, path, selection and
 * revisions in step. Before a change inside open groups, part_open_copies can detach them from
 * their other copies.
 */
#include "engine/edit_context.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "base/check.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "model/components/instances.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {
namespace {

// The path and selection are taken by value, so they stay as the caller worked them out even if
// cancelling the tool alters the session.
void change_context(Session& session, InstancePath path, EntitySet selection) {
  // The tool goes first: cancelling may take back a step, and with it the path.
  cancel_tool(session);
  session.edit_path = std::move(path);
  session.selection = std::move(selection);
  // Comes after both assignments, so that it works on the new path and selection.
  purge_selection(session);
  bump_revisions(session);
}

template <class InstanceIds>
EngineResult<> ensure_instances_unlocked(const Session& session, const InstanceIds& ids) {
  const Entities& entities = open_entities(session);
  for (const InstanceId id : ids) {
    const ComponentInstance* instance = entities.instances.get(id);
    // An id that the open context does not hold is passed over, not refused.
    if (instance && instance->locked) return locked_refusal();
  }
  return {};
}

}  // namespace

Owner edit_context(const Session& session) {
  return resolve_instance_path(session.model, session.edit_path).value_or(Owner::root());
}

const Entities& open_entities(const Session& session) {
  const Entities* entities = entities_at_path(session.model, session.edit_path);
  return entities ? *entities : session.model.root;
}

Entities& open_entities_mut(Session& session) {
  const auto entities = entities_of_mut(model_mut(session), edit_context(session));
  // edit_context gives either a container that resolved or the root, so a failure here means a
  // broken model, not bad input.
  QM_CHECK(entities.has_value());
  return **entities;
}

Mat4 edit_context_transform(const Session& session) {
  return path_transform(session.model, session.edit_path).value_or(Mat4{});
}

Mat4 world_to_context_transform(const Session& session) {
  const Mat4 to_world = edit_context_transform(session);
  // With nothing moved, an exact identity is returned and coordinates pass through without the
  // rounding of an inversion.
  return mat4_is_identity(to_world, 1e-12) ? Mat4{} : mat4_inverse(to_world).value_or(Mat4{});
}

Vec3 context_to_world(const Session& session, const Vec3& point) {
  return mat4_transform_point(edit_context_transform(session), point);
}

Vec3 world_to_context(const Session& session, const Vec3& point) {
  return mat4_transform_point(world_to_context_transform(session), point);
}

Ray ray_to_context(const Session& session, const Ray& ray) {
  return ray_transform(ray, world_to_context_transform(session));
}

EngineResult<> open_edit_context(Session& session, InstanceId instance) {
  const ComponentInstance* record = open_entities(session).instances.get(instance);
  if (!record) return fail(ModelError::missing_entity(instance));
  if (record->locked) return failed("the group or component is locked (Edit > Unlock)");
  // A path already at the limit is refused, so it never grows longer than kMaxNestingDepth.
  if (std::ssize(session.edit_path) >= kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
  InstancePath path = session.edit_path;
  path.push_back(instance);
  change_context(session, std::move(path), {});
  return {};
}

EngineResult<bool> part_open_copies(Session& session) {
  // Each open instance with the container that holds it and the definition that it places.
  struct Opened {
    Owner container;
    InstanceId instance;
    DefinitionId definition;
    bool is_group;
  };
  std::vector<Opened> opened;
  // Each instance is looked up in the definition placed by the one before it. A path that breaks
  // on the way ends the call before anything has changed.
  for (Owner owner = Owner::root(); const InstanceId id : session.edit_path) {
    const auto entities = entities_of(session.model, owner);
    const ComponentInstance* instance = entities ? (*entities)->instances.get(id) : nullptr;
    const ComponentDefinition* definition = instance ? find_definition(session.model, instance->definition) : nullptr;
    if (!definition) return false;
    opened.push_back({owner, id, instance->definition, definition->is_group});
    owner = Owner{instance->definition};
  }
  // The groups open inside the innermost open component, or all of them: a component's copies change together, and so
  // do the groups inside it.
  std::size_t first = opened.size();
  while (first > 0 && opened[first - 1].is_group) --first;
  // For a path of component, group, group, `first` ends at 1 and both groups are handled. If the
  // innermost open instance is a component, it stays at the size and there is nothing to part.
  if (first == opened.size()) return false;
  bool parted = false;
  // The tally is read below at models that no revision names yet.
  session.placements_revision.reset();
  // Works from the outside in, because giving an outer group its own definition changes the
  // container that the next group lies in.
  for (Owner container = opened[first].container; const Opened& group : std::span(opened).subspan(first)) {
    // Read from what changed since the last step, or since the copy above, so that an edit costs what it changes.
    session.placements.update(session.model);
    // One instance goes in, so the first id returned is its definition, whether new or unchanged.
    const DefinitionId own =
        QM_TRY(make_instances_unique(model_mut(session), container, std::array{group.instance}, session.placements))
            .front();
    parted = parted || own != group.definition;
    // The next group is looked up in this definition under the same instance id; the container
    // recorded in `opened` may now belong to the other copies.
    container = Owner{own};
  }
  return parted;
}

EngineResult<> close_edit_context(Session& session) {
  if (session.edit_path.empty()) return failed("not editing a group or component");
  InstancePath path = session.edit_path;
  EntitySet closed;
  // The closed instance lies in the context one level up, where it can be selected.
  closed.instances = {path.back()};
  path.pop_back();
  change_context(session, std::move(path), std::move(closed));
  return {};
}

std::optional<EntityId> pick_in_context(const Session& session, const IndexSource& pick) {
  // With the path [7] open, a pick at [7] gives the entity itself, one at [7, 9, 4] gives instance
  // 9, and one at [3] or at the root gives nothing.
  const auto [open_rest, below] = std::ranges::mismatch(session.edit_path, pick.path);
  if (open_rest != session.edit_path.end()) return std::nullopt;
  return below == pick.path.end() ? pick.id : EntityId(*below);
}

CommandFailure locked_refusal() { return failed("locked groups and components cannot be changed (Edit > Unlock)"); }

EngineResult<> ensure_unlocked(const Session& session, std::span<const InstanceId> ids) {
  return ensure_instances_unlocked(session, ids);
}

EngineResult<> ensure_unlocked(const Session& session, const EntitySet& set) {
  return ensure_instances_unlocked(session, set.instances);
}

}  // namespace qm
