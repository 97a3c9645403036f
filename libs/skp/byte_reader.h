#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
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

  // Defined here: every record is made of these.
  SkpResult<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  SkpResult<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  SkpResult<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  SkpResult<std::int32_t> i32() { return fixed<std::int32_t>(); }
  SkpResult<double> f64() { return fixed<double>(); }
  SkpResult<> skip(std::uint64_t count) {
    if (count > remaining()) return fail(end_error(count));
    pos_ += count;
    return {};
  }
  /// The next 16-bit value, without reading it; none at the end of the file.
  std::optional<std::uint16_t> peek_u16() const {
    if (remaining() < 2) return std::nullopt;
    std::uint16_t value;
    std::memcpy(&value, bytes_.data() + pos_, 2);
    return value;
  }
  /// The 32-bit value after the next 16 bits, without reading either.
  std::optional<std::uint32_t> peek_u32_after_tag() const {
    if (remaining() < 6) return std::nullopt;
    std::uint32_t value;
    std::memcpy(&value, bytes_.data() + pos_ + 2, 4);
    return value;
  }
  /// The next `count` bytes, borrowed from the file.
  SkpResult<ByteView> take(std::uint64_t count) {
    if (count > remaining()) return fail(end_error(count));
    const ByteView taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }

 private:
  template <class T>
  SkpResult<T> fixed() {
    static_assert(std::endian::native == std::endian::little);
    if (sizeof(T) > remaining()) return fail(end_error(sizeof(T)));
    T value;
    std::memcpy(&value, bytes_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  /// The error of a read of `count` bytes at the position.
  SkpError end_error(std::uint64_t count) const;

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
