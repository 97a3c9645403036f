#include "ui/panels/outliner/outline.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "base/text.h"
#include "model/core/model.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxDepth = 32;
constexpr std::size_t kMaxRows = 5000;
/// As the number of levels down to a match: there is none within reach.
constexpr std::size_t kTooDeep = kMaxDepth + 1;

/// Where in one container the filter matches, wherever that container is placed.
struct Matches {
  struct Lead {
    InstanceId id;
    DefinitionId definition;
    bool matches;             ///< The instance itself does.
    std::size_t levels_down;  ///< From it to the nearest match inside it.
  };

  std::vector<Lead> leads;
  std::size_t levels_down = kTooDeep;  ///< 0 when one of its own instances matches.
};

class OutlineBuilder {
 public:
  OutlineBuilder(const Model& model, const std::set<InstancePath>& collapsed, std::string filter)
      : model_(model), collapsed_(collapsed), filter_(std::move(filter)) {}

  Outline build() && {
    list(Owner::root());
    return std::move(outline_);
  }

 private:
  void list(Owner owner) {
    if (path_.size() > kMaxDepth || outline_.rows.size() > kMaxRows) return;
    const std::size_t container = outline_.containers.size();
    outline_.containers.push_back({path_, owner});
    if (filter_.empty()) return list_all(container, owner);
    for (const Matches::Lead& lead : matches_in(owner).leads) {
      if (lead.matches) outline_.rows.push_back({container, lead.id});
      if (path_.size() + lead.levels_down <= kMaxDepth) list_inside(lead.id, lead.definition);
    }
  }

  void list_all(std::size_t container, Owner owner) {
    for (const auto& [id, instance] : entities_of(model_, owner).value()->instances) {
      outline_.rows.push_back({container, id});
      if (outline_.rows.size() > kMaxRows) continue;
      if (!model_.definitions.at(instance.definition).entities.instances.empty()) list_inside(id, instance.definition);
    }
  }

  void list_inside(InstanceId id, DefinitionId definition) {
    path_.push_back(id);
    if (!filter_.empty() || !collapsed_.contains(path_)) list(Owner{definition});
    path_.pop_back();
  }

  /// A few shared definitions can be placed millions of times, so each is searched once, and the listing enters only
  /// those that will give a row.
  const Matches& matches_in(Owner owner) {
    if (const auto known = matches_.find(owner); known != matches_.end()) return known->second;
    Matches found;
    for (const auto& [id, instance] : entities_of(model_, owner).value()->instances) {
      const bool matches = to_lower(instance_label(model_, instance)).contains(filter_);
      const std::size_t levels_down = matches_in(Owner{instance.definition}).levels_down + 1;
      if (matches || levels_down < kTooDeep) found.leads.push_back({id, instance.definition, matches, levels_down});
      found.levels_down = matches ? 0 : std::min(found.levels_down, levels_down);
    }
    return matches_[owner] = std::move(found);
  }

  const Model& model_;
  const std::set<InstancePath>& collapsed_;
  std::string filter_;
  std::map<Owner, Matches> matches_;
  InstancePath path_;
  Outline outline_;
};

}  // namespace

std::string instance_label(const Model& model, const ComponentInstance& instance) {
  const ComponentDefinition& definition = model.definitions.at(instance.definition);
  const bool named = !trim(instance.name).empty();
  if (definition.is_group) return named ? instance.name : "Group";
  return named ? fmt::format("{} <{}>", instance.name, definition.name) : fmt::format("<{}>", definition.name);
}

Outline build_outline(const Model& model, const std::set<InstancePath>& collapsed, std::string_view filter) {
  return OutlineBuilder(model, collapsed, to_lower(trim(filter))).build();
}

OutlineSource::OutlineSource(const Model& model) : root_(model.root.instances), definitions_(model.definitions) {}

bool OutlineSource::lists_same(const Model& model) const {
  // A moved, painted or hidden instance keeps its row: the rows are read from the model as they are drawn.
  const auto same_instances = [](const auto& now, const auto& before) {
    bool same = true;
    now.for_each_change(before, [&](InstanceId, const ComponentInstance* was, const ComponentInstance* is) {
      same = same && was && is && was->definition == is->definition && was->name == is->name;
    });
    return same;
  };
  if (!same_instances(model.root.instances, root_)) return false;
  // A definition that comes or goes changes a listing only through the instances that place it.
  return model.definitions.all_changes_since(
      definitions_, [&](DefinitionId, const ComponentDefinition* was, const ComponentDefinition* is) {
        return !was || !is ||
               (was->name == is->name && was->is_group == is->is_group &&
                same_instances(is->entities.instances, was->entities.instances));
      });
}

}  // namespace qm::ui
