/*
 * Registers what scripts can do with maps: look up, change, list, merge and filter entries. A map
 * value keeps size totals beside its entries, and changes made through map_mut do not go through
 * them, so the functions that write follow up with adjust or recount. Single-entry edits tell
 * adjust what was added and removed, while bulk edits have everything counted again.
 */
#include "script/library/arguments.h"

namespace qm::script::library {

void register_maps(Engine& e) {
  e.register_fn(
      "len", {P::Map}, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_map().size())); });
  e.register_getter(
      "len", P::Map, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_map().size())); });
  e.register_fn(
      "is_empty", {P::Map}, NATIVE { return Value(arg(a, 0).as_map().empty()); });
  e.register_fn(
      "contains", {P::Map, P::String}, NATIVE { return Value(arg(a, 0).as_map().contains(string_arg(a, 1))); });
  // A missing key gives an empty Value instead of an error, so `contains` is needed to tell it
  // from an entry that holds one.
  e.register_fn(
      "get", {P::Map, P::String}, NATIVE {
        const auto found = arg(a, 0).as_map().find(string_arg(a, 1));
        return found == arg(a, 0).as_map().end() ? Value() : found->second;
      });
  // The item is held in a Value of its own before the map is opened for writing, as the two
  // arguments may be related.
  e.register_fn(
      "set", {P::Map, P::String, P::Any},
      NATIVE {
        const Value item = arg(a, 2);
        Map& entries = a[0]->map_mut();
        const auto found = entries.find(string_arg(a, 1));
        if (found == entries.end()) {
          entries.emplace(string_arg(a, 1), item);
          // A new entry adds the cost of its key as well as the item's sizes. The other branch
          // leaves the key out, since that key is already counted.
          a[0]->adjust(item.sizes() + entry_sizes(string_arg(a, 1)), {});
        } else {
          // The old item's sizes must be read before the assignment overwrites it, or the totals
          // would keep counting it.
          const Sizes removed = found->second.sizes();
          found->second = item;
          a[0]->adjust(item.sizes(), removed);
        }
        return Value();
      },
      true);
  // A missing key returns before the map is opened for writing. Otherwise the value is moved out
  // before the erase destroys its entry, and its sizes and the key's are then taken off the
  // totals.
  e.register_fn(
      "remove", {P::Map, P::String},
      NATIVE {
        if (!arg(a, 0).as_map().contains(string_arg(a, 1))) return Value();
        const std::string key = string_arg(a, 1);
        Map& entries = a[0]->map_mut();
        const auto found = entries.find(key);
        Value removed = std::move(found->second);
        entries.erase(found);
        a[0]->adjust({}, removed.sizes() + entry_sizes(key));
        return removed;
      },
      true);
  e.register_fn(
      "clear", {P::Map},
      NATIVE {
        a[0]->map_mut().clear();
        a[0]->recount();
        return Value();
      },
      true);
  // Follows the map's own iteration order, as `values` does, so for an unchanged map the two
  // arrays match index by index.
  e.register_fn(
      "keys", {P::Map}, NATIVE {
        Array keys;
        for (const auto& [key, item] : arg(a, 0).as_map()) keys.emplace_back(key);
        return Value(std::move(keys));
      });
  e.register_fn(
      "values", {P::Map}, NATIVE {
        Array values;
        for (const auto& [key, item] : arg(a, 0).as_map()) values.push_back(item);
        return Value(std::move(values));
      });
  // Entries of the second map win: {a: 1} mixed with {a: 2, b: 3} becomes {a: 2, b: 3}.
  e.register_fn(
      "mixin", {P::Map, P::Map},
      NATIVE {
        const Value other = arg(a, 1);
        Map& entries = a[0]->map_mut();
        for (const auto& [key, item] : other.as_map()) entries.insert_or_assign(key, item);
        a[0]->recount();
        return Value();
      },
      true);
  // Existing entries win, because emplace does nothing for a key already there: {a: 1} filled with
  // {a: 2, b: 3} becomes {a: 1, b: 3}.
  e.register_fn(
      "fill_with", {P::Map, P::Map},
      NATIVE {
        const Value other = arg(a, 1);
        Map& entries = a[0]->map_mut();
        for (const auto& [key, item] : other.as_map()) entries.emplace(key, item);
        a[0]->recount();
        return Value();
      },
      true);
  // Gives a new map and leaves the argument's entries alone. `hold` keeps hold of the source
  // throughout, as script code runs between the steps of the loop.
  for (const P function : {P::FnPtr, P::String}) {
    e.register_fn(
        "filter", {P::Map, function}, NATIVE {
          const Value hold = arg(a, 0);
          const Value fn = QM_TRY(function_arg(arg(a, 1)));
          Map out;
          for (const auto& [key, item] : hold.as_map()) {
            const Value keep = QM_TRY(context.call(fn, {Value(key), item}));
            // Only a real bool is accepted, so a filter that gives a number or nothing ends with
            // an error and no partial result.
            if (!keep.flat().is(Type::Bool)) return native_error("The filter must give a bool");
            if (keep.flat().as_bool()) out.emplace(key, item);
          }
          return Value(std::move(out));
        });
  }
}

}  // namespace qm::script::library
