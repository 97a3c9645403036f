#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/definition.h"
#include "model/core/entities.h"
#include "model/core/instance_path.h"
#include "model/core/owner.h"

// The tree of groups and components, as a list.
namespace qm {
struct Model;
}  // namespace qm

namespace qm::ui {

/// "Group" or a group's name; for a component its name, if it has one, and its definition's in angle brackets.
std::string instance_label(const Model& model, const ComponentInstance& instance);

/// A row holds ids alone, so that listing thousands after each edit costs little.
struct Outline {
  struct Container {
    InstancePath path;
    Owner owner;
  };

  struct Row {
    std::size_t container;  ///< In `containers`.
    InstanceId id;
  };

  std::vector<Container> containers;
  std::vector<Row> rows;
};

/// Lists the instances from the root down, each before what it holds: with a filter those whose label contains it, in
/// any case, and without one all that lie in no collapsed branch. No container is entered below depth 32, nor after
/// 5,000 rows.
Outline build_outline(const Model& model, const std::set<InstancePath>& collapsed, std::string_view filter);

/// What an outline is listed from, kept to tell whether the outline of a later model is the same.
class OutlineSource {
 public:
  explicit OutlineSource(const Model& model);

  /// True when `model` lists what the model read does, with any filter and collapsed branches: each container holds
  /// instances of the same ids, definitions and names, and each definition keeps its name and kind. Costs what
  /// changed between the two.
  bool lists_same(const Model& model) const;

 private:
  decltype(Entities::instances) root_;
  Definitions definitions_;
};

}  // namespace qm::ui
