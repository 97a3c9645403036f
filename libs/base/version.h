#pragma once

#include <string>
#include <string_view>

namespace qm {

/// The product's version, as "major.minor.patch".
std::string_view app_version();

/// The commit that was built, as 40 hexadecimal digits; empty when the build knows none.
std::string_view build_commit();

/// Which build of that version this is: its commit, or "dev", and then its date if it has one.
std::string build_text();

/// The page on which users reach whoever supplies this build; empty when there is none.
std::string_view contact_url();

}  // namespace qm
