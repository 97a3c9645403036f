#include "engine/edit_context.h"

#include <algorithm>
#include <array>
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

void change_context(Session& session, InstancePath path, EntitySet selection) {
  // The tool goes first: cancelling may take back a step, and with it the path.
  cancel_tool(session);
  session.edit_path = std::move(path);
  session.selection = std::move(selection);
  purge_selection(session);
  bump_revisions(session);
}

template <class InstanceIds>
EngineResult<> ensure_instances_unlocked(const Session& session, const InstanceIds& ids) {
  const Entities& entities = open_entities(session);
  for (const InstanceId id : ids) {
    const ComponentInstance* instance = entities.instances.get(id);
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
  QM_CHECK(entities.has_value());
  return **entities;
}

Mat4 edit_context_transform(const Session& session) {
  return path_transform(session.model, session.edit_path).value_or(Mat4{});
}

Mat4 world_to_context_transform(const Session& session) {
  const Mat4 to_world = edit_context_transform(session);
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
  if (std::ssize(session.edit_path) >= kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
  InstancePath path = session.edit_path;
  path.push_back(instance);
  change_context(session, std::move(path), {});
  return {};
}

EngineResult<> keep_open_copies_apart(Session& session, const Model& before) {
  if (session.edit_path.empty()) return {};
  std::vector<DefinitionId> opened;
  for (Owner owner = Owner::root(); const InstanceId id : session.edit_path) {
    const auto entities = entities_of(session.model, owner);
    const ComponentInstance* instance = entities ? (*entities)->instances.get(id) : nullptr;
    if (!instance) return {};
    opened.push_back(instance->definition);
    owner = Owner{instance->definition};
  }
  const auto is_group = [&](DefinitionId id) {
    const ComponentDefinition* definition = find_definition(session.model, id);
    return definition && definition->is_group;
  };
  const auto changed = [&](DefinitionId id) {
    const ComponentDefinition* was = find_definition(before, id);
    return was && *was != *find_definition(session.model, id);
  };
  // The groups open inside the innermost open component, or all of them: a component's copies change together, and so
  // do the groups inside it.
  std::size_t first = opened.size();
  while (first > 0 && is_group(opened[first - 1])) --first;
  std::size_t end = opened.size();
  while (end > first && !changed(opened[end - 1])) --end;
  // Outermost first, each open group whose definition is placed elsewhere too (also through a copy made here, one
  // level out) takes the changed definition with it, and the other places keep the one from before.
  Owner owner = first == 0 ? Owner::root() : Owner{opened[first - 1]};
  for (std::size_t level = first; level < end; ++level) {
    const DefinitionId shared = opened[level];
    const DefinitionId own =
        QM_TRY(make_instances_unique(model_mut(session), owner, std::array{session.edit_path[level]})).front();
    if (own != shared) *QM_TRY(definition_mut(model_mut(session), shared)) = *find_definition(before, shared);
    owner = Owner{own};
  }
  return {};
}

EngineResult<> close_edit_context(Session& session) {
  if (session.edit_path.empty()) return failed("not editing a group or component");
  InstancePath path = session.edit_path;
  EntitySet closed;
  closed.instances = {path.back()};
  path.pop_back();
  change_context(session, std::move(path), std::move(closed));
  return {};
}

std::optional<EntityId> pick_in_context(const Session& session, const IndexSource& pick) {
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
