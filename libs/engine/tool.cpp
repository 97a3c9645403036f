/*
 * Supplies what a tool does when it overrides little: keys are passed over, typed values and
 * options are refused, no options or anchor are reported, and being replaced cancels the
 * operation.
 */
#include "engine/tool.h"

#include "base/text.h"

namespace qm {

EngineResult<KeyOutcome> Tool::key(Session&, const KeyEvent&) { return KeyOutcome::Ignored; }

EngineResult<> Tool::value(Session&, std::string_view) { return failed("the {} tool takes no typed value", id()); }

void Tool::deactivate(Session& session) { cancel(session); }

std::optional<Vec3> Tool::anchor() const { return std::nullopt; }

std::vector<ToolOption> Tool::options(const Session&) const { return {}; }

EngineResult<> Tool::set_option(Session&, std::string_view name, const Json&) {
  return failed("the {} tool has no option `{}`", id(), first_chars(name, 40));
}

}  // namespace qm
