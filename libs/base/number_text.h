#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers to and from text. Nothing here looks at the locale.
namespace qm {

/// The shortest digits that read back as `value`, never with an exponent: "1", "0.25", "0.0000001", "-0", "NaN", "inf".
/// This is how a number stands in a message.
std::string number_text(double value);
std::string number_text(float value);
/// The same appended to `out`, for texts of many numbers.
void append_number_text(std::string& out, double value);

/// The shortest digits that read back as `value`, always with a point or an exponent: "1.0", "0.00001", "1e-7",
/// "1e16". This is how a number stands in JSON.
std::string float_text(double value);
void append_float_text(std::string& out, double value);
void append_float_text(std::string& out, float value);

/// `value` rounded to exactly `decimals` places.
std::string fixed_text(double value, int decimals);

/// Reads the whole of `text` as a decimal number with an optional sign and exponent, or as "inf", "infinity" or "nan"
/// in any case. A number too large is infinite and one too small is zero. White space is not skipped.
std::optional<double> parse_double(std::string_view text);

/// Read the whole of `text` as decimal digits after an optional sign; none when the number does not fit.
std::optional<std::uint64_t> parse_u64(std::string_view text);
std::optional<std::int64_t> parse_i64(std::string_view text);

}  // namespace qm
