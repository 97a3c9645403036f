/*
 * Checks the paths and units that file commands are given, and turns bad ones into refusals in the
 * name of the command. These checks look at text and session state alone; no file is touched.
 */
#include "engine/files/paths.h"

#include "base/text.h"
#include "engine/lengths.h"
#include "engine/session.h"

namespace qm {

bool is_usable_path(std::string_view path) {
  constexpr std::size_t kMaxPathBytes = 4096;
  // A view can hold a zero byte, at which system calls that take C strings would end the path
  // early.
  return !path.empty() && path.size() <= kMaxPathBytes && !path.contains('\0');
}

EngineResult<std::string> check_command_path(std::string_view command, std::string_view text) {
  // Trimmed before the test, so a path of blanks counts as empty and is refused.
  const std::string_view path = trim(text);
  if (!is_usable_path(path)) return invalid_params(command, "`path` is not a valid path");
  return std::string(path);
}

EngineResult<std::string> required_path(const Args& args) {
  const auto text = QM_TRY(args.optional_text("path"));
  if (!text) return args.invalid("`path` is required");
  return check_command_path(args.command(), *text);
}

EngineResult<std::optional<LengthUnit>> optional_file_unit(const Args& args) {
  const auto name = QM_TRY(args.optional_text("unit"));
  // Leaving the unit out is no error: it gives none, and the caller chooses. Only a name that is
  // not known is refused.
  if (!name) return std::nullopt;
  const auto unit = parse_unit(*name);
  if (!unit) return args.invalid("`unit`: unknown unit {}", quoted_text(first_chars(*name, 16)));
  return unit;
}

std::string path_excerpt(std::string_view path) { return std::string(first_chars(path, 80)); }

EngineResult<> require_file_output(const Session& session) {
  if (!session.file_output) return failed("this session cannot write files (no file output installed)");
  return {};
}

}  // namespace qm
