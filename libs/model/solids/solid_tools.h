#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/core/model.h"
#include "model/solids/shells.h"

// Combining solid groups and components of one container. The operands make way for new groups, which lie where they
// lay. An operation that fails changes nothing.

namespace qm {

enum class MergeMode {
  Union,
  Intersect,
  OuterShell,  ///< The union without its cavities and what is in them.
};

enum class SolidToolMode {
  Union,
  Intersect,
  Subtract,  ///< The second less the first.
  Trim,      ///< The same, but the first stays.
  Split,     ///< The first less the second, the second less the first, and what they share.
};

struct SolidResult {
  std::vector<InstanceId> results;
  std::vector<InstanceId> removed;
  bool separated = false;           ///< A result fell into solids that touch only along edges, and each is a group.
  std::optional<SolidIssue> issue;  ///< Of the first result that is no solid. It is placed all the same.

  bool solid() const { return !issue; }
};

/// Combines two solids or more. The result takes the frame, name and tag of the first.
ModelResult<SolidResult> solid_merge(Model& model, Owner owner, MergeMode mode, std::span<const InstanceId> ids);

/// Combines two solids. What is left of each takes its frame, name and tag; what they share, those of the first.
ModelResult<SolidResult> solid_difference(Model& model, Owner owner, SolidToolMode mode, InstanceId first,
                                          InstanceId second);

}  // namespace qm
