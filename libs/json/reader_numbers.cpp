/*
 * Checks the grammar of a JSON number by hand, then converts the bytes with `std::from_chars`.
 * `number` leads to `scan_number`, which tries unsigned, then signed, then floating, and the typed
 * readers narrow that result to the range they are given. Once an error is set, later failures
 * change nothing, so the readers need no check between the steps.
 */
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>
#include <variant>

#include "json/reader.h"

namespace qm::json {
namespace {

constexpr bool is_digit(int byte) { return byte >= '0' && byte <= '9'; }

/// Tells the two ways apart in which a well-formed number can miss the range of a double.
bool is_below_one(std::string_view number) {
  const std::size_t exponent_at = number.find_first_of("eE");
  const std::string_view mantissa = number.substr(0, exponent_at);
  const std::size_t point = mantissa.contains('.') ? mantissa.find('.') : mantissa.size();
  // The sign of this difference tells the size: `0.001` gives 1 - 4 = -3, `123` gives 3 - 0 = 3. A
  // minus sign shifts both positions alike.
  const double magnitude = static_cast<double>(point) - static_cast<double>(mantissa.find_first_of("123456789"));
  if (exponent_at == std::string_view::npos) return magnitude < 0;
  double exponent = 0;
  // The letter and the sign reset the sum to 0, so `e-400` gives 400. A `double` takes exponents
  // too long for an integer type.
  for (const char c : number.substr(exponent_at)) exponent = is_digit(c) ? exponent * 10 + (c - '0') : 0;
  return magnitude + (number[exponent_at + 1] == '-' ? -exponent : exponent) < 0;
}

template <class T>
bool parses_as(std::string_view digits, T& value) {
  // Only the error code is looked at, not where parsing stopped, so `digits` must already be a
  // complete number of the kind wanted.
  return std::from_chars(digits.data(), digits.data() + digits.size(), value).ec == std::errc{};
}

}  // namespace

inline void Reader::pass_digits() {
  if (next_ == end_) return fail(kEndInValue);
  if (!is_digit(*next_)) return fail_ahead("invalid number");
  const char* digit = next_;
  while (digit != end_ && is_digit(*digit)) ++digit;
  next_ = digit;
}

bool Reader::pass_number() {
  const auto take = [&](char c) {
    const bool found = next_ != end_ && *next_ == c;
    if (found) ++next_;
    return found;
  };
  take('-');
  if (!take('0')) {
    // A leading zero must stand alone: `0` and `0.5` pass, `012` fails.
    pass_digits();
  } else if (next_ != end_ && is_digit(*next_)) {
    fail_ahead("invalid number");
  }
  // A fraction or an exponent moves the cursor beyond this point, so `1.0` and `1e2` do not count
  // as integers.
  const char* const integer_end = next_;
  if (take('.')) pass_digits();
  if (take('e') || take('E')) {
    if (!take('-')) take('+');
    pass_digits();
  }
  return next_ == integer_end;
}

Number Reader::scan_number() {
  const char* const start = next_;
  const bool is_integer = pass_number();
  if (failed()) return 0.0;
  const std::string_view digits(start, next_);
  if (is_integer) {
    // A minus sign makes the unsigned parse fail, so negative numbers reach the signed one.
    // 18446744073709551616 fits neither and becomes floating.
    if (std::uint64_t positive = 0; parses_as(digits, positive)) return positive;
    // "-0" keeps its sign as a floating number.
    if (std::int64_t negative = 0; parses_as(digits, negative) && negative != 0) return negative;
  }
  return to_double(digits);
}

double Reader::to_double(std::string_view digits) {
  double value = 0;
  if (parses_as(digits, value)) return value;
  // `1e400` is an error, while `-1e-400` is too small to hold and becomes -0.0.
  if (!is_below_one(digits)) fail("number out of range");
  return digits.starts_with('-') ? -0.0 : 0.0;
}

Number Reader::number(std::string_view expected) {
  if (const int byte = next_byte(); is_digit(byte) || byte == '-') return scan_number();
  fail_type(expected);
  return 0.0;
}

double Reader::floating(std::string_view expected) {
  return std::visit([](auto value) { return static_cast<double>(value); }, number(expected));
}

std::uint64_t Reader::unsigned_integer(std::uint64_t max, std::string_view expected) {
  const Number found = number(expected);
  if (const auto* value = std::get_if<std::uint64_t>(&found); value && *value <= max) return *value;
  fail_number(std::holds_alternative<double>(found) ? "invalid type" : "invalid value", found, expected);
  return 0;
}

std::int64_t Reader::signed_integer(std::int64_t min, std::int64_t max, std::string_view expected) {
  const Number found = number(expected);
  if (const auto* value = std::get_if<std::int64_t>(&found); value && *value >= min) return *value;
  // `max` must not be negative, or the cast would turn it into a huge bound.
  if (const auto* value = std::get_if<std::uint64_t>(&found); value && *value <= static_cast<std::uint64_t>(max)) {
    return static_cast<std::int64_t>(*value);
  }
  fail_number(std::holds_alternative<double>(found) ? "invalid type" : "invalid value", found, expected);
  return 0;
}

std::uint64_t Reader::numeric_key() {
  // After an error the cursor is at the end, and the step over the opening quote would leave the
  // text.
  if (failed()) return 0;
  ++next_;
  // Tested here because `number` would skip white space, and `" 7"` must not pass as a key.
  if (next_ == end_ || !(is_digit(*next_) || *next_ == '-')) {
    fail(next_ == end_ ? kEndInString : "invalid value: expected key to be a number in quotes");
    return 0;
  }
  const std::uint64_t key = unsigned_integer(std::numeric_limits<std::uint64_t>::max(), "u64");
  if (next_ != end_ && *next_ == '"') {
    ++next_;
  } else {
    fail_ahead(next_ == end_ ? kEndInString : "expected `\"`");
  }
  return key;
}

}  // namespace qm::json
