#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "base/result.h"
#include "engine/entry_error.h"
#include "json/fwd.h"
#include "model/core/model_error.h"

namespace qm {

/// Why a command or a tool did not do what it was asked. Errors of the model and of typed entries become one by
/// themselves, so `QM_TRY` passes them on.
struct CommandError {
  enum class Kind { UnknownCommand, Unavailable, InvalidParams, InvalidEvent, Model, Vcb, Failed, Internal };

  CommandError(Kind kind, std::string_view detail, std::string_view subject = {});
  CommandError(const ModelError& error);
  CommandError(const EntryError& error);

  /// The text shown to users and callers.
  std::string message() const;
  bool operator==(const CommandError&) const = default;

  Kind kind;
  std::string detail;   ///< The reason, without the words that the kind puts around it.
  std::string subject;  ///< The command or step, for the kinds whose text names one.
};

/// What an operation on a session returns.
template <class T = void>
using EngineResult = Result<T, CommandError>;

/// What a command returns.
using CommandResult = EngineResult<Json>;

/// A failure that can be returned as any `EngineResult`.
using CommandFailure = std::unexpected<CommandError>;

/// Why a command cannot run now; none when it can.
using Refusal = std::optional<std::string>;

/// The error whose text is exactly `message`. With `map_error` it takes over an error that is a plain text.
CommandError failed_error(std::string_view message);

/// `return failed("nothing to undo");` refuses because of the state of the model or the session.
template <class... Values>
CommandFailure failed(fmt::format_string<Values...> format, Values&&... values) {
  return CommandFailure(failed_error(fmt::vformat(format, fmt::make_format_args(values...))));
}

/// Refuses the arguments of `command`. A handler has `Args::invalid` for this.
CommandFailure invalid_params(std::string_view command, std::string_view message);

}  // namespace qm
