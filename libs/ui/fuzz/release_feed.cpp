#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/check.h"
#include "ui/update/feed.h"

// Any body is a feed whose addresses and files can be trusted, or an error with its text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::ui::update;
  const auto feed = check_release_feed(text_of(ByteView(data, size)));
  if (!feed) {
    QM_CHECK(!feed_error_text(feed.error()).empty());
    return 0;
  }
  QM_CHECK(is_https_address(feed->page) && (!feed->notes || is_https_address(*feed->notes)));
  for (const Download& download : feed->downloads) {
    QM_CHECK(is_https_address(download.url) && !download.file.empty() && !download.file.contains('/'));
  }
  (void)date_text(feed->date);
  (void)assess_release(*feed, "1.2.3");
  (void)find_download(*feed, "linux", "x86_64", "appimage");
  return 0;
}
