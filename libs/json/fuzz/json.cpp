#include "json/json.h"

#include <cstddef>
#include <cstdint>

#include "base/bytes.h"
#include "base/check.h"
#include "json/reader.h"

/// Whatever parses can also be skipped, and reads back the same from both written forms.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  const std::string_view text = text_of({data, size});
  json::Reader reader(text);
  reader.skip();
  const bool skipped = reader.finish().has_value();
  if (const auto value = json::parse(text)) {
    QM_CHECK(skipped);
    QM_CHECK(json::parse(json::compact(*value)).value() == *value);
    QM_CHECK(json::parse(json::pretty(*value)).value() == *value);
  }
  return 0;
}
