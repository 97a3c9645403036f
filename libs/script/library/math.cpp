#include <charconv>
#include <cmath>
#include <numbers>

#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

Out int_from_float(double x) {
  if (!std::isfinite(x) || x >= 9.2233720368547758e18 || x < -9.2233720368547758e18) {
    return std::unexpected(ScriptError{.kind = ErrorKind::Arithmetic,
                                       .message = fmt::format("Integer overflow: to_int({})", float_text(x))});
  }
  return Value(static_cast<std::int64_t>(x));
}

std::string in_base(std::int64_t value, int base) {
  char buffer[80];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value), base).ptr;
  return std::string(buffer, end);
}

Out parse_int(std::string_view text, std::int64_t radix) {
  if (radix < 2 || radix > 36) return native_error(fmt::format("Invalid radix: {}", radix));
  std::string_view digits = text;
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
  while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, fault] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, static_cast<int>(radix));
  if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) {
    return native_error(fmt::format("Error parsing integer number '{}': invalid digit found in string", text));
  }
  return Value(value);
}

}  // namespace

void register_math(Engine& e) {
  using F = double (*)(double);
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
  for (const auto& [name, f] : unary) {
    e.register_fn(name, {P::Float}, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
  }
  // Rounding, also read as properties: x.floor
  static constexpr std::pair<const char*, F> rounding[] = {
      {"floor", [](double x) { return std::floor(x); }},        {"ceiling", [](double x) { return std::ceil(x); }},
      {"round", [](double x) { return std::round(x); }},        {"int", [](double x) { return std::trunc(x); }},
      {"fraction", [](double x) { return x - std::trunc(x); }},
  };
  for (const auto& [name, f] : rounding) {
    e.register_fn(name, {P::Float}, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
    e.register_getter(name, P::Float, [f](CallContext&, Args a) -> Out { return Value(f(float_arg(a, 0))); });
  }
  e.register_fn(
      "log", {P::Float}, NATIVE { return Value(std::log10(float_arg(a, 0))); });
  e.register_fn(
      "log", {P::Float, P::Float}, NATIVE { return Value(std::log(float_arg(a, 0)) / std::log(float_arg(a, 1))); });
  e.register_fn(
      "atan", {P::Float, P::Float}, NATIVE { return Value(std::atan2(float_arg(a, 0), float_arg(a, 1))); });
  e.register_fn(
      "hypot", {P::Float, P::Float}, NATIVE { return Value(std::hypot(float_arg(a, 0), float_arg(a, 1))); });
  e.register_fn(
      "PI", {}, NATIVE { return Value(std::numbers::pi); });
  e.register_fn(
      "E", {}, NATIVE { return Value(std::numbers::e); });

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
  e.register_fn(
      "to_int", {P::Char}, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_char())); });
  e.register_fn(
      "to_float", {P::Int}, NATIVE { return Value(static_cast<double>(int_arg(a, 0))); });
  e.register_fn(
      "to_float", {P::Float}, NATIVE { return arg(a, 0); });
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
        const std::int64_t bit = int_arg(a, 1) < 0 ? int_arg(a, 1) + 64 : int_arg(a, 1);
        if (bit < 0 || bit >= 64) return native_error(fmt::format("Bit-field index {} out of bounds", int_arg(a, 1)));
        return Value(((static_cast<std::uint64_t>(int_arg(a, 0)) >> bit) & 1) != 0);
      });
  e.register_fn(
      "set_bit", {P::Int, P::Int, P::Bool},
      NATIVE {
        const std::int64_t bit = int_arg(a, 1) < 0 ? int_arg(a, 1) + 64 : int_arg(a, 1);
        if (bit < 0 || bit >= 64) return native_error(fmt::format("Bit-field index {} out of bounds", int_arg(a, 1)));
        std::uint64_t bits = static_cast<std::uint64_t>(int_arg(a, 0));
        const std::uint64_t mask = std::uint64_t{1} << bit;
        bits = arg(a, 2).as_bool() ? bits | mask : bits & ~mask;
        *a[0] = Value(static_cast<std::int64_t>(bits));
        return Value();
      },
      true);
  e.register_fn(
      "get_bits", {P::Int, P::Int, P::Int}, NATIVE {
        const std::int64_t start = int_arg(a, 1), count = int_arg(a, 2);
        if (start < 0 || start >= 64) return native_error(fmt::format("Bit-field index {} out of bounds", start));
        if (count <= 0) return Value(std::int64_t{0});
        const std::int64_t n = std::min<std::int64_t>(count, 64 - start);
        const std::uint64_t bits = static_cast<std::uint64_t>(int_arg(a, 0)) >> start;
        return Value(static_cast<std::int64_t>(n == 64 ? bits : bits & ((std::uint64_t{1} << n) - 1)));
      });
  e.register_fn(
      "set_bits", {P::Int, P::Int, P::Int, P::Int},
      NATIVE {
        const std::int64_t start = int_arg(a, 1), count = int_arg(a, 2);
        if (start < 0 || start >= 64) return native_error(fmt::format("Bit-field index {} out of bounds", start));
        if (count <= 0) return Value();
        const std::int64_t n = std::min<std::int64_t>(count, 64 - start);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << n) - 1)) << start;
        std::uint64_t bits = static_cast<std::uint64_t>(int_arg(a, 0));
        bits = (bits & ~mask) | ((static_cast<std::uint64_t>(int_arg(a, 3)) << start) & mask);
        *a[0] = Value(static_cast<std::int64_t>(bits));
        return Value();
      },
      true);
  e.register_getter(
      "bits", P::Int, NATIVE {
        Array bits;
        const auto value = static_cast<std::uint64_t>(int_arg(a, 0));
        for (int i = 0; i < 64; ++i) bits.emplace_back(((value >> i) & 1) != 0);
        return Value(std::move(bits));
      });
  e.register_fn(
      "bits", {P::Int}, NATIVE {
        Array bits;
        const auto value = static_cast<std::uint64_t>(int_arg(a, 0));
        for (int i = 0; i < 64; ++i) bits.emplace_back(((value >> i) & 1) != 0);
        return Value(std::move(bits));
      });
}

}  // namespace qm::script::library
