// The properties of instances, of groups and components alike.

#include "model/components/instances.h"

#include "base/text.h"
#include "engine/cmd/components/component_args.h"
#include "engine/command.h"
#include "engine/component_json.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/walk.h"

namespace qm {
namespace {

// Counted in characters by `char_count`, after trimming.
constexpr std::size_t kMaxInstanceNameChars = 256;

// For commands that alter the instances themselves. The lock commands use `target_instances`
// directly, since unlocking has to accept locked instances.
EngineResult<std::vector<InstanceId>> unlocked_targets(const Session& session, const Args& args) {
  std::vector<InstanceId> targets = QM_TRY(target_instances(session, args));
  QM_TRY(ensure_unlocked(session, targets));
  return targets;
}

// Answers with the definitions that the targets use afterwards, as `make_instances_unique` returns
// them.
CommandResult make_unique(Session& session, const Args& args) {
  const std::vector<InstanceId> targets = QM_TRY(unlocked_targets(session, args));
  const std::vector<DefinitionId> definitions =
      QM_TRY(make_instances_unique(model_mut(session), edit_context(session), targets));
  return Json{{"definitions", definitions}};
}

// The owner is read once and holds for all targets, because `target_instances` has checked that
// they are all in the open context.
CommandResult reset_scale(Session& session, const Args& args) {
  const std::vector<InstanceId> targets = QM_TRY(unlocked_targets(session, args));
  const Owner owner = edit_context(session);
  for (const InstanceId id : targets) QM_TRY(reset_instance_scale(model_mut(session), owner, id));
  return Json{{"reset", targets.size()}};
}

/// Returns how many of `ids` were not yet as wanted.
ModelResult<std::size_t> set_locked(Model& model, Owner owner, std::span<const InstanceId> ids, bool locked) {
  std::size_t changed = 0;
  for (const InstanceId id : ids) {
    // The flag is read through const access first, and mutable access is asked for only when it
    // differs. With three ids of which one is already locked, locking returns 2. An id listed
    // twice counts once, as the second pass finds it as wanted.
    if (QM_TRY(require_instance(model, owner, id))->locked == locked) continue;
    QM_TRY(instance_mut(model, owner, id))->locked = locked;
    ++changed;
  }
  return changed;
}

// One body serves both commands; the parameter picks the flag and the key of the answer. The
// number reported is that of the instances that changed, not of the targets.
template <bool kLocked>
CommandResult lock_targets(Session& session, const Args& args) {
  const std::vector<InstanceId> targets = QM_TRY(target_instances(session, args));
  const std::size_t changed = QM_TRY(set_locked(model_mut(session), edit_context(session), targets, kLocked));
  return Json{{kLocked ? "locked" : "unlocked", changed}};
}

CommandResult unlock_all(Session& session, const Args&) {
  // The walk runs over a copy because the loop writes to the model it would otherwise be
  // iterating. Only the lock flags change, so every owner and id from the copy still exists in the
  // model, and `value()` holds.
  const Model before = session.model;
  std::size_t changed = 0;
  for_each_container(before, [&](Owner owner, const Entities& entities) {
    changed += set_locked(model_mut(session), owner, entities.instances.ids(), false).value();
  });
  return Json{{"unlocked", changed}};
}

/// The path to the one instance that `set_instance` is about.
EngineResult<InstancePath> chosen_instance(const Session& session, const Args& args) {
  // A path reaches an instance at any depth; without one, the instance must be in the open
  // context, and its path is the open one plus its id. With the context [i3] and the target i7 the
  // result is [i3, i7].
  if (args.has("path")) return path_to_instance(session, args);
  const std::vector<InstanceId> targets = QM_TRY(target_instances(session, args));
  if (targets.size() != 1) return args.invalid("give one instance (`id` or `path`)");
  InstancePath path = session.edit_path;
  path.push_back(targets.front());
  return path;
}

// All arguments are read and checked on a copy, which is stored in one assignment at the end. A
// refusal on the way therefore leaves the instance unchanged.
CommandResult set_instance(Session& session, const Args& args) {
  const InstancePath path = QM_TRY(chosen_instance(session, args));
  const InstanceId id = path.back();
  // All ids but the last lead to the container that holds the instance: for [i3, i7] the owner is
  // found through [i3] and i7 is looked up in it. A path of one id leaves an empty prefix, which
  // stands for the model root. `chosen_instance` has already validated the path, so `value()`
  // holds.
  const Owner owner = resolve_instance_path(session.model, std::span(path).first(path.size() - 1)).value();
  const ComponentInstance old = *QM_TRY(require_instance(session.model, owner, id));

  ComponentInstance changed = old;
  if (const std::optional<std::string> name = QM_TRY(args.optional_text("name"))) {
    changed.name = trim(*name);
    if (char_count(changed.name) > kMaxInstanceNameChars) return args.invalid("`name` is too long");
  }
  changed.hidden = QM_TRY(args.flag_or("hidden", old.hidden));
  changed.locked = QM_TRY(args.flag_or("locked", old.locked));
  // A locked instance can be changed only by a call that also unlocks it. A new name alone is
  // refused, a new name with `"locked": false` goes through, and a call that changes nothing
  // passes as well.
  if (old.locked && changed.locked && changed != old) return locked_refusal();
  *QM_TRY(instance_mut(model_mut(session), owner, id)) = std::move(changed);
  return instance_json(session.model, owner, id);
}

}  // namespace

CommandList instance_commands() {
  return {
      {.id = "make_unique",
       .label = "Make Unique",
       .doc = R"({"ids"?: ["i3"]} — default: the selected instances → {"definitions"})",
       .run = make_unique,
       .changes_model = true},
      {.id = "reset_scale",
       .label = "Reset Scale",
       .doc = R"({"ids"?: ["i3"]} — remove scaling and mirroring)",
       .run = reset_scale,
       .changes_model = true},
      {.id = "lock",
       .label = "Lock",
       .menu = {"Edit", "Lock"},
       .doc = R"({"ids"?: ["i3"]} — default: the selected groups/components)",
       .run = lock_targets<true>,
       .changes_model = true},
      {.id = "unlock_selected",
       .label = "Unlock Selected",
       .menu = {"Edit", "Unlock", "Selected"},
       .aliases = {"unlock"},
       .doc = R"({"ids"?: ["i3"]})",
       .run = lock_targets<false>,
       .changes_model = true},
      {.id = "unlock_all",
       .label = "Unlock All",
       .menu = {"Edit", "Unlock", "All"},
       .doc = "{} — every group/component in the model",
       .run = unlock_all,
       .changes_model = true},
      {.id = "set_instance",
       .label = "Instance Properties",
       .aliases = {"rename_instance"},
       .doc = R"({"id"?: "i3" | "path"?: ["i3", "i7"] (from the root), "name"?, "hidden"?: bool, "locked"?: bool} )"
              R"(→ the instance)",
       .run = set_instance,
       .changes_model = true},
  };
}

}  // namespace qm
