#include "ext/manifest.h"

#include <cstddef>
#include <cstdint>

/// Any bytes give a manifest or a message, never a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)qm::ext::parse_manifest({data, size}, "0.1.2");
  return 0;
}
