/*
 * Turns bit indexes, counts and ranges into spans clipped to a field's width, which the mask-based
 * read and write then use without checking bounds themselves.
 */
#include "script/bit_fields.h"

#include <algorithm>

namespace qm::script {
namespace {

std::uint64_t mask_of(BitSpan span) {
  // Shifting a 64-bit value by 64 is undefined, so a full span gets all ones directly.
  const std::uint64_t low = span.count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << span.count) - 1;
  return low << span.start;
}

}  // namespace

std::optional<BitSpan> bit_at(std::int64_t index, unsigned width) { return bits_from(index, 1, width); }

std::optional<BitSpan> bits_from(std::int64_t start, std::int64_t count, unsigned width) {
  const auto size = static_cast<std::int64_t>(width);
  if (start < 0) start += size;
  if (start < 0 || start >= size) return std::nullopt;
  // With a width of 64, start -3 has become 61 here, and a count of 5 is cut to 3.
  const std::int64_t taken = std::clamp<std::int64_t>(count, 0, size - start);
  return BitSpan{static_cast<unsigned>(start), static_cast<unsigned>(taken)};
}

BitSpan bits_of_range(const Value& range, unsigned width) {
  const auto size = static_cast<std::int64_t>(width);
  const std::int64_t start = std::clamp<std::int64_t>(range.range_start(), 0, size);
  std::int64_t end = range.range_end();
  // The end is raised only while below the field's size, so the largest integer cannot overflow.
  if (range.is(Type::RangeInclusive) && end < size) ++end;
  end = std::clamp<std::int64_t>(end, start, size);
  return BitSpan{static_cast<unsigned>(start), static_cast<unsigned>(end - start)};
}

std::uint64_t read_bits(std::uint64_t field, BitSpan span) {
  if (span.count == 0) return 0;
  return (field & mask_of(span)) >> span.start;
}

std::uint64_t write_bits(std::uint64_t field, BitSpan span, std::uint64_t value) {
  // An empty span may start at 64, where building the mask would shift too far.
  if (span.count == 0) return field;
  const std::uint64_t mask = mask_of(span);
  return (field & ~mask) | ((value << span.start) & mask);
}

}  // namespace qm::script
