#pragma once

#include <string>

#include "base/result.h"

namespace qm {

/// The UTF-8 text of a line script: a file, or standard input for "-". At most 64 MiB.
Result<std::string> read_script_text(const std::string& script);

}  // namespace qm
