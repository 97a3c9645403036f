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

/// The https address under which the update server keeps the release feed; empty when this build never updates.
std::string_view update_server();

/// The public key that signs the release feed, in its text form; empty when the build has none.
std::string_view update_key_text();

/// The maker's page of downloads; empty when there is none.
std::string_view download_page();

}  // namespace qm
