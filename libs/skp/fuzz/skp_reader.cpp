/*
 * Feeds arbitrary bytes to the model reader and discards the result.
 */
#include <cstddef>
#include <cstdint>

#include "skp/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static_cast<void>(qm::skp_read_model({data, size}, true));
  return 0;
}
