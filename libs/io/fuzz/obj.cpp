#include <cstddef>
#include <cstdint>

#include "io/tests/fixtures/exchange.h"

/// The input is its own material library: each reader passes over the other's statements.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::check_any_import({data, size}, "obj", {data, size});
  return 0;
}
