#include "model/core/validate.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "base/parallel.h"
#include "model/core/attributes.h"
#include "model/core/drawables.h"
#include "model/core/ground.h"
#include "model/core/nesting.h"
#include "model/core/placement_graph.h"
#include "model/core/store_runs.h"
#include "model/topology/container_check.h"
#include "model/topology/invalid_record.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

std::string owner_text(Owner owner) {
  return owner.is_root() ? "Root" : fmt::format("Definition(DefinitionId({}))", owner.definition->value);
}

/// What is wrong with the first reference of a drawable that names nothing.
template <class Attrs>
std::optional<std::string> broken_reference(const Model& model, const Attrs& attrs) {
  if constexpr (requires { attrs.definition; }) {
    if (!model.definitions.contains(attrs.definition)) return "unknown definition " + id_text(attrs.definition);
  }
  if (!model.tags.tags.contains(attrs.tag)) return "unknown tag";
  std::optional<std::string> finding;
  for_each_material(attrs, [&](std::optional<MaterialId> material) {
    if (material && !model.materials.materials.contains(*material)) finding = "unknown material";
  });
  return finding;
}

/// The first record of `store`, in id order, whose references name nothing, with what is wrong. The store is looked
/// through in runs side by side.
template <class Key, class Record>
std::optional<std::pair<Key, std::string>> first_broken_reference(const Model& model, const Entities& entities,
                                                                  const ChunkedStore<Key, Record>& store) {
  constexpr std::size_t kRunLength = 4096;
  using Finding = std::optional<std::pair<Key, std::string>>;
  const StoreRuns runs(store, entities.next_id, kRunLength);
  if (runs.size() == 1) {
    for (const auto& [id, record] : store) {
      if (auto finding = broken_reference(model, attrs_of(record))) return Finding{{id, *std::move(finding)}};
    }
    return std::nullopt;
  }
  std::vector<Finding> findings(runs.size());
  parallel_for(runs.size(), [&](std::size_t run) {
    for (const auto& [id, record] : runs.records(run)) {
      if (auto finding = broken_reference(model, attrs_of(record))) {
        findings[run].emplace(id, *std::move(finding));
        return;
      }
    }
  });
  for (Finding& finding : findings) {
    if (finding) return std::move(finding);
  }
  return std::nullopt;
}

/// Checks every drawable, in the order of `for_each_changed_drawable`.
ModelResult<> check_references(const Model& model, Owner owner, const Entities& entities) {
  ModelResult<> verdict;
  const auto check = [&](const auto& store) {
    if (!verdict) return;
    if (const auto broken = first_broken_reference(model, entities, store)) {
      verdict = invalid_record("{} {}: {}", owner_text(owner), broken->first, broken->second);
    }
  };
  check(entities.edges);
  check(entities.faces);
  check(entities.instances);
  return verdict;
}

/// Checks the drawables that differ from those of `valid`.
ModelResult<> check_references(const Model& model, Owner owner, const Entities& entities, const Entities& valid) {
  ModelResult<> verdict;
  for_each_changed_drawable(entities, valid, [&](auto id, const auto*, const auto* now) {
    if (!now || !verdict) return;
    if (const auto finding = broken_reference(model, attrs_of(*now))) {
      verdict = invalid_record("{} {}: {}", owner_text(owner), id, *finding);
    }
  });
  return verdict;
}

ModelResult<> check_container(const Model& model, Owner owner, const Entities& entities) {
  if (const auto checked = check_entities(entities); !checked) {
    return invalid_record("{}: {}", owner_text(owner), checked.error().message());
  }
  return check_references(model, owner, entities);
}

/// Checks all but the geometry, skipping what is shared with `valid`, whose tags must all still exist.
ModelResult<> check_records(const Model& model, const Model& valid) {
  if (!model.tags.tags.contains(kUntagged)) return invalid_record("Untagged tag missing");
  QM_TRY(validate_annotations(model.annotations, model.tags, valid.annotations));
  QM_TRY(validate_attributes(model.attributes, valid.attributes));
  if (model.ground && model.ground != valid.ground) {
    if (const auto checked = check_ground(*model.ground); !checked) {
      return invalid_record("flat plan ground: {}", checked.error().message());
    }
  }
  return {};
}

ModelResult<> check_placements(const Nesting& nesting) {
  if (nesting.placements > kMaxPlacements) return fail(ModelError::limit_exceeded("component placements"));
  return {};
}

ModelResult<> check_definitions(const Model& model) {
  NestingGauge gauge(model);
  // Every definition's nesting is checked before any one's placements: each is measured once, for both.
  std::vector<Nesting> nestings;
  nestings.reserve(model.definitions.size());
  for (const auto& [id, definition] : model.definitions) {
    if (id.value > model.next_definition) return invalid_record("{} above id counter", id);
    const auto nesting = gauge.measure(id, definition.entities);
    if (!nesting) return invalid_record("{}: {}", id, nesting.error().message());
    if (nesting->depth > kMaxNestingDepth) return invalid_record("{}: nesting too deep", id);
    nestings.push_back(*nesting);
  }
  for (const Nesting& nesting : nestings) QM_TRY(check_placements(nesting));
  return check_placements(QM_TRY(gauge.measure_root()));
}

template <class Key, class Record>
bool none_removed(const NamedMap<Key, Record>& now, const NamedMap<Key, Record>& before) {
  return now.records().all_changes_since(before.records(), [](Key, const Record*, const Record* kept) { return kept; });
}

/// Nothing records who uses a tag or a material, so after one is removed all references are looked at.
bool all_references_hold(const Model& model) {
  bool hold = validate_annotations(model.annotations, model.tags).has_value();
  for_each_container(
      model, [&](Owner owner, const Entities& entities) { hold = hold && check_references(model, owner, entities); });
  return hold;
}

}  // namespace

ModelResult<> validate_model(const Model& model) {
  QM_TRY(check_records(model, Model{}));
  // The containers are checked side by side; the first fault in order is the one named.
  std::vector<std::pair<Owner, const Entities*>> containers{{Owner::root(), &model.root}};
  for (const auto& [id, definition] : model.definitions) containers.emplace_back(Owner{id}, &definition.entities);
  std::vector<ModelResult<>> verdicts(containers.size());
  std::vector<std::exception_ptr> faults(containers.size());
  parallel_for(containers.size(), [&](std::size_t i) {
    try {
      verdicts[i] = check_container(model, containers[i].first, *containers[i].second);
    } catch (...) {
      faults[i] = std::current_exception();
    }
  });
  for (std::size_t i = 0; i < containers.size(); ++i) {
    if (faults[i]) std::rethrow_exception(faults[i]);
    QM_TRY(std::move(verdicts[i]));
  }
  return check_definitions(model);
}

/// A valid model, from which the validity of another can be proved by looking at what differs.
struct ModelValidator::Accepted {
  explicit Accepted(const Model& valid) : model(valid), placements(valid) {}

  /// Takes `next` in the place of `model`. False when it cannot prove `next` valid, and is of no further use.
  bool advance_to(const Model& next) {
    if (!check_records(next, model) || !advance_container(next, Owner::root(), &model.root, next.root)) return false;
    if (!advance_definitions(next)) return false;
    const bool none_gone = none_removed(next.tags.tags, model.tags.tags) &&
                           none_removed(next.materials.materials, model.materials.materials);
    if (!none_gone && !all_references_hold(next)) return false;
    model = next;
    return true;
  }

  struct DefinitionChange {
    DefinitionId id;
    const ComponentDefinition* was;
    const ComponentDefinition* now;
  };

  /// The changed containers are checked side by side, as a command can rebuild hundreds of definitions; the
  /// placements, which every change moves, one change after another in id order.
  bool advance_definitions(const Model& next) {
    const bool below_counter =
        next.next_definition == UINT64_MAX ||
        next.definitions.lower_bound(DefinitionId{next.next_definition + 1}) == next.definitions.end();
    if (!below_counter) return false;
    std::vector<DefinitionChange> changes;
    next.definitions.all_changes_since(model.definitions, [&](DefinitionId id, const auto* was, const auto* now) {
      changes.push_back({id, was, now});
      return true;
    });
    std::vector<char> holds(changes.size());
    parallel_for(changes.size(), [&](std::size_t i) {
      const auto& [id, was, now] = changes[i];
      holds[i] = !now || container_holds(next, Owner{id}, was ? &was->entities : nullptr, now->entities);
    });
    std::vector<DefinitionId> removed;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const auto& [id, was, now] = changes[i];
      if (!holds[i]) return false;
      if (!now) removed.push_back(id);
      if (was && now && now->entities.shares_all_with(was->entities)) continue;
      if (!advance_instances(Owner{id}, was ? was->entities : empty(), now ? now->entities : empty())) return false;
    }
    return std::ranges::all_of(removed, [&](DefinitionId id) { return placements.remove_definition(id); });
  }

  /// Whether the container's own records and references are valid, given the copy of it that was.
  static bool container_holds(const Model& next, Owner owner, const Entities* was, const Entities& now) {
    if (!was) return check_container(next, owner, now).has_value();
    return now.shares_all_with(*was) ||
           (check_entities(now, *was) && check_references(next, owner, now, *was).has_value());
  }

  bool advance_container(const Model& next, Owner owner, const Entities* was, const Entities& now) {
    if (!container_holds(next, owner, was, now)) return false;
    if (was && now.shares_all_with(*was)) return true;
    return advance_instances(owner, was ? *was : empty(), now);
  }

  static const Entities& empty() {
    static const Entities none;
    return none;
  }

  bool advance_instances(Owner owner, const Entities& was, const Entities& now) {
    bool within_limits = true;
    now.instances.for_each_change(was.instances, [&](InstanceId, const auto* before, const auto* after) {
      if (!within_limits || (before && after && before->definition == after->definition)) return;
      if (before) placements.remove_instance(owner, before->definition);
      if (after) within_limits = placements.add_instance(owner, after->definition);
    });
    return within_limits;
  }

  Model model;
  PlacementGraph placements;
};

ModelValidator::ModelValidator() = default;
ModelValidator::ModelValidator(ModelValidator&&) noexcept = default;
ModelValidator& ModelValidator::operator=(ModelValidator&&) noexcept = default;
ModelValidator::~ModelValidator() = default;

ModelResult<> ModelValidator::check(const Model& model) {
  // The quick proof can only accept. Whenever it does not, the full check decides, and names the first problem.
  std::unique_ptr<Accepted> accepted = std::move(accepted_);
  if (!accepted || !accepted->advance_to(model)) {
    QM_TRY(validate_model(model));
    accepted = std::make_unique<Accepted>(model);
  }
  accepted_ = std::move(accepted);
  return {};
}

}  // namespace qm
