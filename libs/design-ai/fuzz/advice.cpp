#include "design-ai/advice.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/check.h"
#include "json/json.h"

// Whatever the service answers, the advice keeps its limits and reads back unchanged from its own stored form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  using namespace qm::design;
  static const std::vector<std::string> styles{"modern", "cottage", "natural", "family"};
  const auto value = json::parse(text_of(ByteView(data, size)));
  if (!value) return 0;
  const ReadAdvice read = read_design_advice(*value, styles, Brief{});
  QM_CHECK(read.advice.styles.size() <= styles.size());
  QM_CHECK(read.advice.brief_changes.is_object());
  const ReadAdvice again = read_design_advice(advice_to_value(read.advice), styles, Brief{});
  QM_CHECK(again.advice == read.advice);
  return 0;
}
