// Linked into a second build of the window, for the tests alone: it takes the update server and its key from the
// environment in place of the build's settings, before anything else runs.
#include <cstdlib>

#include "ui/update/feed_fetch.h"

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const bool kSourceTaken = [] {
  qm::ui::update::set_update_source({.server = variable("QUILLMERE_TEST_UPDATE_SERVER"),
                                     .key_text = variable("QUILLMERE_TEST_UPDATE_KEY"),
                                     .download_page = variable("QUILLMERE_TEST_DOWNLOAD_PAGE")});
  return true;
}();

}  // namespace
