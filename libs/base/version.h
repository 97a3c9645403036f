#pragma once

#include <string>
#include <string_view>

namespace qm {

/// The product's version, as "major.minor.patch".
std::string_view app_version();

/// Which build of that version this is: its commit, or "dev", and then its date if it has one.
std::string build_text();

/// The page on which users reach whoever supplies this build; empty when there is none.
std::string_view contact_url();

}  // namespace qm
