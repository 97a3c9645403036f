#pragma once

namespace qm {

/// The commit that was built, in hexadecimal; all zeros outside a checkout. cmake/commit_id.cmake defines it.
const char* commit_id();

}  // namespace qm
