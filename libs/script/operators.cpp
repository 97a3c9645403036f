/*
 * Evaluates the script's binary and compound operators, and turns values into text. binary_op
 * looks through both operands with flat(), sends two integers to int_op and other number pairs to
 * float_op, and handles the remaining types itself. An empty optional from a helper means that the
 * operator doesn't apply there; control then moves on to later cases and in the end to a "Function
 * not found" error. compound_op puts one rule for blobs in front of binary_op. Operands are never
 * changed: the result is a separate value.
 */
#include <cmath>
#include <limits>

#include "base/text.h"
#include "script/interpreter.h"

namespace qm::script {

namespace {

std::unexpected<Interrupt> overflow(std::string_view what, std::int64_t a, std::string_view op, std::int64_t b,
                                    Position at) {
  return raise(ErrorKind::Arithmetic, fmt::format("{}: {} {} {}", what, a, op, b), at);
}

// Integer arithmetic is checked, so a result that doesn't fit in 64 bits raises an error with both
// operands in it instead of wrapping round.
Flow int_op(Op op, std::int64_t a, std::int64_t b, Position at) {
  std::int64_t r = 0;
  switch (op) {
    case Op::Add:
      if (__builtin_add_overflow(a, b, &r)) return overflow("Addition overflow", a, "+", b, at);
      return Value(r);
    case Op::Subtract:
      if (__builtin_sub_overflow(a, b, &r)) return overflow("Subtraction overflow", a, "-", b, at);
      return Value(r);
    case Op::Multiply:
      if (__builtin_mul_overflow(a, b, &r)) return overflow("Multiplication overflow", a, "*", b, at);
      return Value(r);
    case Op::Divide:
      if (b == 0) return overflow("Division by zero", a, "/", b, at);
      // The quotient would be 2^63, one more than the largest value, and the division itself is
      // undefined in C++.
      if (a == std::numeric_limits<std::int64_t>::min() && b == -1) return overflow("Division overflow", a, "/", b, at);
      return Value(a / b);
    case Op::Modulo:
      if (b == 0) return overflow("Modulo division by zero", a, "%", b, at);
      // The remainder is 0 for any `a`, but the smallest integer % -1 is undefined in C++, so it
      // is never computed.
      if (b == -1) return Value(std::int64_t{0});
      return Value(a % b);
    case Op::Power: {
      if (b < 0) return overflow("Integer raised to a negative power", a, "**", b, at);
      // Raises by squaring: each set bit of the exponent multiplies in the matching power of `a`.
      // For 3 ** 5, bits 101, result becomes 3, base goes to 9 and then 81, and 3 * 81 gives 243.
      std::int64_t result = 1, base = a;
      std::int64_t exponent = b;
      while (exponent > 0) {
        if (exponent & 1) {
          if (__builtin_mul_overflow(result, base, &result)) return overflow("Power overflow", a, "**", b, at);
        }
        exponent >>= 1;
        // Squares only while bits are left, since the next square may overflow without being
        // needed: 2 ** 32 ends with base at 2^32, and one more square would fail a result that
        // fits. While bits are left, the square is part of the result, so its overflow is a real
        // one.
        if (exponent > 0 && __builtin_mul_overflow(base, base, &base)) {
          return overflow("Power overflow", a, "**", b, at);
        }
      }
      return Value(result);
    }
    case Op::ShiftLeft:
    case Op::ShiftRight: {
      // A negative shift goes the other way.
      const bool left = (op == Op::ShiftLeft) == (b >= 0);
      // The smallest integer is tested first because std::abs of it is undefined. Shifting a
      // 64-bit value by 64 or more is undefined too, so n is between 0 and 63 below.
      if (b == std::numeric_limits<std::int64_t>::min() || std::abs(b) >= 64) {
        return overflow(left ? "Left-shift overflow" : "Right-shift overflow", a, op_text(op), b, at);
      }
      const int n = static_cast<int>(std::abs(b));
      if (left) {
        // Shifts as unsigned, then shifts back to see whether bits or the sign were lost. 1 << 62
        // comes back as 1, but 1 << 63 comes back as -1 and raises; -1 << 63 fits.
        const std::int64_t shifted = static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << n);
        if ((shifted >> n) != a) return overflow("Left-shift overflow", a, "<<", b, at);
        return Value(shifted);
      }
      // Keeps the sign and rounds down, so -5 >> 1 is -3, while -5 / 2 is -2.
      return Value(a >> n);
    }
    case Op::BitAnd: return Value(a & b);
    case Op::BitOr: return Value(a | b);
    case Op::BitXor: return Value(a ^ b);
    case Op::Equal: return Value(a == b);
    case Op::NotEqual: return Value(a != b);
    case Op::Less: return Value(a < b);
    case Op::LessEqual: return Value(a <= b);
    case Op::Greater: return Value(a > b);
    case Op::GreaterEqual: return Value(a >= b);
    case Op::Range: return Value::range(a, b, false);
    case Op::RangeInclusive: return Value::range(a, b, true);
    default: return Value();
  }
}

// Float arithmetic raises no errors: 1.0 / 0.0 is infinity. Operators without a float form, such
// as ranges and bit operators, give an empty optional.
std::optional<Value> float_op(Op op, double a, double b) {
  switch (op) {
    case Op::Add: return Value(a + b);
    case Op::Subtract: return Value(a - b);
    case Op::Multiply: return Value(a * b);
    case Op::Divide: return Value(a / b);
    // The remainder takes the sign of the left side, as it does for integers: -7.5 % 2.0 is -1.5.
    case Op::Modulo: return Value(std::fmod(a, b));
    case Op::Power: return Value(std::pow(a, b));
    case Op::Equal: return Value(float_compare(a, b) == 0);
    case Op::NotEqual: return Value(float_compare(a, b) != 0);
    case Op::Less: return Value(float_compare(a, b) == -1);
    case Op::LessEqual: {
      // Names the two accepted results instead of testing for "not 1", so any other result of
      // float_compare makes the comparison false.
      const int c = float_compare(a, b);
      return Value(c == -1 || c == 0);
    }
    case Op::Greater: return Value(float_compare(a, b) == 1);
    case Op::GreaterEqual: {
      const int c = float_compare(a, b);
      return Value(c == 1 || c == 0);
    }
    default: return std::nullopt;
  }
}

// Handles the six comparisons for any type with C++ operators for them. The empty result for
// another operator lets binary_op go on looking.
template <class T>
std::optional<Value> ordered(Op op, const T& a, const T& b) {
  switch (op) {
    case Op::Equal: return Value(a == b);
    case Op::NotEqual: return Value(a != b);
    case Op::Less: return Value(a < b);
    case Op::LessEqual: return Value(a <= b);
    case Op::Greater: return Value(a > b);
    case Op::GreaterEqual: return Value(a >= b);
    default: return std::nullopt;
  }
}

bool is_comparison(Op op) {
  return op == Op::Equal || op == Op::NotEqual || op == Op::Less || op == Op::LessEqual || op == Op::Greater ||
         op == Op::GreaterEqual;
}

// `needle in haystack`, as `contains(haystack, needle)`.
std::optional<bool> contains(const Value& haystack, const Value& needle) {
  // An empty optional means that this haystack can't be asked about this type of needle, which
  // binary_op raises as an error; false means that it was looked for and not found.
  switch (haystack.type()) {
    case Type::Array:
      for (const Value& item : haystack.as_array()) {
        if (item == needle) return true;
      }
      return false;
    case Type::String:
      if (needle.is(Type::String)) return haystack.as_string().find(needle.as_string()) != std::string::npos;
      if (needle.is(Type::Char)) return haystack.as_string().find(char_text(needle.as_char())) != std::string::npos;
      return std::nullopt;
    case Type::Map:
      // A map is searched by key, not by value, and a character counts as a key of one character.
      if (needle.is(Type::String)) return haystack.as_map().contains(needle.as_string());
      if (needle.is(Type::Char)) return haystack.as_map().contains(char_text(needle.as_char()));
      return std::nullopt;
    case Type::Range:
      if (!needle.is(Type::Int)) return std::nullopt;
      // The end is left out here and included in the case below: 5 is not in 0..5 but is in 0..=5.
      // A range whose start is past its end holds nothing.
      return needle.as_int() >= haystack.range_start() && needle.as_int() < haystack.range_end();
    case Type::RangeInclusive:
      if (!needle.is(Type::Int)) return std::nullopt;
      return needle.as_int() >= haystack.range_start() && needle.as_int() <= haystack.range_end();
    case Type::Blob:
      if (!needle.is(Type::Int)) return std::nullopt;
      for (const std::uint8_t byte : haystack.as_blob()) {
        // The byte is widened for the comparison, not the needle cut down, so 256 or -1 is never
        // found.
        if (byte == needle.as_int()) return true;
      }
      return false;
    default: return std::nullopt;
  }
}

}  // namespace

// A string shown without `debug` comes back as it is, without quoting or a length test. Other
// forms are built under `limit` and raise an error when they would pass it.
Flow display_text(const Value& value, bool debug, std::uint64_t limit, Position at) {
  const Value& v = value.flat();
  if (!debug && v.is(Type::String)) return v;
  auto text = debug ? v.debug(limit) : v.display(limit);
  if (!text) return raise(ErrorKind::DataTooLarge, "Length of string", at);
  return Value(*std::move(text));
}

// Appends `tail` in place and returns false, with `bytes` unchanged, for a type that has no byte
// form. `bytes` must not be the blob inside `tail`, because a container can't insert a range of
// its own elements.
bool append_to_blob(Blob& bytes, const Value& tail) {
  const Value& v = tail.flat();
  switch (v.type()) {
    // Keeps the low 8 bits, so 300 adds 44 and -1 adds 255.
    case Type::Int: bytes.push_back(static_cast<std::uint8_t>(v.as_int())); return true;
    case Type::Blob: bytes.insert(bytes.end(), v.as_blob().begin(), v.as_blob().end()); return true;
    case Type::Char: {
      const std::string text = char_text(v.as_char());
      bytes.insert(bytes.end(), text.begin(), text.end());
      return true;
    }
    case Type::String: bytes.insert(bytes.end(), v.as_string().begin(), v.as_string().end()); return true;
    default: return false;
  }
}

// `+=` on a blob keeps it a blob: adding "ab" appends two bytes, where plain `+` would join them
// as text and give a string, and an integer, which plain `+` refuses, adds one byte. The append
// works on a copy; if it fails, binary_op decides.
Flow compound_op(Op op, const Value& current, const Value& operand, Position at, std::uint64_t text_limit) {
  if (op == Op::Add && current.flat().is(Type::Blob)) {
    Blob bytes = current.flat().as_blob();
    if (append_to_blob(bytes, operand)) return Value::blob(std::move(bytes));
  }
  return binary_op(op, current, operand, at, text_limit);
}

Flow binary_op(Op op, const Value& left, const Value& right, Position at, std::uint64_t text_limit) {
  const Value& a = left.flat();
  const Value& b = right.flat();
  const Type ta = a.type(), tb = b.type();
  // Two integers stop here whatever the operator is, so none of the rules below see them.
  if (ta == Type::Int && tb == Type::Int) return int_op(op, a.as_int(), b.as_int(), at);
  if ((ta == Type::Float || ta == Type::Int) && (tb == Type::Float || tb == Type::Int)) {
    // An integer beyond 2^53 may be rounded by this conversion.
    const double x = ta == Type::Int ? static_cast<double>(a.as_int()) : a.as_float();
    const double y = tb == Type::Int ? static_cast<double>(b.as_int()) : b.as_float();
    if (auto result = float_op(op, x, y)) return *std::move(result);
  }
  // `in` has its operands the other way round: the left side is the needle and the right side the
  // haystack. This comes before the split by type because both sides may have the same type, as
  // with one string in another.
  if (op == Op::In || op == Op::NotIn) {
    if (const auto found = contains(b, a)) return Value(op == Op::In ? *found : !*found);
    return raise(ErrorKind::FunctionNotFound,
                 fmt::format("Function not found: contains ({}, {})", b.type_name(), a.type_name()), at);
  }
  std::optional<Value> result;
  if (ta == tb) {
    switch (ta) {
      // There is only one unit value, so two equal numbers stand in for it: ==, <= and >= are
      // true, the other comparisons false.
      case Type::Unit: result = ordered(op, 0, 0); break;
      case Type::Bool:
        if (op == Op::BitAnd) return Value(a.as_bool() && b.as_bool());
        if (op == Op::BitOr) return Value(a.as_bool() || b.as_bool());
        if (op == Op::BitXor) return Value(a.as_bool() != b.as_bool());
        result = ordered(op, a.as_bool(), b.as_bool());
        break;
      case Type::Char:
        // Two characters join into a string, since one character can't hold both.
        if (op == Op::Add) return Value(char_text(a.as_char()) + char_text(b.as_char()));
        result = ordered(op, a.as_char(), b.as_char());
        break;
      case Type::String:
        if (op == Op::Add) {
          if (a.as_string().empty()) return b;
          if (b.as_string().empty()) return a;
          return Value(a.as_string() + b.as_string());
        }
        if (op == Op::Subtract) {
          std::string text = a.as_string();
          // Starts over from the beginning after each cut, so matches made by a cut go too: "aabb"
          // - "ab" becomes "ab" and then "". An empty right side ends the loop at once, as it
          // would be found forever.
          for (std::size_t found; !b.as_string().empty() && (found = text.find(b.as_string())) != std::string::npos;) {
            text.erase(found, b.as_string().size());
          }
          return Value(std::move(text));
        }
        result = ordered(op, a.as_string(), b.as_string());
        break;
      case Type::Array:
        if (op == Op::Add) {
          Array items = a.as_array();
          items.insert(items.end(), b.as_array().begin(), b.as_array().end());
          return Value(std::move(items));
        }
        if (op == Op::Equal) return Value(a == b);
        if (op == Op::NotEqual) return Value(!(a == b));
        break;
      case Type::Blob:
        if (op == Op::Add) {
          Blob bytes = a.as_blob();
          bytes.insert(bytes.end(), b.as_blob().begin(), b.as_blob().end());
          return Value::blob(std::move(bytes));
        }
        if (op == Op::Equal) return Value(a == b);
        if (op == Op::NotEqual) return Value(!(a == b));
        break;
      case Type::Map:
        if (op == Op::Add) {
          Map entries = a.as_map();
          // For a key in both maps, the right side's value wins.
          for (const auto& [key, item] : b.as_map()) entries.insert_or_assign(key, item);
          return Value(std::move(entries));
        }
        if (op == Op::Equal) return Value(a == b);
        if (op == Op::NotEqual) return Value(!(a == b));
        break;
      case Type::Timestamp:
        if (op == Op::Subtract) {
          // The difference is a float in seconds, negative when the left side is the earlier one.
          return Value(std::chrono::duration<double>(a.as_timestamp() - b.as_timestamp()).count());
        }
        result = ordered(op, a.as_timestamp(), b.as_timestamp());
        break;
      case Type::Range:
      case Type::RangeInclusive:
      case Type::FnPtr:
      case Type::StepRange:
        // These types only know equality, and two different kinds of range are never equal, as
        // they don't get to this case.
        if (op == Op::Equal) return Value(a == b);
        if (op == Op::NotEqual) return Value(!(a == b));
        break;
      default: break;
    }
    if (result) return *std::move(result);
  } else {
    // Text joins with anything; a character compares as a one-character string.
    // Text joins with anything, a BLOB as UTF-8 text and any other value in its display form, which may not make
    // the text longer than the limit.
    if (op == Op::Add && (ta == Type::String || tb == Type::String)) {
      const bool text_first = ta == Type::String;
      const Value& text = text_first ? a : b;
      const Value& other = text_first ? b : a;
      // A unit adds nothing to a text, so the text comes back unchanged.
      if (other.is(Type::Unit)) return text;
      std::string shown;
      if (other.is(Type::Blob)) {
        const Blob& bytes = other.as_blob();
        shown = lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      } else {
        auto displayed = other.display(text_limit);
        if (!displayed) return raise(ErrorKind::DataTooLarge, "Length of string", at);
        shown = *std::move(displayed);
      }
      return Value(text_first ? text.as_string() + shown : shown + text.as_string());
    }
    // Drops every character equal to the right side, rebuilding the text character by character:
    // "banana" - 'a' is "bnn".
    if (op == Op::Subtract && ta == Type::String && tb == Type::Char) {
      std::string out;
      std::string_view rest = a.as_string();
      while (!rest.empty()) {
        const char32_t c = take_char(rest);
        if (c != b.as_char()) append_char(out, c);
      }
      return Value(std::move(out));
    }
    if (op == Op::Add && ta == Type::Blob && tb == Type::Char) {
      Blob bytes = a.as_blob();
      append_to_blob(bytes, b);
      return Value::blob(std::move(bytes));
    }
    // The character is turned into text so that both sides have one type. The ordering is then
    // that of strings: 'b' > "abc" is true.
    if (ta == Type::Char && tb == Type::String) {
      if (auto r = ordered(op, char_text(a.as_char()), b.as_string())) return *std::move(r);
    }
    if (ta == Type::String && tb == Type::Char) {
      if (auto r = ordered(op, a.as_string(), char_text(b.as_char()))) return *std::move(r);
    }
    // Adds the right side as one new last item: [1] + 2 is [1, 2]. Two arrays are joined further
    // up, and an array with a string has already become text.
    if (op == Op::Add && ta == Type::Array) {
      Array items = a.as_array();
      items.push_back(b);
      return Value(std::move(items));
    }
    // The timestamp has to be on the left; a number plus a timestamp ends in the error at the
    // bottom.
    if (ta == Type::Timestamp && (tb == Type::Int || tb == Type::Float) && (op == Op::Add || op == Op::Subtract)) {
      const double seconds = tb == Type::Int ? static_cast<double>(b.as_int()) : b.as_float();
      if (!std::isfinite(seconds) || std::fabs(seconds) > 1e12) {
        return raise(ErrorKind::Arithmetic, "Timestamp overflow", at);
      }
      const auto delta = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
      return Value::timestamp(op == Op::Add ? a.as_timestamp() + delta : a.as_timestamp() - delta);
    }
    // Values of different kinds are unequal and unordered; numbers of different kinds are handled above.
    if (op == Op::Equal) return Value(false);
    // Reached only by types that no rule above could compare, so 1 != "1" is true, and the line
    // below makes every ordering between them false.
    if (op == Op::NotEqual) return Value(true);
    if (is_comparison(op)) return Value(false);
  }
  // Ends here when nothing above applied. The error names the operator and both types as if it
  // were a function that was not found.
  return raise(ErrorKind::FunctionNotFound,
               fmt::format("Function not found: {} ({}, {})", op_text(op), a.type_name(), b.type_name()), at);
}

}  // namespace qm::script
