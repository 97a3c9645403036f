#include "base/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <locale.h>

namespace qm {
namespace {

/// The shortest digits of a finite magnitude, which is d.ddd times ten to the `exponent`.
class Decimal {
 public:
  template <class Float>
  explicit Decimal(Float magnitude) {
    const char* end = std::to_chars(text_, std::end(text_), magnitude, std::chars_format::scientific).ptr;
    const char* mark = end - (end[-4] == 'e' ? 4 : 5);
    std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent_);
    const bool has_point = text_[1] == '.';
    if (has_point) text_[1] = text_[0];
    digits_ = {text_ + has_point, mark};
  }
  Decimal(const Decimal&) = delete;

  int exponent() const { return exponent_; }
  bool is_whole() const { return exponent_ + 1 >= std::ssize(digits_); }

  void append_positional(std::string& out) const {
    if (exponent_ < 0) {
      out.append("0.").append(-exponent_ - 1, '0').append(digits_);
    } else if (is_whole()) {
      out.append(digits_).append(exponent_ + 1 - digits_.size(), '0');
    } else {
      out.append(digits_.substr(0, exponent_ + 1)).append(1, '.').append(digits_.substr(exponent_ + 1));
    }
  }

  void append_scientific(std::string& out) const {
    out += digits_[0];
    if (digits_.size() > 1) out.append(1, '.').append(digits_.substr(1));
    out.append(1, 'e').append(std::to_string(exponent_));
  }

 private:
  char text_[32];
  std::string_view digits_;
  int exponent_ = 0;
};

std::string_view non_finite_text(double value) { return std::isnan(value) ? "NaN" : value < 0 ? "-inf" : "inf"; }

template <class Float>
std::string positional_text(Float value) {
  if (!std::isfinite(value)) return std::string(non_finite_text(value));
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
  if (decimal.exponent() < lowest || decimal.exponent() > highest) return decimal.append_scientific(out);
  decimal.append_positional(out);
  if (decimal.is_whole()) out += ".0";
}

std::string_view without_plus(std::string_view text) {
  return text.starts_with('+') && !text.starts_with("+-") ? text.substr(1) : text;
}

template <class Int>
std::optional<Int> parse_integer(std::string_view text) {
  text = without_plus(text);
  Int value{};
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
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
  if (text.ends_with(')')) return std::nullopt;  // from_chars would take "nan(payload)"
  double value = 0;
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
  if (error == std::errc::invalid_argument || end != text.end()) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    // from_chars does not say which way the range was left.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(std::string(text).c_str(), nullptr, c_locale);
  }
  return value;
}

std::optional<std::uint64_t> parse_u64(std::string_view text) { return parse_integer<std::uint64_t>(text); }
std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text); }

}  // namespace qm
