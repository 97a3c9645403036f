#include "archive/checksum.h"

#include <cstddef>
#include <vector>

#include <libdeflate.h>
#include <zlib.h>

#include "base/parallel.h"

namespace qm {
namespace {

/// Large enough that joining the pieces' checksums costs nothing beside working them out.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

}  // namespace

std::uint32_t crc32_of(ByteView data) {
  const std::size_t pieces = (data.size() + kPieceBytes - 1) / kPieceBytes;
  if (pieces <= 1) return libdeflate_crc32(0, data.data(), data.size());
  std::vector<std::uint32_t> checksums(pieces);
  parallel_for(pieces, [&](std::size_t i) {
    const ByteView piece = data.subspan(i * kPieceBytes).first(std::min(kPieceBytes, data.size() - i * kPieceBytes));
    checksums[i] = libdeflate_crc32(0, piece.data(), piece.size());
  });
  uLong checksum = checksums[0];
  for (std::size_t i = 1; i < pieces; ++i) {
    const std::size_t length = std::min(kPieceBytes, data.size() - i * kPieceBytes);
    checksum = crc32_combine(checksum, checksums[i], static_cast<z_off_t>(length));
  }
  return static_cast<std::uint32_t>(checksum);
}

}  // namespace qm
