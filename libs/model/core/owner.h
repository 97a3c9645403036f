#pragma once

#include <compare>
#include <optional>

#include "model/core/ids.h"

namespace qm {

/// Names one entities container of a model: `Owner{}` is the root's, `Owner{id}` a definition's.
struct Owner {
  std::optional<DefinitionId> definition;

  static constexpr Owner root() { return {}; }
  constexpr bool is_root() const { return !definition.has_value(); }

  friend constexpr auto operator<=>(const Owner&, const Owner&) = default;
};

}  // namespace qm
