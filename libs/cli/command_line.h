#pragma once

#include <span>
#include <string>

namespace qm {

/// Does what the arguments of `quillmere-cli` ask, and gives the exit status: 0, 1 if it failed, or 2 if they are
/// wrong.
int run_command_line(std::span<const std::string> arguments);

}  // namespace qm
