/*
 * Runs the fuzzer's bytes through the shared import check as `skp`.
 */
#include <cstddef>
#include <cstdint>

#include "io/tests/fixtures/exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::check_any_import({data, size}, "skp", {});
  return 0;
}
