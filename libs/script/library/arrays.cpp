/*
 * Registers the array functions that scripts can call. The helpers at the top do the shared work
 * of cutting, splicing, sorting and searching, and register_arrays binds them and many short
 * lambdas to names and parameter types. Arguments are read through the flattening helpers, while
 * changes go through `a[0]`, and the registrations that end in `true` are the ones that make such
 * changes. An array value also tracks the sizes of its contents, so code that changes what it
 * holds must adjust or recount them, or assign a fresh value. Script functions run over local
 * values, and their errors are passed on to the caller.
 */
#include <algorithm>

#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

// What one item adds to its array: its own contents plus the slot it fills. An item that is an
// array of two numbers counts as 3.
Sizes item_sizes(const Value& item) { return item.sizes() + Sizes{.items = 1}; }

// The range must lie within the array; the indexing does not check it.
Sizes total(const Array& items, std::size_t start, std::size_t length) {
  Sizes sizes{.items = length};
  for (std::size_t i = start; i < start + length; ++i) sizes += items[i].sizes();
  return sizes;
}

// Only a real bool is accepted, so a function that gives 0 or unit fails instead of counting as
// false. An error from the call itself is passed on unchanged.
Result<bool, ScriptError> truth(Result<Value, ScriptError> result) {
  if (!result) return std::unexpected(std::move(result).error());
  if (!result->flat().is(Type::Bool)) {
    return native_error(fmt::format("The function must give a bool, not a {}", result->flat().type_name()));
  }
  return result->flat().as_bool();
}

// Takes out the items of `span`, keeping the rest.
Array take_out(Value& self, Span span) {
  // The span must already be clamped to the array, as clamp_span and range_span do.
  Array& items = self.array_mut();
  // Measured before the move, because moved-from items no longer hold the contents that have to be
  // subtracted.
  const Sizes removed = total(items, span.start, span.length);
  Array taken(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(span.start)),
              std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length)));
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(span.start),
              items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length));
  self.adjust({}, removed);
  return taken;
}

// Keeps only the items of `span`, giving back the rest.
Array keep_only(Value& self, Span span) {
  // With [1, 2, 3, 4, 5] and a span of start 1 and length 2, the array becomes [2, 3] and [1, 4,
  // 5] is returned. Items outside the span are moved out first, then those inside; the emptied
  // originals vanish when `kept` takes their place.
  Array& items = self.array_mut();
  Array rest;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i < span.start || i >= span.start + span.length) rest.push_back(std::move(items[i]));
  }
  Array kept(std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(span.start)),
             std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length)));
  items = std::move(kept);
  self.recount();
  return rest;
}

// With [1, 2, 3, 4], start 1, length 2 and the replacement [9], the array becomes [1, 9, 4]; a
// length of 0 only inserts. `replacement` must not be the array being changed, since a container
// cannot insert from iterators into itself, so the callers hold it in a value of their own.
Out splice(Value& self, Span span, const Array& replacement) {
  Array& items = self.array_mut();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(span.start),
              items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length));
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(span.start), replacement.begin(), replacement.end());
  self.recount();
  return Value();
}

Out sort_items(CallContext& context, Value& self, const Value& comparer) {
  // Sorts a copy, so that what the comparer does cannot disturb the sort; a failure leaves the array as it was.
  Array items = self.as_array();
  // The sort cannot be left halfway, so the first error is kept here. From then on `less` answers
  // false without calling the comparer again, and the sorted copy is thrown away.
  std::optional<ScriptError> failure;
  auto less = [&](const Value& x, const Value& y) {
    if (failure) return false;
    auto order = context.call(comparer, {x, y});
    if (!order) {
      failure = std::move(order).error();
      return false;
    }
    const Value& v = order->flat();
    if (!v.is(Type::Int)) {
      failure = native_error(fmt::format("The comparer must give an integer, not a {}", v.type_name())).error();
      return false;
    }
    // A negative result puts `x` first. Zero and positive results both mean not less, and the
    // stable sort keeps equal items in their old order.
    return v.as_int() < 0;
  };
  std::stable_sort(items.begin(), items.end(), less);
  if (failure) return std::unexpected(std::move(*failure));
  // The same items in another order have the same sizes, so no recount is needed.
  self.array_mut() = std::move(items);
  return Value();
}

// Gives -1, 0 or 1. Two integers are compared as integers, because as doubles 9007199254740992 and
// 9007199254740993 would be equal, and without subtracting, which could overflow. Only a mix of
// integer and float goes through double. Pairs of unlike or unordered types give 0; the plain
// `sort` refuses such arrays before it gets here.
int natural_order(const Value& x, const Value& y) {
  const Value& a = x.flat();
  const Value& b = y.flat();
  if (a.is(Type::Int) && b.is(Type::Int)) return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
  if ((a.is(Type::Int) || a.is(Type::Float)) && (b.is(Type::Int) || b.is(Type::Float))) {
    const double p = a.is(Type::Int) ? static_cast<double>(a.as_int()) : a.as_float();
    const double q = b.is(Type::Int) ? static_cast<double>(b.as_int()) : b.as_float();
    return (p > q) - (p < q);
  }
  if (a.is(Type::String) && b.is(Type::String))
    return a.as_string().compare(b.as_string()) < 0 ? -1 : (a.as_string() == b.as_string() ? 0 : 1);
  if (a.is(Type::Char) && b.is(Type::Char)) return (a.as_char() > b.as_char()) - (a.as_char() < b.as_char());
  if (a.is(Type::Bool) && b.is(Type::Bool)) return int{a.as_bool()} - int{b.as_bool()};
  return 0;
}

// The index of the first item from `start` that equals `wanted`, or, when `wanted` is a function, for which it gives
// `outcome`; -1 when there is none.
Result<std::int64_t, ScriptError> first_index(CallContext& context, const Array& items, const Value& wanted,
                                              std::size_t start, bool outcome) {
  // Only a function value is called. A string is compared as an item, even if a function has that
  // name.
  const bool by_function = wanted.is(Type::FnPtr);
  for (std::size_t i = start; i < items.size(); ++i) {
    const bool found =
        by_function ? QM_TRY(truth(call_with_index(context, wanted, items[i], static_cast<std::int64_t>(i)))) == outcome
                    : items[i] == wanted;
    if (found) return static_cast<std::int64_t>(i);
  }
  return -1;
}

}  // namespace

// A name registered more than once is told apart by its parameter types. Where an index is out of
// range or there is nothing to take, the functions here mostly return unit instead of an error.
void register_arrays(Engine& e) {
  e.register_fn(
      "len", {P::Array}, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_array().size())); });
  e.register_getter(
      "len", P::Array, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_array().size())); });
  e.register_fn(
      "is_empty", {P::Array}, NATIVE { return Value(arg(a, 0).as_array().empty()); });
  e.register_getter(
      "is_empty", P::Array, NATIVE { return Value(arg(a, 0).as_array().empty()); });
  // The item is held in a local before the array changes, so neither the insertion nor the size
  // update reads the argument afterwards.
  e.register_fn(
      "push", {P::Array, P::Any},
      NATIVE {
        const Value item = arg(a, 1);
        a[0]->array_mut().push_back(item);
        a[0]->adjust(item_sizes(item), {});
        return Value();
      },
      true);
  // The sizes of the tail already count its items, so no extra slot is added: appending [1, 2]
  // adds 2 to the item count, while pushing it adds 3.
  e.register_fn(
      "append", {P::Array, P::Array},
      NATIVE {
        const Value tail = arg(a, 1);
        Array& items = a[0]->array_mut();
        items.insert(items.end(), tail.as_array().begin(), tail.as_array().end());
        a[0]->adjust(tail.sizes(), {});
        return Value();
      },
      true);
  // Does not fail on any index. In an array of 3, -1 becomes 2 and inserts before the last item,
  // -5 is raised to 0, and 10 is lowered to 3, which appends.
  e.register_fn(
      "insert", {P::Array, P::Int, P::Any},
      NATIVE {
        const Value item = arg(a, 2);
        Array& items = a[0]->array_mut();
        const auto size = static_cast<std::int64_t>(items.size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at = std::max<std::int64_t>(0, at + size);
        at = std::min(at, size);
        items.insert(items.begin() + at, item);
        a[0]->adjust(item_sizes(item), {});
        return Value();
      },
      true);
  // The sizes are read from `last`, which owns the contents after the move; the slot left behind
  // no longer does.
  e.register_fn(
      "pop", {P::Array},
      NATIVE {
        if (arg(a, 0).as_array().empty()) return Value();
        Array& items = a[0]->array_mut();
        Value last = std::move(items.back());
        items.pop_back();
        a[0]->adjust({}, item_sizes(last));
        return last;
      },
      true);
  e.register_fn(
      "shift", {P::Array},
      NATIVE {
        if (arg(a, 0).as_array().empty()) return Value();
        Array& items = a[0]->array_mut();
        Value first = std::move(items.front());
        items.erase(items.begin());
        a[0]->adjust({}, item_sizes(first));
        return first;
      },
      true);
  // Unlike `insert`, the index is not clamped: with 3 items, -1 removes the last one, while 3 and
  // -4 return unit and leave the array alone.
  e.register_fn(
      "remove", {P::Array, P::Int},
      NATIVE {
        const auto size = static_cast<std::int64_t>(arg(a, 0).as_array().size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += size;
        if (at < 0 || at >= size) return Value();
        Array& items = a[0]->array_mut();
        Value removed = std::move(items[static_cast<std::size_t>(at)]);
        items.erase(items.begin() + at);
        a[0]->adjust({}, item_sizes(removed));
        return removed;
      },
      true);
  e.register_fn(
      "clear", {P::Array},
      NATIVE {
        a[0]->array_mut().clear();
        a[0]->recount();
        return Value();
      },
      true);
  // Keeps the first items. A negative count is taken as 0 and empties the array, and a count at or
  // above the size changes nothing, so this resize can only shrink.
  e.register_fn(
      "truncate", {P::Array, P::Int},
      NATIVE {
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        if (static_cast<std::size_t>(keep) < arg(a, 0).as_array().size()) {
          a[0]->array_mut().resize(static_cast<std::size_t>(keep));
          a[0]->recount();
        }
        return Value();
      },
      true);
  // Keeps the last items by cutting from the front: with 5 items and a count of 2, the span starts
  // at 0 with length 3. What was cut is dropped, not returned.
  e.register_fn(
      "chop", {P::Array, P::Int},
      NATIVE {
        const std::size_t size = arg(a, 0).as_array().size();
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        if (static_cast<std::size_t>(keep) < size) take_out(*a[0], {0, size - static_cast<std::size_t>(keep)});
        return Value();
      },
      true);
  e.register_fn(
      "reverse", {P::Array},
      NATIVE {
        Array& items = a[0]->array_mut();
        std::reverse(items.begin(), items.end());
        return Value();
      },
      true);
  // The array keeps the items before the index and the rest is returned: splitting [1, 2, 3, 4] at
  // 1 leaves [1] and gives [2, 3, 4]; at -1 it gives [4].
  e.register_fn(
      "split", {P::Array, P::Int},
      NATIVE {
        const std::size_t size = arg(a, 0).as_array().size();
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(size), size);
        return Value(take_out(*a[0], {span.start, size - span.start}));
      },
      true);
  e.register_fn(
      "extract", {P::Array, P::Int}, NATIVE {
        const Array& items = arg(a, 0).as_array();
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(items.size()), items.size());
        return Value(Array(items.begin() + static_cast<std::ptrdiff_t>(span.start), items.end()));
      });
  // Copies the items and leaves the array as it is, where `drain` with the same numbers would
  // remove them. For [1, 2, 3, 4], start -3 and length 2 give [2, 3].
  e.register_fn(
      "extract", {P::Array, P::Int, P::Int}, NATIVE {
        const Array& items = arg(a, 0).as_array();
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), items.size());
        return Value(Array(items.begin() + static_cast<std::ptrdiff_t>(span.start),
                           items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length)));
      });
  e.register_fn(
      "drain", {P::Array, P::Int, P::Int},
      NATIVE { return Value(take_out(*a[0], clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_array().size()))); },
      true);
  // The counterpart of `drain`: the span stays in the array, and the items outside it are
  // returned.
  e.register_fn(
      "retain", {P::Array, P::Int, P::Int},
      NATIVE { return Value(keep_only(*a[0], clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_array().size()))); },
      true);
  e.register_fn(
      "splice", {P::Array, P::Int, P::Int, P::Array},
      NATIVE {
        const Value replacement = arg(a, 3);
        return splice(*a[0], clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_array().size()),
                      replacement.as_array());
      },
      true);
  // The same four operations with a range in place of start and length. A negative start differs
  // here: in a range it means the first item, whereas as a plain number it counts from the end.
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "extract", {P::Array, range}, NATIVE {
          const Array& items = arg(a, 0).as_array();
          const Span span = range_span(arg(a, 1), items.size());
          return Value(Array(items.begin() + static_cast<std::ptrdiff_t>(span.start),
                             items.begin() + static_cast<std::ptrdiff_t>(span.start + span.length)));
        });
    e.register_fn(
        "drain", {P::Array, range},
        NATIVE { return Value(take_out(*a[0], range_span(arg(a, 1), arg(a, 0).as_array().size()))); }, true);
    e.register_fn(
        "retain", {P::Array, range},
        NATIVE { return Value(keep_only(*a[0], range_span(arg(a, 1), arg(a, 0).as_array().size()))); }, true);
    e.register_fn(
        "splice", {P::Array, range, P::Array},
        NATIVE {
          const Value replacement = arg(a, 2);
          return splice(*a[0], range_span(arg(a, 1), arg(a, 0).as_array().size()), replacement.as_array());
        },
        true);
  }
  // Compares by equality only. A function passed here is looked for as an item and not called,
  // unlike in `index_of`.
  e.register_fn(
      "contains", {P::Array, P::Any}, NATIVE {
        for (const Value& item : arg(a, 0).as_array()) {
          if (item == arg(a, 1)) return Value(true);
        }
        return Value(false);
      });
  // Unit is returned for an index outside the array, so the result alone does not tell a missing
  // item from a stored unit.
  e.register_fn(
      "get", {P::Array, P::Int}, NATIVE {
        const Array& items = arg(a, 0).as_array();
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += static_cast<std::int64_t>(items.size());
        if (at < 0 || at >= static_cast<std::int64_t>(items.size())) return Value();
        return items[static_cast<std::size_t>(at)];
      });
  // The slot exists before and after, so only the contents of the old and new items are exchanged
  // in the sizes, without the extra one of item_sizes. The old sizes must be read before the
  // assignment.
  e.register_fn(
      "set", {P::Array, P::Int, P::Any},
      NATIVE {
        const auto size = static_cast<std::int64_t>(arg(a, 0).as_array().size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += size;
        if (at < 0 || at >= size) return Value();
        const Value item = arg(a, 2);
        Value& slot = a[0]->array_mut()[static_cast<std::size_t>(at)];
        const Sizes removed = slot.sizes();
        slot = item;
        a[0]->adjust(item.sizes(), removed);
        return Value();
      },
      true);
  // Both limit checks come before the resize, so a refused request allocates nothing. A limit of 0
  // means none, and a length at or below the present size, negative ones included, does nothing.
  e.register_fn(
      "pad", {P::Array, P::Int, P::Any},
      NATIVE {
        const std::int64_t want = int_arg(a, 1);
        const std::uint64_t limit = context.engine().limits.max_array_items;
        if (want <= static_cast<std::int64_t>(arg(a, 0).as_array().size())) return Value();
        if (limit != 0 && static_cast<std::uint64_t>(want) > limit) {
          return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Size of array/BLOB"});
        }
        const Value item = arg(a, 2);
        const std::size_t added = static_cast<std::size_t>(want) - arg(a, 0).as_array().size();
        if (limit != 0 && (item.sizes().items + 1) * added + arg(a, 0).sizes().items > limit) {
          return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Size of array/BLOB"});
        }
        a[0]->array_mut().resize(static_cast<std::size_t>(want), item);
        a[0]->recount();
        return Value();
      },
      true);
  e.register_fn(
      "index_of", {P::Array, P::Any}, NATIVE {
        const Value hold = arg(a, 0);
        return Value(QM_TRY(first_index(context, hold.as_array(), arg(a, 1), 0, true)));
      });
  // The start is clamped like that of `extract`, so -2 searches the last two items. The index
  // returned still counts from the front of the array.
  e.register_fn(
      "index_of", {P::Array, P::Any, P::Int}, NATIVE {
        const Value hold = arg(a, 0);
        const Array& items = hold.as_array();
        const Span span = clamp_span(int_arg(a, 2), static_cast<std::int64_t>(items.size()), items.size());
        return Value(QM_TRY(first_index(context, items, arg(a, 1), span.start, true)));
      });
  // Each function below is registered for a function value and for a function's name; function_arg
  // turns either into a value to call.
  for (const P function : {P::FnPtr, P::String}) {
    e.register_fn(
        "map", {P::Array, function}, NATIVE {
          const Value hold = arg(a, 0);
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          Array out;
          out.reserve(hold.as_array().size());
          for (std::size_t i = 0; i < hold.as_array().size(); ++i) {
            out.push_back(
                QM_TRY(call_with_index(context, fn, hold.as_array()[i], static_cast<std::int64_t>(i))).flattened());
          }
          return Value(std::move(out));
        });
    e.register_fn(
        "filter", {P::Array, function}, NATIVE {
          const Value hold = arg(a, 0);
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          Array out;
          for (std::size_t i = 0; i < hold.as_array().size(); ++i) {
            const Value& item = hold.as_array()[i];
            if (QM_TRY(truth(call_with_index(context, fn, item, static_cast<std::int64_t>(i))))) out.push_back(item);
          }
          return Value(std::move(out));
        });
    // `this` is each item in turn, and what the function does to it stays; the function may take the index.
    e.register_fn(
        "for_each", {P::Array, function},
        NATIVE {
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          Array items = arg(a, 0).as_array();
          const bool with_index = context.parameters(fn) == std::size_t{1};
          for (std::size_t i = 0; i < items.size(); ++i) {
            // The function works on a local copy that is written back only after every call and
            // the size check have succeeded, so an error leaves the array untouched. The copy is
            // not resized in the loop, which keeps the pointer given as `this` valid.
            std::vector<Value> args;
            if (with_index) args.emplace_back(static_cast<std::int64_t>(i));
            QM_TRY(context.call(fn, std::move(args), &items[i]));
          }
          Value changed(std::move(items));
          QM_TRY(context.check_size(changed));
          *a[0] = std::move(changed);
          return Value();
        },
        true);
    // The first item that the function passes, or what the function first gives other than unit; unit when none.
    for (const bool mapping : {false, true}) {
      // Spelled out as a capturing lambda because NATIVE has an empty capture list and could not
      // carry `mapping`.
      const auto find = [mapping](CallContext& context, Args a, std::int64_t start) -> Out {
        const Value hold = arg(a, 0);
        const Value fn = QM_TRY(function_arg(arg(a, 1)));
        const Array& items = hold.as_array();
        const Span span = clamp_span(start, static_cast<std::int64_t>(items.size()), items.size());
        for (std::size_t i = span.start; i < items.size(); ++i) {
          Value given = QM_TRY(call_with_index(context, fn, items[i], static_cast<std::int64_t>(i))).flattened();
          // For `find_map` anything but unit ends the search, even false or 0, and is itself the
          // result. `find` insists on a bool and returns the item.
          if (mapping && !given.is_unit()) return given;
          if (!mapping && QM_TRY(truth(std::move(given)))) return items[i];
        }
        return Value();
      };
      const char* name = mapping ? "find_map" : "find";
      e.register_fn(name, {P::Array, function}, [find](CallContext& c, Args a) { return find(c, a, 0); });
      e.register_fn(name, {P::Array, function, P::Int},
                    [find](CallContext& c, Args a) { return find(c, a, int_arg(a, 2)); });
    }
    // Stops at the first item that passes; an empty array gives false.
    e.register_fn(
        "some", {P::Array, function}, NATIVE {
          const Value hold = arg(a, 0);
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          return Value(QM_TRY(first_index(context, hold.as_array(), fn, 0, true)) >= 0);
        });
    // Searches for the first item that gives false, so finding none means that all pass. An empty
    // array therefore gives true.
    e.register_fn(
        "all", {P::Array, function}, NATIVE {
          const Value hold = arg(a, 0);
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          return Value(QM_TRY(first_index(context, hold.as_array(), fn, 0, false)) < 0);
        });
    for (const bool reversed : {false, true}) {
      auto reduce = [reversed](CallContext& context, Args a, Value accumulator) -> Out {
        const Value hold = arg(a, 0);
        const Value fn = QM_TRY(function_arg(arg(a, 1)));
        const Array& items = hold.as_array();
        // A function of the accumulated value alone has the item bound to `this`.
        const std::optional<std::size_t> parameters = context.parameters(fn);
        for (std::size_t k = 0; k < items.size(); ++k) {
          // Counting `k` up and mirroring it avoids an unsigned index running below zero: with 3
          // items the reversed order is 2, 1, 0. The function is given `i`, the item's real
          // position.
          const std::size_t i = reversed ? items.size() - 1 - k : k;
          if (parameters == std::size_t{1}) {
            // A copy is bound, so what the function does to `this` is dropped and only its result
            // goes on.
            Value self = items[i];
            accumulator = QM_TRY(context.call(fn, {accumulator}, &self)).flattened();
            continue;
          }
          std::vector<Value> args{accumulator, items[i]};
          if (parameters == std::size_t{3}) args.emplace_back(static_cast<std::int64_t>(i));
          accumulator = QM_TRY(context.call(fn, std::move(args))).flattened();
        }
        return accumulator;
      };
      const char* name = reversed ? "reduce_rev" : "reduce";
      // Without a starting value the first call gets unit as the accumulator, and the first item
      // is passed like the others. An empty array returns the starting value, or unit here.
      e.register_fn(name, {P::Array, function}, [reduce](CallContext& c, Args a) { return reduce(c, a, Value()); });
      e.register_fn(name, {P::Array, function, P::Any},
                    [reduce](CallContext& c, Args a) { return reduce(c, a, arg(a, 2)); });
    }
    // `retain` keeps the items that the function passes and `drain` takes them out; each returns what it removed.
    for (const bool keeping : {true, false}) {
      // With a test for even numbers on [1, 2, 3, 4], `retain` leaves [2, 4] and returns [1, 3],
      // and `drain` does the reverse. The array is replaced only after the last call, so an error
      // leaves it whole.
      e.register_fn(
          keeping ? "retain" : "drain", {P::Array, function},
          [keeping](CallContext& context, Args a) -> Out {
            const Value fn = QM_TRY(function_arg(arg(a, 1)));
            const Array items = arg(a, 0).as_array();
            Array kept, removed;
            for (std::size_t i = 0; i < items.size(); ++i) {
              const bool passed = QM_TRY(truth(call_with_index(context, fn, items[i], static_cast<std::int64_t>(i))));
              (passed == keeping ? kept : removed).push_back(items[i]);
            }
            *a[0] = Value(std::move(kept));
            return Value(std::move(removed));
          },
          true);
    }
    e.register_fn(
        "sort", {P::Array, function},
        NATIVE {
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          return sort_items(context, *a[0], fn);
        },
        true);
    e.register_fn(
        "dedup", {P::Array, function},
        NATIVE {
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          const Array items = arg(a, 0).as_array();
          Array kept;
          for (const Value& item : items) {
            // Each item is compared with the last one kept, not with its neighbour. If the
            // function passes numbers less than 2 apart, [1, 2, 3] becomes [1, 3]: 2 is dropped
            // against 1, and 3 is then compared with 1 as well.
            if (!kept.empty() && QM_TRY(truth(context.call(fn, {kept.back(), item})))) continue;
            kept.push_back(item);
          }
          *a[0] = Value(std::move(kept));
          return Value();
        },
        true);
  }
  // All items are checked before any is moved, so a refused array keeps its order. This check also
  // ensures that natural_order gets only pairs it can compare.
  e.register_fn(
      "sort", {P::Array},
      NATIVE {
        const Array& items = arg(a, 0).as_array();
        if (items.empty()) return Value();
        const Type kind = items.front().flat().type();
        for (const Value& item : items) {
          const Type t = item.flat().type();
          // Integers and floats may be mixed, so [2.5, 1] can be sorted; any other type must match
          // the first item's.
          const bool numbers = (t == Type::Int || t == Type::Float) && (kind == Type::Int || kind == Type::Float);
          if (t != kind && !numbers) return native_error("Cannot sort an array of mixed types");
          if (t != Type::Int && t != Type::Float && t != Type::String && t != Type::Char && t != Type::Bool) {
            return native_error(fmt::format("Cannot sort an array of {}", item.flat().type_name()));
          }
        }
        Array& sorted = a[0]->array_mut();
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Value& x, const Value& y) { return natural_order(x, y) < 0; });
        return Value();
      },
      true);
  // Only neighbours are compared, so [1, 1, 2, 1] becomes [1, 2, 1]; sort first to drop every
  // duplicate. The dropped items are not measured, hence the recount.
  e.register_fn(
      "dedup", {P::Array},
      NATIVE {
        Array& items = a[0]->array_mut();
        items.erase(std::unique(items.begin(), items.end()), items.end());
        a[0]->recount();
        return Value();
      },
      true);
}

}  // namespace qm::script::library
