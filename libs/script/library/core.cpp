/*
 * Supplies the argument helpers that the other library files build on, and registers the functions
 * that belong to no single container: tags, ranges, function pointers, timestamps and sleeping.
 * clamp_span is the base of the position handling, and range_span reduces a range value to a call
 * of it. The registered lambdas are thin, with the checks for stepped ranges and for sleeping kept
 * in make_steps and sleep_for.
 */
#include <chrono>
#include <cmath>
#include <thread>

#include "script/library/arguments.h"

namespace qm::script::library {

// Fits a start and length to a container of `size` items. The result satisfies start + length <=
// size for whatever input, which callers rely on to index freely. With size 5, (-2, 10) gives {3,
// 2} and (7, 1) gives {5, 0}.
Span clamp_span(std::int64_t start, std::int64_t length, std::size_t size) {
  const auto count = static_cast<std::int64_t>(size);
  // A negative start counts from the end, and one before the first item becomes 0: with five
  // items, -2 is 3 and -9 is 0.
  if (start < 0) start = std::max<std::int64_t>(0, count + std::max<std::int64_t>(start, -count));
  if (start >= count || length <= 0)
    return {std::min(static_cast<std::size_t>(std::max<std::int64_t>(start, 0)), size), 0};
  // Comparing with the room left avoids computing start + length for a huge length, where the sum
  // would overflow.
  const std::int64_t end = length > count - start ? count : start + length;
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)};
}

Span range_span(const Value& range, std::size_t size) {
  // Unlike a start position, a range never counts from the end: below zero it begins at the first item.
  const std::int64_t start = std::max<std::int64_t>(range.range_start(), 0);
  std::int64_t end = range.range_end();
  // Turns an inclusive end into an exclusive one, except at the largest integer, where adding one
  // would overflow. For five items, 1..=3 becomes the end 4 and so the span {1, 3}.
  if (range.is(Type::RangeInclusive) && end < std::numeric_limits<std::int64_t>::max()) ++end;
  // The subtraction is made only when the end is above the start, so a reversed range is empty and
  // a very low end cannot overflow.
  return clamp_span(start, end <= start ? 0 : end - start, size);
}

// Lets scripts pass a function by its name as well as by pointer. Whether a function of that name
// exists is not checked here.
Result<Value, ScriptError> function_arg(const Value& value) {
  if (value.is(Type::FnPtr)) return value;
  if (value.is(Type::String)) return Value::function(FnData{.name = value.as_string()});
  return native_error(fmt::format("A function is expected, not a {}", value.type_name()));
}

// Chooses the call by how many parameters the function declares: two get the item and its index,
// none get the item as the call's `self`, and any other count, or an unknown one, gets the item
// alone.
Out call_with_index(CallContext& context, const Value& function, const Value& item, std::int64_t index) {
  const std::optional<std::size_t> parameters = context.parameters(function);
  if (parameters == std::size_t{2}) return context.call(function, {item, Value(index)});
  if (parameters == std::size_t{0}) {
    // The call takes a pointer it may write through, so it is given this local and not the const
    // `item`.
    Value self = item;
    return context.call(function, {}, &self);
  }
  return context.call(function, {item});
}

namespace {

Out make_steps(double from, double to, double step, bool integers) {
  // A zero step would never reach the end. Infinity and NaN are refused with the same message.
  if (step == 0 || !std::isfinite(step)) return native_error("The step of a range cannot be zero");
  return Value::step_range(from, to, step, integers);
}

Out sleep_for(CallContext& context, double seconds) {
  // Written as a negation so that NaN, which fails any comparison, returns at once along with zero
  // and negative times.
  if (!(seconds > 0)) return Value();
  const auto now = Clock::now();
  // Beyond 1e9 seconds the conversion to clock ticks could overflow, so the latest time point
  // stands in for the sum.
  auto until = seconds > 1e9
                   ? Clock::time_point::max()
                   : now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto deadline = context.engine().deadline();
  // A sleep that would reach the engine's deadline is cut short there and then ends the script:
  // with three seconds left, sleep(10) waits three seconds and fails with Terminated.
  const bool stopped = deadline && *deadline <= until;
  if (deadline) until = std::min(until, *deadline);
  // Without a deadline to shorten it, such a sleep would practically never end, so the script is
  // stopped at once instead.
  if (until == Clock::time_point::max()) {
    return std::unexpected(
        ScriptError{.kind = ErrorKind::Terminated, .message = "Script terminated", .value = Value("time limit")});
  }
  std::this_thread::sleep_until(until);
  if (stopped) {
    return std::unexpected(
        ScriptError{.kind = ErrorKind::Terminated, .message = "Script terminated", .value = Value("time limit")});
  }
  return Value();
}

}  // namespace

void register_core(Engine& e) {
  e.register_fn(
      "tag", {P::Any}, NATIVE { return Value(std::int64_t{arg(a, 0).tag()}); });
  // QM_TRY passes on a refusal from tag_value before set_tag runs, so the old tag stays.
  e.register_fn(
      "set_tag", {P::Any, P::Int},
      NATIVE {
        a[0]->cell().set_tag(QM_TRY(tag_value(int_arg(a, 1))));
        return Value();
      },
      true);
  // A map's properties are its entries, so only `tag(map)` reads a map's tag.
  for (const P type : {P::Unit, P::Bool, P::Int, P::Float, P::Char, P::String, P::Array, P::Blob, P::Range,
                       P::RangeInclusive, P::FnPtr, P::Timestamp}) {
    e.register_getter(
        "tag", type, NATIVE { return Value(std::int64_t{arg(a, 0).tag()}); });
  }
  e.register_fn(
      "range", {P::Int, P::Int}, NATIVE { return Value::range(int_arg(a, 0), int_arg(a, 1), false); });
  e.register_fn(
      "range", {P::Int, P::Int, P::Int}, NATIVE {
        return make_steps(static_cast<double>(int_arg(a, 0)), static_cast<double>(int_arg(a, 1)),
                          static_cast<double>(int_arg(a, 2)), true);
      });
  e.register_fn(
      "range", {P::Float, P::Float, P::Float},
      NATIVE { return make_steps(float_arg(a, 0), float_arg(a, 1), float_arg(a, 2), false); });
  // Takes the bounds from an exclusive range; this overload is not registered for inclusive ones.
  e.register_fn(
      "range", {P::Range, P::Int}, NATIVE {
        return make_steps(static_cast<double>(arg(a, 0).range_start()), static_cast<double>(arg(a, 0).range_end()),
                          static_cast<double>(int_arg(a, 1)), true);
      });
  for (const P type : {P::Range, P::RangeInclusive}) {
    // Each is both a property and a function of the range.
    const auto register_property = [&](std::string_view name, NativeFn fn) {
      // The function is copied here and moved on the next line. In the other order the first
      // registration would receive an emptied function.
      e.register_fn(name, {type}, fn);
      e.register_getter(name, type, std::move(fn));
    };
    register_property(
        "start", NATIVE { return Value(arg(a, 0).range_start()); });
    register_property(
        "end", NATIVE { return Value(arg(a, 0).range_end()); });
    register_property(
        "is_inclusive", NATIVE { return Value(arg(a, 0).is(Type::RangeInclusive)); });
    register_property(
        "is_exclusive", NATIVE { return Value(arg(a, 0).is(Type::Range)); });
    // Equal bounds make the difference: 3..3 is empty, while 3..=3 holds one number.
    register_property(
        "is_empty", NATIVE {
          const Value& r = arg(a, 0);
          return Value(r.is(Type::Range) ? r.range_start() >= r.range_end() : r.range_start() > r.range_end());
        });
    e.register_fn(
        "contains", {type, P::Int}, NATIVE {
          const Value& r = arg(a, 0);
          const std::int64_t x = int_arg(a, 1);
          return Value(x >= r.range_start() && (r.is(Type::Range) ? x < r.range_end() : x <= r.range_end()));
        });
  }
  e.register_getter(
      "name", P::FnPtr, NATIVE { return Value(arg(a, 0).as_fn().name); });
  // Decided by whether a closure is attached, not by how the name looks.
  e.register_getter(
      "is_anonymous", P::FnPtr, NATIVE { return Value(arg(a, 0).as_fn().closure != nullptr); });
  e.register_fn(
      "timestamp", {}, NATIVE { return Value::timestamp(Clock::now()); });
  // Gives seconds with their fraction, measured up to the moment of the call, so reading it twice
  // gives two different times.
  e.register_getter(
      "elapsed", P::Timestamp,
      NATIVE { return Value(std::chrono::duration<double>(Clock::now() - arg(a, 0).as_timestamp()).count()); });
  e.register_fn(
      "elapsed", {P::Timestamp},
      NATIVE { return Value(std::chrono::duration<double>(Clock::now() - arg(a, 0).as_timestamp()).count()); });
  e.register_fn(
      "sleep", {P::Float}, NATIVE { return sleep_for(context, float_arg(a, 0)); });
  e.register_fn(
      "sleep", {P::Int}, NATIVE { return sleep_for(context, static_cast<double>(int_arg(a, 0))); });
}

}  // namespace qm::script::library
