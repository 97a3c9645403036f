#pragma once

#include <string>

#include "engine/args.h"

// The required argument `name`.
namespace qm {

/// As it was given.
EngineResult<std::string> required_name(const Args& args);

/// Cleaned to one short line, of which something must be left.
EngineResult<std::string> req_name(const Args& args);

}  // namespace qm
