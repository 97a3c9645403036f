#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace qm {

/// The CRC-32 of a ZIP entry's data, worked out in pieces side by side for large data, with the widest carry-less
/// multiply the processor has. The same on any number of threads and on any processor.
std::uint32_t crc32_of(ByteView data);

}  // namespace qm
