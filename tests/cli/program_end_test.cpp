#include <fmt/format.h>

#include "cli_test.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::Not;

using ProgramEnd = CliTest;

// Each render leaves the pool's threads going idle, and giving back what they kept, as the program's statics go.
TEST_F(ProgramEnd, RendersEndCleanlyWhileThePoolGoesIdle) {
  const Ran ran = shell(
      "status=0; for i in 1 2 3 4 5 6; do cli render --sample $i.png --width 48 --height 27 --samples 2 & done; "
      "for job in $(jobs -p); do wait $job || status=$?; done; exit $status");
  EXPECT_EQ(ran.status, 0) << ran.errors;
  EXPECT_THAT(ran.errors, Not(HasSubstr("Sanitizer")));
  EXPECT_THAT(ran.errors, Not(HasSubstr("runtime error")));
}

}  // namespace
}  // namespace qm
