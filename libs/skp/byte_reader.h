#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/check.h"
#include "geom/vec.h"
#include "skp/skp_error.h"

// The byte cursor of the .skp reader and the primitive values that every record is made of. All values are
// little-endian; a failed read leaves the position where the value began.
namespace qm {

/// The longest string a file may hold, in UTF-16 code units.
inline constexpr std::uint64_t kMaxSkpStringUnits = 4'194'304;

/// A read that could not go on. The cursor that stopped keeps the error, so that the result of every step of the
/// reader stays small enough to be passed in registers.
struct SkpStopped {};
template <class T = void>
using SkpStep = Result<T, SkpStopped>;
/// The failure of a step that a read inside it stopped.
inline std::unexpected<SkpStopped> skp_stopped() { return std::unexpected(SkpStopped{}); }

class SkpReader {
 public:
  /// `bytes` must outlive the reader; it is never copied.
  explicit SkpReader(ByteView bytes) : bytes_(bytes), end_(bytes.data() + bytes.size()) {}

  std::uint64_t pos() const { return pos_; }
  std::uint64_t size() const { return bytes_.size(); }
  std::uint64_t remaining() const { return bytes_.size() - pos_; }
  bool at_end() const { return pos_ == bytes_.size(); }

  // Defined here: every record is made of these.
  SkpStep<std::uint8_t> u8() { return fixed<std::uint8_t>(); }
  SkpStep<std::uint16_t> u16() { return fixed<std::uint16_t>(); }
  SkpStep<std::uint32_t> u32() { return fixed<std::uint32_t>(); }
  SkpStep<std::int32_t> i32() { return fixed<std::int32_t>(); }
  SkpStep<double> f64() { return fixed<double>(); }
  /// `N` doubles, read one after the other: a short file stops at the first one that is not there.
  template <std::size_t N>
  SkpStep<std::array<double, N>> f64s() {
    std::array<double, N> values;
    if (!read_into(values)) return skp_stopped();
    return values;
  }
  /// The same reads into `value`, false when the read stopped: the hot records take their values this way, so that
  /// nothing goes through a result in memory.
  template <class T>
  [[gnu::always_inline]] bool read_into(T& value) {
    if (sizeof(T) > remaining()) {
      (void)stop_at_end(sizeof(T));
      return false;
    }
    value = load<T>(0);
    pos_ += sizeof(T);
    return true;
  }
  template <std::size_t N>
  [[gnu::always_inline]] bool read_into(std::array<double, N>& values) {
    if (8 * N <= remaining()) {
      std::memcpy(values.data(), bytes_.data() + pos_, 8 * N);
      pos_ += 8 * N;
      return true;
    }
    for (double& value : values) {
      if (!read_into(value)) return false;
    }
    return true;
  }
  SkpStep<> skip(std::uint64_t count) {
    if (count > remaining()) return stop_at_end(count);
    pos_ += count;
    return {};
  }
  /// The next `count` bytes, borrowed from the file.
  SkpStep<ByteView> take(std::uint64_t count) {
    if (count > remaining()) return stop_at_end(count);
    const ByteView taken = bytes_.subspan(pos_, count);
    pos_ += count;
    return taken;
  }
  /// The value `offset` bytes ahead, without reading it; the bytes must be there (`remaining` tells).
  template <class T>
  T peek(std::uint64_t offset = 0) const {
    return load<T>(offset);
  }
  /// Moves past bytes that `peek` looked at.
  void advance(std::uint64_t count) { pos_ += count; }

  /// The next byte and the end of the file, for the records that read from a pointer of their own; `move_to` hands
  /// the position back, inside the file.
  const std::uint8_t* here() const { return bytes_.data() + pos_; }
  const std::uint8_t* end() const { return end_; }
  void move_to(const std::uint8_t* at) { pos_ = offset_of(at); }
  std::uint64_t offset_of(const std::uint8_t* at) const { return static_cast<std::uint64_t>(at - bytes_.data()); }

  /// Ends the read with `error`, which the cursor keeps.
  std::unexpected<SkpStopped> stop(SkpError error) {
    error_ = std::move(error);
    return skp_stopped();
  }
  std::unexpected<SkpStopped> damaged(std::uint64_t at, std::string message) {
    return stop(SkpDamaged{at, std::move(message)});
  }
  std::unexpected<SkpStopped> unsupported(std::uint64_t at, std::string message) {
    return stop(SkpUnsupported{at, std::move(message)});
  }
  std::unexpected<SkpStopped> over_limit(std::uint64_t at, std::string_view what, std::uint64_t limit) {
    return stop(SkpLimitExceeded{at, what, limit});
  }
  /// The error of the step that stopped the read.
  const SkpError& error() const {
    QM_CHECK(error_.has_value());
    return *error_;
  }
  /// The value of `step`, or the error that stopped it.
  template <class T>
  SkpResult<T> result(SkpStep<T> step) const {
    if (!step) return fail(error());
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return *std::move(step);
    }
  }

 private:
  template <class T>
  T load(std::uint64_t offset) const {
    static_assert(std::endian::native == std::endian::little);
    T value;
    std::memcpy(&value, bytes_.data() + pos_ + offset, sizeof(T));
    return value;
  }
  template <class T>
  SkpStep<T> fixed() {
    T value;
    if (!read_into(value)) return skp_stopped();
    return value;
  }
  /// Stops a read of `count` bytes at the position.
  [[gnu::cold]] std::unexpected<SkpStopped> stop_at_end(std::uint64_t count);

  ByteView bytes_;
  /// Past the last byte: the records that read from a pointer of their own compare with it at every value.
  const std::uint8_t* end_;
  std::uint64_t pos_ = 0;
  std::optional<SkpError> error_;
};

/// A point or a vector: x, y, z as three doubles.
inline SkpStep<Vec3> read_vec3(SkpReader& reader) {
  const auto [x, y, z] = QM_TRY(reader.f64s<3>());
  return Vec3{x, y, z};
}

/// `read_count` for every count, with its errors.
SkpStep<std::uint64_t> read_any_count(SkpReader& reader, std::string_view what, std::uint64_t max,
                                      std::uint64_t element_size);

/// A count stored as a signed 32-bit number, refused when negative, above `max`, or larger than the bytes that are left
/// could hold at `element_size` bytes (at least 1) an element. A count that passes is taken here.
[[gnu::always_inline]] inline SkpStep<std::uint64_t> read_count(SkpReader& reader, std::string_view what,
                                                                std::uint64_t max, std::uint64_t element_size) {
  if (reader.remaining() >= 4) {
    const std::int32_t n = reader.peek<std::int32_t>();
    const auto count = static_cast<std::uint64_t>(n);
    if (n >= 0 && count <= max && count <= (reader.remaining() - 4) / std::max<std::uint64_t>(element_size, 1)) {
      reader.advance(4);
      return count;
    }
  }
  return read_any_count(reader, what, max, element_size);
}

/// A string: FF FE FF, a length in UTF-16 code units, then the units; as UTF-8.
SkpStep<std::string> read_skp_string(SkpReader& reader);

}  // namespace qm
