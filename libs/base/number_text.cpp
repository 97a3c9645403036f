/*
 * Turns numbers into text and back. On the way out, non-finite values are spelled first and the
 * sign is taken from the sign bit; Decimal then holds the shortest digits of the magnitude and
 * lays them out with or without an exponent. On the way in, one leading plus is dropped and the
 * whole text must be consumed. Doubles go through read_plain_decimal first, then std::from_chars,
 * and through strtod_l only when out of range.
 */
#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <locale.h>

#include "base/plain_decimal.h"

namespace qm {
namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// Writes the eight digits of `n` below 10^8, leading zeros included: `n` / 10^6 as a fraction of 2^48, whose
/// integer part after each multiplication by 100 is the next pair.
void write_eight_digits(char* at, std::uint32_t n) {
  constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 48) - 1;
  // For 12345678 the integer parts are 12, 34, 56 and 78. Rounded down, the factor would turn
  // 1000000 into 00999999; rounded up, its error stays too small to reach the eighth digit.
  std::uint64_t fraction = std::uint64_t{n} * 281'474'977;  // 2^48 / 10^6, rounded up
  for (int pair = 0; pair < 4; ++pair) {
    std::memcpy(at + 2 * pair, digit_pairs + 2 * (fraction >> 48), 2);
    fraction = (fraction & fraction_mask) * 100;
  }
}

/// The shortest digits of a finite magnitude, which is d.ddd times ten to the `exponent`.
class Decimal {
 public:
  template <class Float>
  explicit Decimal(Float magnitude) {
    // The digits are written backwards from the end of text_, so their count need not be known
    // beforehand.
    char* const end = std::end(text_);
    char* first = end;
    int exponent = 0;
    if (magnitude == 0) {
      *--first = '0';
    } else {
      // fmt's shortest round-trip digits (the ones its "{}" prints), as a significand without trailing zeros and
      // its power of ten: the digits std::to_chars gives, with no text to take apart.
      const auto shortest = fmt::detail::dragonbox::to_decimal(magnitude);
      std::uint64_t significand = shortest.significand;  // at most seventeen digits
      // The low eight digits keep their leading zeros because more digits stand before them. At
      // most nine remain, which fit 32 bits.
      if (significand >= 100'000'000) {
        first -= 8;
        write_eight_digits(first, static_cast<std::uint32_t>(significand % 100'000'000));
        significand /= 100'000'000;
      }
      auto rest = static_cast<std::uint32_t>(significand);
      while (rest >= 100) {
        first -= 2;
        std::memcpy(first, digit_pairs + 2 * (rest % 100), 2);
        rest /= 100;
      }
      if (rest >= 10) {
        first -= 2;
        std::memcpy(first, digit_pairs + 2 * rest, 2);
      } else {
        *--first = static_cast<char>('0' + rest);
      }
      // Moves the power of ten from the last digit to the first: 0.25 arrives as 25 and -2, two
      // digits, and gets -2 + 2 - 1 = -1, for 2.5e-1.
      exponent = shortest.exponent + static_cast<int>(end - first) - 1;
    }
    digits_ = {first, end};
    exponent_ = exponent;
  }
  // digits_ points into this object's own text_, so a copy would view the original's buffer.
  Decimal(const Decimal&) = delete;

  int exponent() const { return exponent_; }
  // Relies on the digits having no trailing zeros: 1500 is "15" with exponent 3, and 4 >= 2; 12.5
  // is "125" with exponent 1, and 2 < 3.
  bool is_whole() const { return exponent_ + 1 >= std::ssize(digits_); }

  // Three layouts: 0.0025 (exponent -3) takes two zeros after "0.", 1500 takes two zeros after
  // "15", and 12.5 takes its point after exponent + 1 = 2 digits. What `out` already holds stays
  // in front.
  void append_positional(std::string& out) const {
    const auto count = std::ssize(digits_);
    const std::size_t start = out.size();
    if (exponent_ < 0) {
      const auto zeros = -exponent_ - 1;
      out.resize(start + 2 + zeros + count);
      char* at = out.data() + start;
      at[0] = '0';
      at[1] = '.';
      std::memset(at + 2, '0', zeros);
      std::memcpy(at + 2 + zeros, digits_.data(), count);
    } else if (is_whole()) {
      const auto zeros = exponent_ + 1 - count;
      out.resize(start + count + zeros);
      char* at = out.data() + start;
      std::memcpy(at, digits_.data(), count);
      std::memset(at + count, '0', zeros);
    } else {
      const auto whole = exponent_ + 1;
      out.resize(start + count + 1);
      char* at = out.data() + start;
      std::memcpy(at, digits_.data(), whole);
      at[whole] = '.';
      std::memcpy(at + whole + 1, digits_.data() + whole, count - whole);
    }
  }

  void append_scientific(std::string& out) const {
    out += digits_[0];
    if (digits_.size() > 1) out.append(1, '.').append(digits_.substr(1));
    out.append(1, 'e').append(std::to_string(exponent_));
  }

 private:
  char text_[17];
  std::string_view digits_;
  int exponent_ = 0;
};

std::string_view non_finite_text(double value) { return std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf"; }

template <class Float>
std::string positional_text(Float value) {
  if (!std::isfinite(value)) return std::string(non_finite_text(value));
  // The sign bit also catches -0, which a comparison with zero would miss.
  std::string out = std::signbit(value) ? "-" : "";
  Decimal(std::abs(value)).append_positional(out);
  return out;
}

/// Writes `value` without an exponent while that would lie within `lowest`..`highest`.
template <class Float>
void append_marked(std::string& out, Float value, int lowest, int highest) {
  if (!std::isfinite(value)) {
    out += non_finite_text(value);
    return;
  }
  if (std::signbit(value)) out += '-';
  const Decimal decimal(std::abs(value));
  // For a double the bounds are -5 and 15: 1e15 becomes "1000000000000000.0" and 1e16 becomes
  // "1e16". The exponent marks the text as a float, so only whole positional text needs ".0".
  if (decimal.exponent() < lowest || decimal.exponent() > highest) return decimal.append_scientific(out);
  decimal.append_positional(out);
  if (decimal.is_whole()) out += ".0";
}

// std::from_chars takes no plus sign. "+-5" keeps its plus so that it is refused instead of being
// read as -5.
std::string_view without_plus(std::string_view text) {
  return text.starts_with('+') && !text.starts_with("+-") ? text.substr(1) : text;
}

template <class Int>
std::optional<Int> parse_integer(std::string_view text) {
  text = without_plus(text);
  Int value{};
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  // Digits followed by anything else, as in "12a", are refused, as is a minus sign for an unsigned
  // type.
  if (error != std::errc() || end != text.end()) return std::nullopt;
  return value;
}

}  // namespace

std::string number_text(double value) { return positional_text(value); }
std::string number_text(float value) { return positional_text(value); }

void append_number_text(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += non_finite_text(value);
    return;
  }
  if (std::signbit(value)) out += '-';
  Decimal(std::abs(value)).append_positional(out);
}

void append_float_text(std::string& out, double value) { append_marked(out, value, -5, 15); }
void append_float_text(std::string& out, float value) { append_marked(out, value, -6, 12); }

std::string float_text(double value) {
  std::string out;
  append_float_text(out, value);
  return out;
}

std::string fixed_text(double value, int decimals) {
  return std::isfinite(value) ? fmt::format("{:.{}f}", value, decimals) : std::string(non_finite_text(value));
}

std::optional<double> parse_double(std::string_view text) {
  text = without_plus(text);
  const char* at = text.data();
  const char* const end = at + text.size();
  // A partial match does not count: from_chars below starts again from the beginning of the text.
  if (const std::optional<double> plain = read_plain_decimal(at, end); plain && at == end) return plain;
  if (text.ends_with(')')) return std::nullopt;  // from_chars would take "nan(payload)"
  double value = 0;
  const auto [stop, error] = std::from_chars(text.begin(), text.end(), value);
  // A number out of range still has its end reported, so "1e999x" is refused here, before the
  // range is looked at.
  if (error == std::errc::invalid_argument || stop != text.end()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // from_chars does not say which way the range was left.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    // Gives infinity for "1e999" and zero for "1e-999", keeping the sign. The fixed "C" locale
    // keeps the point as decimal separator, and the copy supplies the terminating null.
    return strtod_l(std::string(text).c_str(), nullptr, c_locale);
  }
  return value;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_integer<std::uint64_t>(text); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text); }

}  // namespace qm
