#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "io/io_error.h"
#include "io/little_endian.h"

// A 3DS file is a tree of chunks: a 16-bit id and a 32-bit length that counts the 6 header bytes, then the chunk's own
// data and its sub-chunks. All numbers are little-endian.
namespace qm {

enum Chunk3ds : std::uint16_t {
  kMain3ds = 0x4D4D,
  kVersion3ds = 0x0002,
  kEditor3ds = 0x3D3D,
  kMeshVersion3ds = 0x3D3E,
  kMasterScale3ds = 0x0100,
  kMaterial3ds = 0xAFFF,
  kMaterialName3ds = 0xA000,
  kAmbient3ds = 0xA010,
  kDiffuse3ds = 0xA020,
  kTransparency3ds = 0xA050,
  kTextureMap3ds = 0xA200,
  kMapFile3ds = 0xA300,
  kFloatColor3ds = 0x0010,
  kByteColor3ds = 0x0011,
  kLinearByteColor3ds = 0x0012,
  kLinearFloatColor3ds = 0x0013,
  kPercent3ds = 0x0030,
  kFloatPercent3ds = 0x0031,
  kNamedObject3ds = 0x4000,
  kHiddenObject3ds = 0x4010,
  kTriangleMesh3ds = 0x4100,
  kVertices3ds = 0x4110,
  kFaces3ds = 0x4120,
  kFaceMaterial3ds = 0x4130,
  kMapping3ds = 0x4140,
  kSmoothing3ds = 0x4150,
  kLocalAxes3ds = 0x4160,
};

inline constexpr std::size_t kChunkHeaderBytes = 6;

/// The chunk with its header; fails when its length does not fit in 32 bits.
IoResult<Bytes> chunk_bytes(std::uint16_t id, ByteView payload);

/// A text as chunks hold it: without zero bytes, ended by one.
void append_chunk_text(Bytes& out, std::string_view text);

/// A text of a file: UTF-8 when it is that, else each byte as its Latin-1 character.
std::string chunk_text(ByteView bytes);

/// One chunk of a level.
struct ChunkView {
  std::uint16_t id = 0;
  /// Within the level, however long the chunk says it is.
  ByteView payload;
};

/// The chunks of one level, one after another. A chunk that is cut short ends the level.
class ChunkWalk {
 public:
  explicit ChunkWalk(ByteView level) : level_(level) {}

  std::optional<ChunkView> next();

 private:
  ByteView level_;
};

/// Reads numbers from a payload, each only when it lies whole inside.
class PayloadReader {
 public:
  explicit PayloadReader(ByteView payload, std::size_t offset = 0) : payload_(payload), offset_(offset) {}

  template <class T>
  std::optional<T> read() {
    if (offset_ > payload_.size() || payload_.size() - offset_ < sizeof(T)) return std::nullopt;
    const T value = load_little_endian<T>(payload_, offset_);
    offset_ += sizeof(T);
    return value;
  }

  /// Up to the first zero byte, at most `limit` bytes of it; past the zero.
  std::string text(std::size_t limit);

  std::size_t offset() const { return offset_; }
  ByteView rest() const { return payload_.subspan(std::min(offset_, payload_.size())); }

 private:
  ByteView payload_;
  std::size_t offset_;
};

}  // namespace qm
