#pragma once

#include <vector>

#include "model/core/ids.h"

namespace qm {

/// Instances nest at most this many levels below the root.
inline constexpr int kMaxNestingDepth = 64;

/// Names one placement of a container. The first id is an instance in the root, and each further id an instance in
/// the definition that the one before places. The empty path names the root.
using InstancePath = std::vector<InstanceId>;

}  // namespace qm
