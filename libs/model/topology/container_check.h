#pragma once

#include "model/core/entities.h"

namespace qm {

/// Checks every record, the links between them and the spatial index, and reports the first fault as "invalid model".
ModelResult<> check_entities(const Entities& entities);

/// The same verdict on the records, given an earlier copy that passed: looks only at what has changed since, and at
/// what refers to that.
ModelResult<> check_entities(const Entities& entities, const Entities& earlier_valid);

}  // namespace qm
