#pragma once

#include <optional>

#include "cli/outcome.h"
#include "model/view/units.h"

namespace qm {

struct ParsedArgs;
namespace mcp {
class HeadlessSession;
}

/// Puts the model that the arguments name into the session: the sample house for --sample, else the FILE given first
/// (read in `unit` where its format has none), else nothing, which leaves the empty model.
CliOutcome load_model(mcp::HeadlessSession& headless, const ParsedArgs& args, std::optional<LengthUnit> unit);

}  // namespace qm
