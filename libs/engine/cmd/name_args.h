#pragma once

#include <string>

#include "engine/args.h"

// The required argument `name`.
namespace qm {

/// The name just as it was given, which may be empty.
EngineResult<std::string> name_as_given(const Args& args);

/// The name cleaned: trimmed, without control characters and at most 64 characters long, of which something must be
/// left.
EngineResult<std::string> req_name(const Args& args);

}  // namespace qm
