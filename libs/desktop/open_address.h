#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace qm::desktop {

/// Hands an address ("https://…", "mailto:…", "file://…") or an absolute path to the desktop's opener, as one argument
/// and without a shell. Does not wait for it.
Result<void, std::string> open_address(std::string_view address);

}  // namespace qm::desktop
