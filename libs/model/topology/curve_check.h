#pragma once

#include <span>

#include "model/core/entities.h"

namespace qm {

/// Checks that each edge's curve exists and that each curve is one chain of edges, lying on its arc if it has one.
ModelResult<> check_curves(const Entities& entities);

/// The same verdict, given an earlier copy that passed and at least the edges that have changed or moved since.
ModelResult<> check_curves(const Entities& entities, const Entities& earlier_valid, std::span<const EdgeId> changed);

}  // namespace qm
