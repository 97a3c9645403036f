#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

// The short way through the numbers that long lists mostly hold, such as "-31.3330765", for readers that walk a text
// number by number. Everything else takes the full conversion of `parse_double`.
namespace qm {

/// Reads [-]digits[.digits] from `at` and moves `at` to the first byte after it. Its digits, at most 2^53, over a power
/// of ten up to 10^22 are two exact doubles, so one division rounds as the full conversion would. None, with `at`
/// anywhere in the text, for a text without a digit there or with more digits than that. The caller looks at what
/// follows: an exponent, say, makes it another number.
inline std::optional<double> read_plain_decimal(const char*& at, const char* end) {
  constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr std::ptrdiff_t kMaxDigits = 19;
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  std::uint64_t digits = 0;
  const char* const whole = at;
  for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) digits = digits * 10 + (*at - '0');
  std::ptrdiff_t count = at - whole;
  if (count == 0) return std::nullopt;
  std::ptrdiff_t fraction = 0;
  if (at != end && *at == '.') {
    const char* const first = ++at;
    for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) digits = digits * 10 + (*at - '0');
    fraction = at - first;
    if (fraction == 0) return std::nullopt;
    count += fraction;
  }
  if (count > kMaxDigits || digits > (std::uint64_t{1} << 53) || fraction >= std::ssize(kPowersOfTen)) {
    return std::nullopt;
  }
  const double magnitude = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -magnitude : magnitude;
}

/// Reads the decimal digits of an unsigned number, at most nineteen of them, from `at` and moves `at` past them. None
/// for no digit or more.
inline std::optional<std::uint64_t> read_plain_unsigned(const char*& at, const char* end) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  const char* const first = at;
  std::uint64_t value = 0;
  for (; at != end && static_cast<unsigned char>(*at - '0') < 10; ++at) value = value * 10 + (*at - '0');
  if (at == first || at - first > kMaxDigits) return std::nullopt;
  return value;
}

}  // namespace qm
