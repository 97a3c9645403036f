#include <cstddef>
#include <cstdint>

#include "io/tests/fixtures/exchange.h"

/// The input is also each buffer and image that it names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::check_any_import({data, size}, "gltf", {data, size});
  return 0;
}
