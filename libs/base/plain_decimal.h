#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>

// The short way through the numbers that long lists mostly hold, such as "-31.3330765", for readers that walk a text
// number by number. Everything else takes the full conversion of `parse_double`.
namespace qm {

/// Ten to the powers up to 22, each an exact double.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                               1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

/// Reads [-]digits[.digits] from `at` and moves `at` to the first byte after it. Its digits, at most 2^53, over a power
/// of ten up to 10^22 are two exact doubles, so one division rounds as the full conversion would. None, with `at`
/// anywhere in the text, for a text without a digit there or with more digits than that. The caller looks at what
/// follows: an exponent, say, makes it another number.
inline std::optional<double> read_plain_decimal(const char*& at, const char* end) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  // Walked with a copy of `at`, which the compiler can keep in a register.
  const char* next = at;
  const bool negative = next != end && *next == '-';
  if (negative) ++next;
  std::uint64_t digits = 0;
  const auto read_digits = [&] {
    const char* const first = next;
    for (; next != end && static_cast<unsigned char>(*next - '0') < 10; ++next) digits = digits * 10 + (*next - '0');
    return next - first;
  };
  std::ptrdiff_t count = read_digits();
  std::ptrdiff_t fraction = 0;
  if (count > 0 && next != end && *next == '.') {
    ++next;
    fraction = read_digits();
    count = fraction == 0 ? 0 : count + fraction;
  }
  at = next;
  if (count == 0 || count > kMaxDigits || digits > (std::uint64_t{1} << 53) ||
      fraction >= std::ssize(kExactPowersOfTen)) {
    return std::nullopt;
  }
  const double magnitude = static_cast<double>(digits) / kExactPowersOfTen[fraction];
  return negative ? -magnitude : magnitude;
}

/// Reads the decimal digits of an unsigned number, at most nineteen of them, from `at` and moves `at` past them. None
/// for no digit or more.
inline std::optional<std::uint64_t> read_plain_unsigned(const char*& at, const char* end) {
  constexpr std::ptrdiff_t kMaxDigits = 19;
  const char* next = at;
  std::uint64_t value = 0;
  for (; next != end && static_cast<unsigned char>(*next - '0') < 10; ++next) value = value * 10 + (*next - '0');
  const std::ptrdiff_t count = next - at;
  at = next;
  if (count == 0 || count > kMaxDigits) return std::nullopt;
  return value;
}

}  // namespace qm
