#pragma once

#include <string>
#include <string_view>

namespace qm {

/// `text` as a name that the COLLADA schema holds, an XML name without a colon: each character that such a name
/// cannot hold becomes "_", control characters are left out, and a name that cannot start as it does gets a "_" in
/// front.
std::string schema_name(std::string_view text);

}  // namespace qm
