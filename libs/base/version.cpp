/*
 * Hands out facts about the build that macros fix at compile time, and joins commit and date into
 * one line.
 */
#include "base/version.h"

#include "base/text.h"

namespace qm {

std::string_view app_version() { return QM_VERSION; }

std::string build_text() {
  const std::string_view commit = build_commit();
  // A date of nothing but white space counts as none, and the comma goes too.
  const std::string_view date = trim(QM_BUILD_DATE);
  return std::string(commit.empty() ? "dev" : commit).append(date.empty() ? "" : ", ").append(date);
}

std::string_view contact_url() { return QM_CONTACT_URL; }

std::string_view update_server() { return QM_UPDATE_SERVER; }

std::string_view download_page() { return QM_DOWNLOAD_PAGE; }

}  // namespace qm
