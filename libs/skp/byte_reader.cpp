/*
 * Holds the parts of the byte cursor that are not inline: the end-of-file error, counts with their
 * exact errors, and strings. Strings are taken as borrowed UTF-16 bytes and decoded into an owned
 * UTF-8 string.
 */
#include "skp/byte_reader.h"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "base/text.h"

namespace qm {
namespace {

template <class T>
T load(const std::uint8_t* data) {
  // Copied bytewise because string units may start at an odd address.
  T value;
  std::memcpy(&value, data, sizeof(T));
  static_assert(std::endian::native == std::endian::little);
  return value;
}

bool is_high_surrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string decode_utf16(ByteView units) {
  std::string text;
  text.reserve(units.size() / 2);
  const std::size_t count = units.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t unit = load<std::uint16_t>(units.data() + 2 * i);
    if (is_high_surrogate(unit) && i + 1 < count) {
      const std::uint16_t next = load<std::uint16_t>(units.data() + 2 * (i + 1));
      if (is_low_surrogate(next)) {
        // For example, D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
        append_char(text, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{next} - 0xDC00));
        ++i;
        continue;
      }
    }
    // A surrogate without its partner is replaced alone; the unit after it is decoded on its own.
    append_char(text, is_high_surrogate(unit) || is_low_surrogate(unit) ? kReplacementCharacter : char32_t{unit});
  }
  return text;
}

}  // namespace

std::unexpected<SkpStopped> SkpReader::stop_at_end(std::uint64_t count) {
  const std::uint64_t end = pos_ + count;
  // Reports how many bytes are missing: a read of 4 at position 8 of a 10-byte file lacks 2. If
  // the sum wraps, the whole count is reported.
  return stop(SkpUnexpectedEnd{pos_, end < pos_ ? count : end - size()});
}

SkpStep<std::uint64_t> read_any_count(SkpReader& reader, std::string_view what, std::uint64_t max,
                                      std::uint64_t element_size) {
  const std::uint64_t at = reader.pos();
  const std::int32_t n = QM_TRY(reader.i32());
  if (n < 0) return reader.damaged(at, fmt::format("negative {} ({})", what, n));
  const auto count = static_cast<std::uint64_t>(n);
  if (count > max) return reader.over_limit(at, what, max);
  const std::uint64_t size = element_size == 0 ? 1 : element_size;
  // Saturates instead of wrapping, so a huge product cannot pass the check below.
  const std::uint64_t bytes = count > UINT64_MAX / size ? UINT64_MAX : count * size;
  if (bytes > reader.remaining()) return reader.stop(SkpUnexpectedEnd{at, bytes - reader.remaining()});
  return count;
}

SkpStep<std::string> read_skp_string(SkpReader& reader) {
  const std::uint64_t at = reader.pos();
  const ByteView marker = QM_TRY(reader.take(3));
  if (marker[0] != 0xFF || marker[1] != 0xFE || marker[2] != 0xFF) {
    return reader.damaged(at, "expected a Unicode string (FF FE FF)");
  }
  std::uint64_t length = QM_TRY(reader.u8());
  // FF and FFFF each announce a wider length: 300 units are stored as FF 2C 01. Only the 32-bit
  // form can exceed the limit, as the 16-bit one ends at 65534.
  if (length == 0xFF) {
    length = QM_TRY(reader.u16());
    if (length == 0xFFFF) {
      length = QM_TRY(reader.u32());
      if (length > kMaxSkpStringUnits) return reader.over_limit(at, "string length", kMaxSkpStringUnits);
    }
  }
  return decode_utf16(QM_TRY(reader.take(2 * length)));
}

}  // namespace qm
