#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "geom/vec.h"
#include "skp/skp_error.h"

// The byte cursor of the .skp reader and the primitive values that every record is made of. All values are
// little-endian; a failed read leaves the position where the value began.
namespace qm {

/// The longest string a file may hold, in UTF-16 code units.
inline constexpr std::uint64_t kMaxSkpStringUnits = 4'194'304;

class SkpReader {
 public:
  /// `bytes` must outlive the reader; it is never copied.
  explicit SkpReader(ByteView bytes) : bytes_(bytes) {}

  std::uint64_t pos() const { return pos_; }
  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  SkpResult<std::uint8_t> u8();
  SkpResult<std::uint16_t> u16();
  SkpResult<std::uint32_t> u32();
  SkpResult<std::int32_t> i32();
  SkpResult<double> f64();
  SkpResult<> skip(std::uint64_t count);
  /// The next `count` bytes, borrowed from the file.
  SkpResult<ByteView> take(std::uint64_t count);

 private:
  ByteView bytes_;
  std::uint64_t pos_ = 0;
};

/// A point or a vector: x, y, z as three doubles.
SkpResult<Vec3> read_vec3(SkpReader& reader);

/// A count stored as a signed 32-bit number, refused when negative, above `max`, or larger than the bytes that are left
/// could hold at `element_size` bytes (at least 1) an element.
SkpResult<std::uint64_t> read_count(SkpReader& reader, std::string_view what, std::uint64_t max,
                                    std::uint64_t element_size);

/// A string: FF FE FF, a length in UTF-16 code units, then the units; as UTF-8.
SkpResult<std::string> read_skp_string(SkpReader& reader);

}  // namespace qm
