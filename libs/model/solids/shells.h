#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "base/words.h"
#include "model/core/entities.h"

// A shell is a set of faces that hang together by their edges. One that looks inward bounds a cavity.

namespace qm {

/// Erases each shell that lies inside a shell which looks outward. Returns their number.
std::size_t remove_inner_shells(Entities& entities);

/// The separate solids that a container holds when it is no solid only because they touch along edges. Each keeps its
/// cavities. None when it is a solid already or cannot be parted so.
std::optional<std::vector<Entities>> separate_solids(const Entities& entities);

/// Why faces are no solid.
enum class SolidIssue { SelfTouching, Open };

template <>
struct Words<SolidIssue> {
  static constexpr Word<SolidIssue> table[]{{SolidIssue::SelfTouching, "self_touching"}, {SolidIssue::Open, "open"}};
};

/// None for a solid.
std::optional<SolidIssue> solid_issue(const Entities& entities);

}  // namespace qm
