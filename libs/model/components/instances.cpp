/*
 * Places instances in containers, looks them up, moves them, and gives them definitions of their
 * own. New placements through add_instances pass a PlacementCheck, which refuses unusable
 * transforms, cycles and too deep nesting; DepthSearch answers the cycle question and also
 * measures how deep an owner lies. Both forms of make_instances_unique lead to part_instances,
 * which combines placement counts taken beforehand with the changes it makes itself.
 * insert_instance is the bare last step and tests only for free ids.
 */
#include "model/components/instances.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "base/function_ref.h"
#include "base/text.h"
#include "model/components/definitions.h"
#include "model/components/heirs.h"
#include "model/core/instance_path.h"
#include "model/core/nesting.h"

namespace qm {
namespace {

/// The longest chain of instances from a container down to one definition, found once for each definition.
class DepthSearch {
 public:
  DepthSearch(const Model& model, DefinitionId target) : model_(model), target_(target) {}

  /// 0 when the container does not lead to the target.
  int levels_from(const Entities& entities, int level = 0) {
    int deepest = 0;
    for (const auto& [id, instance] : entities.instances) {
      deepest = std::max(deepest, levels_through(instance.definition, level + 1));
    }
    return deepest;
  }

 private:
  // Counts the instance itself as one level. If the root holds A and A holds the target, the
  // target gives 1 and A gives 2.
  int levels_through(DefinitionId id, int level) {
    if (id == target_) return 1;
    const ComponentDefinition* definition = find_definition(model_, id);
    if (!definition || definition->entities.instances.empty() || level > kMaxNestingDepth) return 0;
    // Entered as 0 first, so that a cycle ends here.
    if (const auto [known, is_new] = known_.try_emplace(id, 0); !is_new) return known->second;
    // A branch that does not reach the target stays at 0 rather than adding a level.
    const int below = levels_from(definition->entities, level);
    // The entry is looked up again, as the search below may have added to the map and moved its
    // buckets.
    return known_[id] = below > 0 ? below + 1 : 0;
  }

  const Model& model_;
  DefinitionId target_;
  std::unordered_map<DefinitionId, int> known_;
};

/// The checks before instances are placed in one container; what they find out serves the next instance too.
class PlacementCheck {
 public:
  PlacementCheck(const Model& model, Owner owner) : model_(model), owner_(owner), gauge_(model) {}

  ModelResult<> operator()(const ComponentInstance& instance) {
    QM_TRY(require_placeable(instance.transform));
    // Of a hundred instances of one definition, each has its transform checked, but the definition
    // is examined once. It is entered before its own checks are done, so the caller has to stop at
    // the first failure, as add_instances does.
    if (!passed_.insert(instance.definition).second) return {};
    QM_TRY(require_definition(model_, instance.definition));
    // An owner without a definition is the root, which no instance can place, so no cycle can
    // arise there.
    if (owner_.definition && would_create_cycle(model_, instance.definition, *owner_.definition)) {
      return fail(ModelError::component_cycle());
    }
    const int depth = QM_TRY(gauge_.measure(instance.definition)).depth;
    // Measured once, when the first definition needs it, because it searches down from the root.
    if (!owner_depth_) owner_depth_ = owner_depth(model_, owner_);
    if (*owner_depth_ + depth > kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
    return {};
  }

 private:
  const Model& model_;
  Owner owner_;
  NestingGauge gauge_;
  std::optional<int> owner_depth_;
  std::unordered_set<DefinitionId> passed_;
};

/// Hands out "Door#1", "Door#2" and so on, passing over the names that are taken.
class CopyNames {
 public:
  explicit CopyNames(const Model& model) {
    for (const auto& [id, definition] : model.definitions) taken_.insert(definition.name);
  }

  std::string after(std::string_view original) {
    // An earlier number is cut off first: the copy of "Door#2" is named from "Door", and becomes
    // "Door#3" if 1 and 2 are taken.
    std::string base(trim(original.substr(0, original.find('#'))));
    if (base.empty()) base = "Component";
    // The number must not make the name too long to be valid.
    base = trim_end(first_chars(base, kMaxBaseLength));
    // The reference keeps the last number tried, so the next copy with this base goes on from
    // there.
    for (int& number = last_number_[base]; number < kMaxNumber;) {
      std::string name = fmt::format("{}#{}", base, ++number);
      if (taken_.insert(name).second) return name;
    }
    return base + "#copy";
  }

 private:
  static constexpr int kMaxNumber = 99'999;
  // With the "#" and up to five digits, a name has at most 250 + 1 + 5 = 256 characters.
  static constexpr std::size_t kMaxBaseLength = 250;

  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, int> last_number_;
};

/// The placements of a definition as `placed_before(id)` counted them, and as the copies made since have changed them.
class PlacementCounts {
 public:
  explicit PlacementCounts(FunctionRef<std::size_t(DefinitionId)> placed_before) : placed_before_(placed_before) {}

  /// Whether more than one instance places `id`.
  bool shared(DefinitionId id) const {
    const auto change = changes_.find(id);
    // Signed, since the change can be negative: 3 placements before and a change of -2 leave 1,
    // which is not shared.
    return static_cast<std::int64_t>(placed_before_(id)) + (change == changes_.end() ? 0 : change->second) > 1;
  }
  void add(DefinitionId id, std::int64_t change) { changes_[id] += change; }

 private:
  // Does not own the callable, which must outlive this object; both callers keep theirs in a local
  // variable.
  FunctionRef<std::size_t(DefinitionId)> placed_before_;
  std::unordered_map<DefinitionId, std::int64_t> changes_;
};

// Gives each listed instance a definition that nothing else places, copying only where needed. If
// a definition has three placements and all are listed, the count falls from 3 to 2 to 1: the
// first two get copies and the third keeps the original.
ModelResult<std::vector<DefinitionId>> part_instances(Model& model, Owner owner, std::span<const InstanceId> ids,
                                                      PlacementCounts counts) {
  // The names are gathered for the first copy: most calls make none, and the model may hold many definitions.
  std::optional<CopyNames> names;
  std::vector<DefinitionId> definitions;
  for (const InstanceId id : ids) {
    const DefinitionId shared = QM_TRY(require_instance(model, owner, id))->definition;
    if (!counts.shared(shared)) {
      definitions.push_back(shared);
      continue;
    }
    ComponentDefinition copy = *QM_TRY(require_definition(model, shared));
    if (!names) names.emplace(model);
    copy.name = names->after(copy.name);
    copy.guid = new_guid();
    counts.add(shared, -1);
    // The copy holds the nested instances a second time, so their definitions are now placed more
    // often, which matters if one of them comes up later in `ids`.
    for (const auto& [nested, instance] : copy.entities.instances) counts.add(instance.definition, 1);

    const DefinitionId own = QM_TRY(store_definition(model, std::move(copy)));
    inherit_from_definition(model, shared, own);
    // The instance is fetched afresh, because storing the definition changed the model in the
    // meantime.
    QM_TRY(instance_mut(model, owner, id))->definition = own;
    definitions.push_back(own);
  }
  return definitions;
}

}  // namespace

// True also when nothing changed at all; false when the instance is missing on either side.
bool only_moved(const ComponentInstance* before, const ComponentInstance* now) {
  if (!before || !now) return false;
  ComponentInstance placed_alike = *before;
  placed_alike.transform = now->transform;
  return placed_alike == *now;
}

ModelResult<> require_placeable(const Mat4& transform) {
  if (!mat4_is_finite(transform)) return fail(ModelError::non_finite());
  // A matrix without an inverse flattens its contents, for example a scale of 0 along one axis.
  if (!mat4_inverse(transform)) return fail(ModelError::degenerate("singular transform"));
  return {};
}

ModelResult<const ComponentInstance*> require_instance(const Model& model, Owner owner, InstanceId id) {
  const Entities& entities = *QM_TRY(entities_of(model, owner));
  QM_TRY(require_entity(entities, id));
  return entities.instances.get(id);
}

ModelResult<ComponentInstance*> instance_mut(Model& model, Owner owner, InstanceId id) {
  // Tested through read access first, so an unknown id fails before the container is opened for
  // writing.
  QM_TRY(require_instance(model, owner, id));
  return QM_TRY(entities_of_mut(model, owner))->instances.get_mut(id);
}

// Does not check the transform, cycles or depth; callers answer for those.
ModelResult<InstanceId> insert_instance(Entities& entities, ComponentInstance instance) {
  QM_TRY(require_free_ids(entities));
  const auto id = entities.take_id<InstanceId>();
  entities.instances.insert(id, std::move(instance));
  return id;
}

ModelResult<std::vector<InstanceId>> add_instances(Model& model, Owner owner,
                                                   std::span<const ComponentInstance> instances) {
  PlacementCheck check(model, owner);
  // All are checked before the first is inserted, so a refused instance leaves the container as it
  // was.
  for (const ComponentInstance& instance : instances) QM_TRY(check(instance));
  Entities& entities = *QM_TRY(entities_of_mut(model, owner));
  std::vector<InstanceId> ids;
  for (const ComponentInstance& instance : instances) ids.push_back(QM_TRY(insert_instance(entities, instance)));
  return ids;
}

ModelResult<InstanceId> add_instance(Model& model, Owner owner, DefinitionId definition, const Mat4& transform) {
  const ComponentInstance instance{.definition = definition, .transform = transform};
  return QM_TRY(add_instances(model, owner, {&instance, 1})).front();
}

int owner_depth(const Model& model, Owner owner) {
  // The root has depth 0. A definition that the root does not lead to would come out as 0 as well,
  // and is counted as 1.
  return owner.definition ? std::max(1, DepthSearch(model, *owner.definition).levels_from(model.root)) : 0;
}

bool would_create_cycle(const Model& model, DefinitionId placed, DefinitionId owner) {
  const ComponentDefinition* definition = find_definition(model, placed);
  // Placing a definition inside `owner` closes a circle if it is the owner, or if its contents
  // lead to the owner at some level.
  return placed == owner || (definition && DepthSearch(model, owner).levels_from(definition->entities) > 0);
}

ModelResult<std::vector<DefinitionId>> make_instances_unique(Model& model, Owner owner,
                                                             std::span<const InstanceId> ids) {
  const auto counted = placement_counts(model);
  const auto placed = [&](DefinitionId id) {
    const auto found = counted.find(id);
    return found == counted.end() ? std::size_t{0} : found->second;
  };
  return part_instances(model, owner, ids, PlacementCounts(placed));
}

ModelResult<std::vector<DefinitionId>> make_instances_unique(Model& model, Owner owner, std::span<const InstanceId> ids,
                                                             const PlacementTally& placements) {
  // The tally has to stand still during the call, since PlacementCounts adds the changes on top of
  // it.
  const auto placed = [&](DefinitionId id) { return placements.placements(id); };
  return part_instances(model, owner, ids, PlacementCounts(placed));
}

ModelResult<> reset_instance_scale(Model& model, Owner owner, InstanceId id) {
  const Mat4 transform = QM_TRY(require_instance(model, owner, id))->transform;
  const auto x = vec3_normalize_checked(transform.axis(0));
  // Keeps the direction of x and straightens y against it; z then follows from both. Axes (2, 0,
  // 0), (1, 3, 0) and (0, 0, -4) become (1, 0, 0), (0, 1, 0) and (0, 0, 1), so shear and mirroring
  // go along with the scale.
  const auto y = x ? vec3_normalize_checked(perpendicular_part(transform.axis(1), *x)) : std::nullopt;
  if (!y) return fail(ModelError::degenerate("instance axes"));
  if (!is_finite(transform.translation())) return fail(ModelError::non_finite());
  QM_TRY(instance_mut(model, owner, id))->transform = mat4_from_axes(transform.translation(), *x, *y, cross(*x, *y));
  return {};
}

ModelResult<InstanceId> move_instance_to_owner(Model& model, Owner source, InstanceId id, Owner target,
                                               const Mat4& transform) {
  ComponentInstance instance = *QM_TRY(require_instance(model, source, id));
  // Within one container the instance keeps its id and its glue; only the transform is written.
  if (source == target) {
    QM_TRY(instance_mut(model, source, id))->transform = transform;
    return id;
  }
  instance.transform = transform;
  // The glue refers to a face of the source container.
  instance.glued_to.reset();
  // Added to the target before it is removed from the source, so a refused placement loses
  // nothing.
  const InstanceId moved = QM_TRY(add_instances(model, target, {&instance, 1})).front();
  QM_TRY(entities_of_mut(model, source))->instances.remove(id);
  // Follows the removal, so the attributes and hidden entries are moved and not duplicated.
  hand_over(model, {source, id}, {target, moved});
  return moved;
}

}  // namespace qm
