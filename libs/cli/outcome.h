#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "base/result.h"
#include "model/core/model_error.h"

// How a subcommand ends, and how it speaks on the way.
namespace qm {

struct CliError {
  /// The values are the exit statuses.
  enum class Kind { Failed = 1, Usage = 2 };

  /// Implicit, so that `QM_TRY` turns any failure of the work into one.
  CliError(std::string message, Kind of_kind = Kind::Failed) : text(std::move(message)), kind(of_kind) {}
  CliError(const ModelError& error) : CliError(error.message()) {}

  std::string text;
  Kind kind;
};

template <class T>
using CliResult = Result<T, CliError>;
using CliOutcome = CliResult<void>;

/// `return usage_error("info needs exactly one FILE");` refuses the arguments.
template <class... Values>
std::unexpected<CliError> usage_error(fmt::format_string<Values...> format, Values&&... values) {
  return fail(CliError(fmt::vformat(format, fmt::make_format_args(values...)), CliError::Kind::Usage));
}

/// For reports. It is no failure when their reader has gone.
CliOutcome print_stdout_line(std::string_view text);

/// For everything else.
void print_stderr_line(std::string_view text);

}  // namespace qm
