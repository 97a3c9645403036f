#pragma once

#include <optional>
#include <string>

#include "cli/outcome.h"
#include "model/view/units.h"

namespace qm {

struct Model;

/// Writes `model` in the format that `path` names, and prints "wrote PATH" for each file. A PNG shows all of it.
CliOutcome save_and_report(const Model& model, const std::string& path, std::optional<LengthUnit> unit = {},
                           bool ascii = false);

}  // namespace qm
