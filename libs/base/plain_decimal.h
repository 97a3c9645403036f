#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

// The short way through the numbers that long lists mostly hold, such as "-31.3330765", for readers that walk a text
// number by number. Everything else takes the full conversion of `parse_double`.
namespace qm {

/// Ten to the powers up to 22, each an exact double.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// Five to the powers up to 22, each below 2^52.
inline constexpr std::uint64_t kPowersOfFive[] = {1,
                                                  5,
                                                  25,
                                                  125,
                                                  625,
                                                  3125,
                                                  15625,
                                                  78125,
                                                  390625,
                                                  1953125,
                                                  9765625,
                                                  48828125,
                                                  244140625,
                                                  1220703125,
                                                  6103515625,
                                                  30517578125,
                                                  152587890625,
                                                  762939453125,
                                                  3814697265625,
                                                  19073486328125,
                                                  95367431640625,
                                                  476837158203125,
                                                  2384185791015625};

/// `digits`, above 2^53, over ten to the `fraction` (at most 22), rounded once to the nearest double, halves to even.
/// Ten to a power is five to it times two to it, and five to it divides the digits exactly as integers: shifted so
/// that the quotient has 63 or 64 bits, whose top 53 round by the bits below them and the remainder.
inline double long_decimal_quotient(std::uint64_t digits, std::ptrdiff_t fraction) {
  const std::uint64_t five = kPowersOfFive[fraction];
  const int shift = 63 - std::bit_width(digits) + std::bit_width(five);
  const unsigned __int128 numerator = static_cast<unsigned __int128>(digits) << shift;
  const auto quotient = static_cast<std::uint64_t>(numerator / five);
  const bool inexact = numerator % five != 0;
  const int dropped = std::bit_width(quotient) - 53;
  std::uint64_t mantissa = quotient >> dropped;
  const std::uint64_t rest = quotient & ((std::uint64_t{1} << dropped) - 1);
  const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
  if (rest > half || (rest == half && (inexact || (mantissa & 1) != 0))) ++mantissa;
  // Times an exact power of two, which does not round.
  const auto exponent = static_cast<std::uint64_t>(1023 + dropped - shift - fraction);
  return static_cast<double>(mantissa) * std::bit_cast<double>(exponent << 52);
}

/// How many of the eight bytes of `chunk`, from the lowest up, are decimal digits before the first that is not one.
/// A byte's test carries only into the bytes above it, and only from a byte that is no digit, so the bytes up to the
/// first such byte are told right.
inline int leading_digits(std::uint64_t chunk) {
  constexpr std::uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
  const std::uint64_t other =
      ((chunk & kHighHalves) | (((chunk + 0x0606060606060606) & kHighHalves) >> 4)) ^ 0x3333333333333333;
  return std::countr_zero(other) / 8;
}

/// The number that eight digit values (0 to 9, each in a byte) spell, the first of them in the lowest byte: pairs, then
/// fours, then all eight, each step one multiplication.
inline std::uint64_t eight_digit_values(std::uint64_t chunk) {
  chunk = chunk * 10 + (chunk >> 8);
  return (((chunk & 0x000000FF000000FF) * (100 + (std::uint64_t{1000000} << 32))) +
          (((chunk >> 16) & 0x000000FF000000FF) * (1 + (std::uint64_t{10000} << 32)))) >>
         32;
}

/// The `count` digits, 2 to 8, at the start of `chunk`, as a number: the digits moved to the top, with zeros in front
/// of them, so that what lies past the run, borrows included, falls out.
inline std::uint64_t leading_digit_values(std::uint64_t chunk, int count) {
  return eight_digit_values((chunk - 0x3030303030303030) << (64 - 8 * count));
}

/// Ten to the powers up to 8, as integers.
inline constexpr std::uint64_t kIntegerPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

/// Reads the run of decimal digits at `next` into `value` (as `value * 10^n + digits`, wrapping past 2^64) and moves
/// `next` past it; returns the run's length. Eight bytes at a time: the run's digits in them are counted first, then
/// taken in one step, a lone digit by itself.
[[gnu::always_inline]] inline std::ptrdiff_t read_digit_run(const char*& next, const char* end, std::uint64_t& value) {
  const char* const first = next;
  if constexpr (std::endian::native == std::endian::little) {
    while (end - next >= 8) {
      std::uint64_t chunk;
      std::memcpy(&chunk, next, 8);
      const int count = leading_digits(chunk);
      if (count == 0) return next - first;
      if (count == 1) {
        // Such as the zeros that fill lists of normals, or the "0" of "0.25".
        value = value * 10 + (chunk & 0x0F);
        ++next;
        return next - first;
      }
      value = value * kIntegerPowersOfTen[count] + leading_digit_values(chunk, count);
      next += count;
      if (count < 8) return next - first;
    }
  }
  for (; next != end && static_cast<unsigned char>(*next - '0') < 10; ++next) value = value * 10 + (*next - '0');
  return next - first;
}

/// Reads [-]digits[.digits] from `at` and moves `at` to the first byte after it. Its digits, at most 2^53, over a power
/// of ten up to 10^22 are two exact doubles, so one division rounds as the full conversion would; up to nineteen
/// digits beyond 2^53 are divided as integers. None, with `at` anywhere in the text, for a text without a digit there
/// or with more digits than that. The caller looks at what follows: an exponent, say, makes it another number.
[[gnu::always_inline]] inline std::optional<double> read_plain_decimal(const char*& at, const char* end) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  // Walked with a copy of `at`, which the compiler can keep in a register.
  const char* next = at;
  const bool negative = next != end && *next == '-';
  if (negative) ++next;
  std::uint64_t digits = 0;
  std::ptrdiff_t count = 0;
  std::ptrdiff_t fraction = 0;
  // Most numbers of a long text have fewer than eight digits before the point and after it: each part is then one
  // chunk, counted and taken at once, the byte after it read from the chunk.
  std::uint64_t chunk = 0;
  int whole = 8;
  if (std::endian::native == std::endian::little && end - next >= 16) {
    std::memcpy(&chunk, next, 8);
    whole = leading_digits(chunk);
  }
  if (whole < 8) {
    if (whole == 0) {
      at = next;
      return std::nullopt;
    }
    digits = whole == 1 ? (chunk & 0x0F) : leading_digit_values(chunk, whole);
    next += whole;
    count = whole;
    if (((chunk >> (8 * whole)) & 0xFF) == '.') {
      ++next;
      std::memcpy(&chunk, next, 8);
      const int part = leading_digits(chunk);
      if (part == 1) {
        digits = digits * 10 + (chunk & 0x0F);
      } else if (part > 1) {
        digits = digits * kIntegerPowersOfTen[part] + leading_digit_values(chunk, part);
      }
      next += part;
      fraction = part;
      // A longer fraction goes on as a run.
      if (part == 8) fraction += read_digit_run(next, end, digits);
      count = fraction == 0 ? 0 : count + fraction;
    }
  } else {
    count = read_digit_run(next, end, digits);
    if (count > 0 && next != end && *next == '.') {
      ++next;
      fraction = read_digit_run(next, end, digits);
      count = fraction == 0 ? 0 : count + fraction;
    }
  }
  at = next;
  if (count == 0 || count > kMaxDigits || fraction >= std::ssize(kExactPowersOfTen)) return std::nullopt;
  const double magnitude = digits > (std::uint64_t{1} << 53)
                               ? long_decimal_quotient(digits, fraction)
                               : static_cast<double>(digits) / kExactPowersOfTen[fraction];
  return negative ? -magnitude : magnitude;
}

/// Reads the decimal digits of an unsigned number, at most nineteen of them, from `at` and moves `at` past them. None
/// for no digit or more.
[[gnu::always_inline]] inline std::optional<std::uint64_t> read_plain_unsigned(const char*& at, const char* end) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  const char* next = at;
  std::uint64_t value = 0;
  const std::ptrdiff_t count = read_digit_run(next, end, value);
  at = next;
  if (count == 0 || count > kMaxDigits) return std::nullopt;
  return value;
}

}  // namespace qm
