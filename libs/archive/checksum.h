#pragma once

#include <cstdint>

#include "base/bytes.h"

namespace qm {

/// The CRC-32 of a ZIP entry's data, worked out in pieces side by side for large data. The same on any number of
/// threads.
std::uint32_t crc32_of(ByteView data);

}  // namespace qm
