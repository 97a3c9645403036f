#pragma once

#include <optional>
#include <string>

#include "engine/args.h"

// The arguments that guides, dimensions and texts have in common.
namespace qm {

/// The argument `edge`. The edge need not exist.
EngineResult<std::optional<EdgeId>> arg_edge(const Args& args);

/// The argument `text`, of at most 4,096 characters.
EngineResult<std::optional<std::string>> arg_annotation_text(const Args& args);

}  // namespace qm
