#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/args.h"
#include "engine/error.h"

// What the file commands are told about a file, and what they check before they do any work.
namespace qm {

/// Whether `path` has 1 to 4096 bytes, none of them NUL.
bool is_usable_path(std::string_view path);

/// `text` trimmed, or the refusal "`path` is not a valid path" in the name of `command`.
EngineResult<std::string> check_command_path(std::string_view command, std::string_view text);

/// The argument `path`, checked in that way.
EngineResult<std::string> required_path(const Args& args);

/// The argument `unit`: what the numbers in a file count.
EngineResult<std::optional<LengthUnit>> optional_file_unit(const Args& args);

/// A path or file name as an error repeats it.
std::string path_excerpt(std::string_view path);

/// Fails when the session has no way to write files.
EngineResult<> require_file_output(const Session& session);

}  // namespace qm
