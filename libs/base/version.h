#pragma once

#include <string_view>

namespace qm {

/// The product's version, as "major.minor.patch".
std::string_view app_version();

}  // namespace qm
