#pragma once

#include <cstdint>
#include <optional>

#include "script/value.h"

/// Integers read and written as fields of bits, by the indexing syntax and by the library alike. A field is 64 bits
/// wide for an integer and 32 for a value's tag.
namespace qm::script {

/// The bits `start` to `start + count` of a field.
struct BitSpan {
  unsigned start = 0, count = 0;
};

/// One bit, counted from the most significant when `index` is negative; none outside the field.
std::optional<BitSpan> bit_at(std::int64_t index, unsigned width);
/// `count` bits from `start` (from the most significant when negative), cut at the field's end; none when `start` is
/// outside the field.
std::optional<BitSpan> bits_from(std::int64_t start, std::int64_t count, unsigned width);
/// The bits of a range, which counts from the least significant bit: what lies outside the field is ignored.
BitSpan bits_of_range(const Value& range, unsigned width);

/// The bits of `span`, shifted down to the least significant.
std::uint64_t read_bits(std::uint64_t field, BitSpan span);
/// `field` with the bits of `span` taken from the low bits of `value`.
std::uint64_t write_bits(std::uint64_t field, BitSpan span, std::uint64_t value);

}  // namespace qm::script
