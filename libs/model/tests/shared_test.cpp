#include "model/core/shared.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

namespace qm {
namespace {

// The reader is never joined before the write, so only the count orders its reads before it: a race detector sees
// whether that order is one it understands.
TEST(Unshare, WritesInPlaceOnceAReaderOnAnotherThreadHasLetGo) {
  auto value = std::make_shared<std::vector<int>>(1000, 1);
  std::atomic<int> sum = 0;
  std::jthread reader([copy = value, &sum]() mutable {
    sum = std::accumulate(copy->begin(), copy->end(), 0);
    copy.reset();
  });
  while (value.use_count() > 1) std::this_thread::yield();
  const std::vector<int>* before = value.get();
  std::vector<int>& written = unshare(value);
  EXPECT_EQ(&written, before);
  std::ranges::fill(written, 2);
  reader.join();
  EXPECT_EQ(sum, 1000);
  EXPECT_EQ(std::accumulate(value->begin(), value->end(), 0), 2000);
}

}  // namespace
}  // namespace qm
