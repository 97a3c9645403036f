/*
 * Gathers failures into one error type and puts them into words. Model and entry errors are
 * flattened to their message text on conversion, so the result keeps a kind and a string but not
 * the error it came from. `message` then adds the words that the kind calls for.
 */
#include "engine/error.h"

#include <fmt/format.h>

#include "base/check.h"

namespace qm {

CommandError::CommandError(Kind kind, std::string_view detail, std::string_view subject)
    : kind(kind), detail(detail), subject(subject) {}

CommandError::CommandError(const ModelError& error) : CommandError(Kind::Model, error.message()) {}

CommandError::CommandError(const EntryError& error) : CommandError(Kind::Vcb, error.message()) {}

std::string CommandError::message() const {
  switch (kind) {
    case Kind::UnknownCommand: return fmt::format("unknown command `{}`", subject);
    case Kind::Unavailable: return fmt::format("command `{}` is not available right now: {}", subject, detail);
    case Kind::InvalidParams: return fmt::format("invalid parameters for `{}`: {}", subject, detail);
    case Kind::InvalidEvent: return "invalid event: " + detail;
    case Kind::Vcb: return "Measurements box: " + detail;
    case Kind::Internal:
      return fmt::format("internal error in `{}` (the model was kept as it was): {}", subject, detail);
    // For these two the detail is the whole text, so nothing is put around it.
    case Kind::Model:
    case Kind::Failed: return detail;
  }
  QM_UNREACHABLE();
}

CommandError failed_error(std::string_view message) { return {CommandError::Kind::Failed, message}; }

// Takes the command first, while the constructor takes the detail before the subject, so the two
// change places here.
CommandFailure invalid_params(std::string_view command, std::string_view message) {
  return fail(CommandError(CommandError::Kind::InvalidParams, message, command));
}

}  // namespace qm
