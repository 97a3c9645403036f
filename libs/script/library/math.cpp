/*
 * Registers the number functions for scripts: elementary maths, rounding, tests, conversions
 * between numbers, characters and text, and bit fields of integers. Functions that just wrap a
 * double operation come from two tables walked in a loop, and the rest are registered one by one.
 * Inputs with no valid integer or character result become script errors, while the float functions
 * follow the usual NaN and infinity rules. Bit fields treat the integer as 64 unsigned bits and
 * pass a BitSpan to the shared helpers.
 */
#include <charconv>
#include <cmath>
#include <numbers>

#include "script/bit_fields.h"
#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

// Drops the fraction towards zero, so -2.7 gives -2. The test comes first because casting a double
// outside the integer's range is undefined.
Out int_from_float(double x) {
  // The bounds are 2^63 on both sides but not symmetric: 2^63 is one more than the largest integer
  // and is refused, while -2^63 is itself the smallest integer and passes.
  if (!std::isfinite(x) || x >= 9.2233720368547758e18 || x < -9.2233720368547758e18) {
    return std::unexpected(ScriptError{.kind = ErrorKind::Arithmetic,
                                       .message = fmt::format("Integer overflow: to_int({})", float_text(x))});
  }
  return Value(static_cast<std::int64_t>(x));
}

// Writes the two's complement bits, without a sign or prefix: -1 in base 16 is sixteen f's, and
// 255 is ff.
std::string in_base(std::int64_t value, int base) {
  // Has room for the longest case, the 64 digits of a negative number in base 2. to_chars writes
  // no terminating zero, so the string is built from its end pointer.
  char buffer[80];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), base).ptr;
  return std::string(buffer, end);
}

Out parse_int(std::string_view text, std::int64_t radix) {
  // from_chars requires a base from 2 to 36, so other values must be stopped before the call.
  if (radix < 2 || radix > 36) return native_error(fmt::format("Invalid radix: {}", radix));
  // Trimming works on this second view, so that the error message can quote the text as it was
  // given.
  std::string_view digits = text;
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  // from_chars reads a leading minus but not a plus.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  // Parsing stops at the first character that is no digit of the radix and still reports success,
  // so the end is compared too: "12x" stops at the x and is refused. "ff" in radix 16 gives 255,
  // but "0xff" fails, as a prefix is not understood. A number too large for 64 bits sets `fault`.
  const auto [end, fault] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, static_cast<int>(radix));
  if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) {
    return native_error(fmt::format("Error parsing integer number '{}': invalid digit found in string", text));
  }
  return Value(value);
}

// The first argument as unsigned bits, so that right shifts bring in zeros for negative numbers
// too.
std::uint64_t field_arg(Args a) { return static_cast<std::uint64_t>(int_arg(a, 0)); }

// Turns a missing span into a script error that quotes the index as the script gave it, negative
// or not.
Result<BitSpan, ScriptError> bit_arg(std::optional<BitSpan> span, std::int64_t given) {
  if (!span) return native_error(fmt::format("Bit-field index {} out of bounds", given));
  return *span;
}

// Stores the changed integer back into the first argument, so functions that use this must be
// registered with the trailing `true` for writing.
Out set_field(Args a, BitSpan span, std::uint64_t value) {
  *a[0] = Value(static_cast<std::int64_t>(write_bits(field_arg(a), span, value)));
  return Value();
}

// The bits of `span` as bools, the least significant first.
Value bit_list(std::uint64_t field, BitSpan span) {
  Array bits;
  // The count is known beforehand, so one allocation is enough.
  bits.reserve(span.count);
  // Needs start + count to be at most 64, since a shift by 64 or more is undefined. The number 5
  // with the span {0, 4} gives true, false, true, false.
  for (unsigned i = span.start; i < span.start + span.count; ++i) bits.emplace_back(((field >> i) & 1) != 0);
  return Value(std::move(bits));
}

}  // namespace

void register_math(Engine& e) {
  using F = double (*)(double);
  // The lambdas pick the double version of the overloaded standard functions and give them a
  // common pointer type, so they fit in one table.
  static constexpr std::pair<const char*, F> unary[] = {
      {"sqrt", [](double x) { return std::sqrt(x); }},
      {"exp", [](double x) { return std::exp(x); }},
      {"ln", [](double x) { return std::log(x); }},
      {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},
      {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},
      {"atan", [](double x) { return std::atan(x); }},
      {"sinh", [](double x) { return std::sinh(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }},
      {"asinh", [](double x) { return std::asinh(x); }},
      {"acosh", [](double x) { return std::acosh(x); }},
      {"atanh", [](double x) { return std::atanh(x); }},
      {"to_degrees", [](double x) { return x * 180.0 / std::numbers::pi; }},
      {"to_radians", [](double x) { return x * std::numbers::pi / 180.0; }},
  };
  // Arguments outside a function's domain raise no script error: sqrt(-1.0) gives NaN and ln(0.0)
  // gives negative infinity.
  for (const auto& [name, f] : unary) {
    e.register_fn(name, {P::Float}, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
  }
  // Rounding, also read as properties: x.floor
  static constexpr std::pair<const char*, F> rounding[] = {
      {"floor", [](double x) { return std::floor(x); }},        {"ceiling", [](double x) { return std::ceil(x); }},
      {"round", [](double x) { return std::round(x); }},        {"int", [](double x) { return std::trunc(x); }},
      {"fraction", [](double x) { return x - std::trunc(x); }},
  };
  // The results stay floats, even for `int`; to_int is what makes an integer. `round` takes halves
  // away from zero, so 2.5 gives 3.0 and -2.5 gives -3.0, and `fraction` keeps the sign: -2.75
  // gives -0.75.
  for (const auto& [name, f] : rounding) {
    e.register_fn(name, {P::Float}, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
    e.register_getter(name, P::Float, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
  }
  // With one argument the base is 10; the natural logarithm is `ln`.
  e.register_fn(
      "log", {P::Float}, NATIVE { return Value(std::log10(float_arg(a, 0))); });
  // The second argument is the base, so log(8.0, 2.0) is about 3. As a quotient of two rounded
  // logarithms, the result may be off in its last digits.
  e.register_fn(
      "log", {P::Float, P::Float}, NATIVE { return Value(std::log(float_arg(a, 0)) / std::log(float_arg(a, 1))); });
  // Takes y first and then x, and uses both signs to find the quadrant: atan(1.0, -1.0) is three
  // quarters of pi, where atan(-1.0) is minus one quarter.
  e.register_fn(
      "atan", {P::Float, P::Float}, NATIVE { return Value(std::atan2(float_arg(a, 0), float_arg(a, 1))); });
  e.register_fn(
      "hypot", {P::Float, P::Float}, NATIVE { return Value(std::hypot(float_arg(a, 0), float_arg(a, 1))); });
  e.register_fn(
      "PI", {}, NATIVE { return Value(std::numbers::pi); });
  e.register_fn(
      "E", {}, NATIVE { return Value(std::numbers::e); });

  // The smallest integer has no positive counterpart in 64 bits, so negating it would overflow; it
  // is reported as an error instead.
  e.register_fn(
      "abs", {P::Int}, NATIVE {
        const std::int64_t x = int_arg(a, 0);
        if (x == std::numeric_limits<std::int64_t>::min()) {
          return std::unexpected(
              ScriptError{.kind = ErrorKind::Arithmetic, .message = fmt::format("Negation overflow: -{}", x)});
        }
        return Value(x < 0 ? -x : x);
      });
  e.register_fn(
      "abs", {P::Float}, NATIVE { return Value(std::fabs(float_arg(a, 0))); });
  e.register_fn(
      "sign", {P::Int}, NATIVE {
        const std::int64_t x = int_arg(a, 0);
        return Value(std::int64_t{(x > 0) - (x < 0)});
      });
  // NaN must be caught first, as both comparisons below are false for it and would give 0.
  // Negative zero does give 0.
  e.register_fn(
      "sign", {P::Float}, NATIVE {
        const double x = float_arg(a, 0);
        if (std::isnan(x)) return native_error("Cannot take the sign of NaN");
        return Value(std::int64_t{(x > 0) - (x < 0)});
      });
  for (const char* name : {"is_zero"}) {
    e.register_fn(
        name, {P::Int}, NATIVE { return Value(int_arg(a, 0) == 0); });
    e.register_fn(
        name, {P::Float}, NATIVE { return Value(float_arg(a, 0) == 0); });
    e.register_getter(
        name, P::Int, NATIVE { return Value(int_arg(a, 0) == 0); });
    e.register_getter(
        name, P::Float, NATIVE { return Value(float_arg(a, 0) == 0); });
  }
  // Testing the lowest bit also works for negative numbers, where a remainder would be -1 instead
  // of 1.
  e.register_fn(
      "is_odd", {P::Int}, NATIVE { return Value((int_arg(a, 0) & 1) != 0); });
  e.register_fn(
      "is_even", {P::Int}, NATIVE { return Value((int_arg(a, 0) & 1) == 0); });
  e.register_getter(
      "is_odd", P::Int, NATIVE { return Value((int_arg(a, 0) & 1) != 0); });
  e.register_getter(
      "is_even", P::Int, NATIVE { return Value((int_arg(a, 0) & 1) == 0); });
  e.register_fn(
      "is_nan", {P::Float}, NATIVE { return Value(std::isnan(float_arg(a, 0))); });
  e.register_fn(
      "is_finite", {P::Float}, NATIVE { return Value(std::isfinite(float_arg(a, 0))); });
  e.register_fn(
      "is_infinite", {P::Float}, NATIVE { return Value(std::isinf(float_arg(a, 0))); });
  e.register_getter(
      "is_nan", P::Float, NATIVE { return Value(std::isnan(float_arg(a, 0))); });
  e.register_getter(
      "is_finite", P::Float, NATIVE { return Value(std::isfinite(float_arg(a, 0))); });
  e.register_getter(
      "is_infinite", P::Float, NATIVE { return Value(std::isinf(float_arg(a, 0))); });

  e.register_fn(
      "to_int", {P::Int}, NATIVE { return arg(a, 0); });
  e.register_fn(
      "to_int", {P::Float}, NATIVE { return int_from_float(float_arg(a, 0)); });
  // Gives the character's code, the reverse of to_char: 'A' gives 65.
  e.register_fn(
      "to_int", {P::Char}, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_char())); });
  e.register_fn(
      "to_float", {P::Int}, NATIVE { return Value(static_cast<double>(int_arg(a, 0))); });
  e.register_fn(
      "to_float", {P::Float}, NATIVE { return arg(a, 0); });
  // Accepts the Unicode scalar values: 0 to 0x10FFFF without the surrogates 0xD800 to 0xDFFF,
  // which stand for no character of their own.
  e.register_fn(
      "to_char", {P::Int}, NATIVE {
        const std::int64_t code = int_arg(a, 0);
        if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
          return native_error(fmt::format("Not a character code: {}", code));
        }
        return Value(static_cast<char32_t>(code));
      });
  e.register_fn(
      "to_hex", {P::Int}, NATIVE { return Value(in_base(int_arg(a, 0), 16)); });
  e.register_fn(
      "to_octal", {P::Int}, NATIVE { return Value(in_base(int_arg(a, 0), 8)); });
  e.register_fn(
      "to_binary", {P::Int}, NATIVE { return Value(in_base(int_arg(a, 0), 2)); });
  e.register_fn(
      "parse_int", {P::String}, NATIVE { return parse_int(string_arg(a, 0), 10); });
  e.register_fn(
      "parse_int", {P::String, P::Int}, NATIVE { return parse_int(string_arg(a, 0), int_arg(a, 1)); });
  // Follows parse_int in stripping a plus and insisting that the whole text is used, but trims
  // only spaces, not tabs. from_chars ignores the locale, so the decimal mark is a point. It also
  // reads "inf" and "nan", and a number beyond the range of a double, such as 1e400, is an error.
  e.register_fn(
      "parse_float", {P::String}, NATIVE {
        std::string_view text = string_arg(a, 0);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        double value = 0;
        const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || fault != std::errc() || end != text.data() + text.size()) {
          return native_error(
              fmt::format("Error parsing floating-point number '{}': invalid float literal", string_arg(a, 0)));
        }
        return Value(value);
      });

  // Bit fields of integers.
  e.register_fn(
      "get_bit", {P::Int, P::Int}, NATIVE {
        const BitSpan bit = QM_TRY(bit_arg(bit_at(int_arg(a, 1), 64), int_arg(a, 1)));
        return Value(read_bits(field_arg(a), bit) != 0);
      });
  // QM_TRY leaves before set_field is reached, so an index out of bounds does not alter the
  // integer.
  e.register_fn(
      "set_bit", {P::Int, P::Int, P::Bool},
      NATIVE {
        const BitSpan bit = QM_TRY(bit_arg(bit_at(int_arg(a, 1), 64), int_arg(a, 1)));
        return set_field(a, bit, arg(a, 2).as_bool() ? 1 : 0);
      },
      true);
  // The arguments after the integer are a start and a count, not a start and an end. A span that
  // bits_from refuses is an error, unlike in `bits`, which cuts it to fit.
  e.register_fn(
      "get_bits", {P::Int, P::Int, P::Int}, NATIVE {
        const BitSpan span = QM_TRY(bit_arg(bits_from(int_arg(a, 1), int_arg(a, 2), 64), int_arg(a, 1)));
        return Value(static_cast<std::int64_t>(read_bits(field_arg(a), span)));
      });
  // The new value comes last, after the start and count, and goes to set_field as raw bits, so a
  // negative value brings its two's complement form.
  e.register_fn(
      "set_bits", {P::Int, P::Int, P::Int, P::Int},
      NATIVE {
        const BitSpan span = QM_TRY(bit_arg(bits_from(int_arg(a, 1), int_arg(a, 2), 64), int_arg(a, 1)));
        return set_field(a, span, static_cast<std::uint64_t>(int_arg(a, 3)));
      },
      true);
  e.register_getter(
      "bits", P::Int, NATIVE {
        return bit_list(field_arg(a), {0, 64});
      });
  e.register_fn(
      "bits", {P::Int}, NATIVE {
        return bit_list(field_arg(a), {0, 64});
      });
  // Lists from the given bit to the top one. The integer is treated as a container of 64 items, so
  // starts of 60 and -4 both give the span {60, 4}, and a start of 64 gives an empty list.
  e.register_fn(
      "bits", {P::Int, P::Int}, NATIVE {
        const Span span = clamp_span(int_arg(a, 1), 64, 64);
        return bit_list(field_arg(a), {static_cast<unsigned>(span.start), static_cast<unsigned>(span.length)});
      });
  // A count that runs past the top is cut: start 60 with count 10 lists four bits.
  e.register_fn(
      "bits", {P::Int, P::Int, P::Int}, NATIVE {
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), 64);
        return bit_list(field_arg(a), {static_cast<unsigned>(span.start), static_cast<unsigned>(span.length)});
      });
  // The range forms take their span from bits_of_range directly, with no error path for bounds as
  // in the forms with a start and count.
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "get_bits", {P::Int, range},
        NATIVE { return Value(static_cast<std::int64_t>(read_bits(field_arg(a), bits_of_range(arg(a, 1), 64)))); });
    e.register_fn(
        "set_bits", {P::Int, range, P::Int},
        NATIVE { return set_field(a, bits_of_range(arg(a, 1), 64), static_cast<std::uint64_t>(int_arg(a, 2))); }, true);
    e.register_fn(
        "bits", {P::Int, range}, NATIVE { return bit_list(field_arg(a), bits_of_range(arg(a, 1), 64)); });
  }
}

}  // namespace qm::script::library
