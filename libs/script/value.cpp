/*
 * Makes, measures, prints, compares and frees script values. Making a container stores the totals
 * of what it holds on its heap object, and `sizes` later reads those instead of walking the
 * contents. Dropping the last reference goes through `release`, which queues nested objects in
 * per-thread state shared by its calls. Cells made with a registry link themselves into its list,
 * and `collect` walks that list for cycles that counting cannot free. Printing and comparing keep
 * their own stacks, so deep nesting costs heap memory and not call depth.
 */
#include "script/value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/check.h"
#include "base/text.h"

namespace qm::script {

namespace {

// Objects whose last reference went while another was being freed wait here, so that freeing a value nested
// 50,000 deep takes a loop and not 50,000 stack frames.
thread_local std::vector<HeapObject*> doomed;
// True while an outer `release` on this thread runs its loop; calls made by destructors in that
// time only queue their object.
thread_local bool freeing = false;

// Adds the totals each item already keeps, so the cost is one step per direct item. For ["ab", [1,
// 2]] the items are 2 + 2 = 4 and the bytes 2.
Sizes direct_sizes(const Array& items) {
  Sizes sizes{.items = items.size()};
  for (const Value& item : items) sizes += item.sizes();
  return sizes;
}
// An entry counts its key as well as its value: {a: "xyz"} gives 1 entry and 1 + 3 = 4 bytes.
Sizes direct_sizes(const Map& entries) {
  Sizes sizes;
  for (const auto& [key, item] : entries) sizes += item.sizes() + entry_sizes(key);
  return sizes;
}
// Each captured or curried value counts as an item, so that closures wrapped in closures are bounded too.
Sizes direct_sizes(const FnData& data) {
  Sizes sizes{.items = data.curried.size()};
  for (const Value& item : data.curried) sizes += item.sizes();
  return sizes;
}

}  // namespace

// A cell is its own node in the registry's doubly linked list. `registry` is null for a cell made
// without one or one that outlived it, and the links then go unused.
struct CellObject final : HeapObject {
  Value value;
  CellRegistry* registry = nullptr;
  CellObject* previous = nullptr;
  CellObject* next = nullptr;

  // Links the new cell in at the head, so `previous` stays null; the destructor takes a null
  // `previous` to mean that `first_` points here.
  CellObject(Value v, CellRegistry* r) : HeapObject(Type::Shared), value(std::move(v)), registry(r) {
    if (registry == nullptr) return;
    next = registry->first_;
    if (next != nullptr) next->previous = this;
    registry->first_ = this;
    ++registry->size_;
  }
  CellObject(const CellObject&) = delete;
  // This body runs before `value` is destroyed, so the cell has left the list by the time its
  // contents are released.
  ~CellObject() override {
    if (registry == nullptr) return;
    (previous != nullptr ? previous->next : registry->first_) = next;
    if (next != nullptr) next->previous = previous;
    --registry->size_;
  }
};

void release(HeapObject* object) {
  // The caller must own the reference it drops: the count is unsigned and would wrap if it were
  // already 0.
  if (--object->references != 0) return;
  if (freeing) {
    // Reached when a destructor run by the outer call drops a last reference. Freeing [[[]]]
    // deletes the outer array, which queues the middle one; the loop deletes that, which queues
    // the innermost.
    doomed.push_back(object);
    return;
  }
  freeing = true;
  delete object;
  while (!doomed.empty()) {
    HeapObject* next = doomed.back();
    // Popped before the delete, because the delete may push more objects and the pop would then
    // remove one of those.
    doomed.pop_back();
    delete next;
  }
  freeing = false;
}

struct ValueAccess {
  // Takes over the reference that a new object starts with, so the count is not raised. `type`
  // must fit the object's class, since reads cast to that class unchecked.
  static Value make(Type type, HeapObject* object) {
    Value v;
    v.type_ = type;
    v.bits_.object = object;
    return v;
  }
  static HeapObject* object(const Value& v) { return v.bits_.object; }
};

Value::Value(std::string text) : type_(Type::String) { bits_.object = new StringObject(std::move(text)); }
Value::Value(Array items) : type_(Type::Array) {
  auto* object = new ArrayObject(std::move(items));
  // Counted from the object's own items, as the parameter has been moved from by now. The map and
  // function makers do the same.
  object->sizes = direct_sizes(object->items);
  bits_.object = object;
}
Value::Value(Map entries) : type_(Type::Map) {
  auto* object = new MapObject(std::move(entries));
  object->sizes = direct_sizes(object->entries);
  bits_.object = object;
}
Value Value::blob(Blob bytes) { return ValueAccess::make(Type::Blob, new BlobObject(std::move(bytes))); }
Value Value::range(std::int64_t start, std::int64_t end, bool inclusive) {
  const Type type = inclusive ? Type::RangeInclusive : Type::Range;
  return ValueAccess::make(type, new RangeObject(type, start, end));
}
// The bounds are kept as doubles in both cases; `integers` selects the type name and makes
// printing cast them back.
Value Value::step_range(double from, double to, double step, bool integers) {
  return ValueAccess::make(Type::StepRange, new StepsObject({from, to, step, integers}));
}
Value Value::function(FnData data) {
  auto* object = new FnObject(std::move(data));
  object->sizes = direct_sizes(object->data);
  return ValueAccess::make(Type::FnPtr, object);
}
// Keeps the clock's tick count in the value itself. No heap object is made, which is why `is_heap`
// leaves this type out although it comes after String.
Value Value::timestamp(Clock::time_point at) {
  Value v;
  v.type_ = Type::Timestamp;
  v.bits_.integer = at.time_since_epoch().count();
  return v;
}
Value Value::shared(Value inner, CellRegistry* registry) {
  // A value that is already a cell is returned as it is, so this never wraps a cell in a cell;
  // `registry` is not used then.
  if (inner.is_shared()) return inner;
  return ValueAccess::make(Type::Shared, new CellObject(std::move(inner), registry));
}

Clock::time_point Value::as_timestamp() const { return Clock::time_point(Clock::duration(bits_.integer)); }

// Changes this container's totals only; a container around it keeps its own and needs its own
// call. Replacing "abc" with "hello" in an array adds 5 bytes and removes 3. Going through
// `unique` copies a shared object first, so other holders keep their totals. Types without stored
// totals, shared cells among them, are left alone.
void Value::adjust(const Sizes& added, const Sizes& removed) {
  Sizes* sizes = nullptr;
  if (type_ == Type::Array) sizes = &unique<ArrayObject>().sizes;
  if (type_ == Type::Map) sizes = &unique<MapObject>().sizes;
  if (type_ == Type::FnPtr) sizes = &unique<FnObject>().sizes;
  if (sizes == nullptr) return;
  *sizes += added;
  *sizes -= removed;
}

// Counts direct contents from the totals they keep, so nested containers must be right before the
// outer one is recounted.
void Value::recount() {
  if (type_ == Type::Array) unique<ArrayObject>().sizes = direct_sizes(as_array());
  if (type_ == Type::Map) unique<MapObject>().sizes = direct_sizes(as_map());
  if (type_ == Type::FnPtr) unique<FnObject>().sizes = direct_sizes(as_fn());
}

const Value& Value::shared_value() const { return object<CellObject>().value; }

namespace {

// Calls `visit` with each object that `object` holds directly and through which a path may lead back to a cell:
// arrays, maps, function values and cells. Strings, BLOBs and ranges hold no values.
template <class Visit>
void for_each_held(const HeapObject* object, Visit&& visit) {
  // Offers an object once per reference and not once per object: an array holding the same map
  // twice offers it twice. `collect` relies on this when it compares counts.
  const auto offer = [&](const Value& v) {
    const Type type = v.type();
    if (type == Type::Array || type == Type::Map || type == Type::FnPtr || type == Type::Shared) {
      visit(ValueAccess::object(v));
    }
  };
  switch (object->type) {
    case Type::Array:
      for (const Value& item : static_cast<const ArrayObject*>(object)->items) offer(item);
      break;
    case Type::Map:
      for (const auto& [key, item] : static_cast<const MapObject*>(object)->entries) offer(item);
      break;
    case Type::FnPtr:
      for (const Value& item : static_cast<const FnObject*>(object)->data.curried) offer(item);
      break;
    case Type::Shared: offer(static_cast<const CellObject*>(object)->value); break;
    default: break;
  }
}

}  // namespace

// Cells that survive `collect` are still in use, so they are detached; otherwise their destructors
// would later write to a registry that is gone.
CellRegistry::~CellRegistry() {
  collect();
  for (CellObject* cell = first_; cell != nullptr;) {
    // Read before the links are cleared, or the walk would end at the first cell.
    CellObject* next = cell->next;
    cell->registry = nullptr;
    cell->previous = cell->next = nullptr;
    cell = next;
  }
}

// Finds garbage by comparing each object's reference count with the references found inside the
// cells' own graph. Take a closure kept in the cell it captured: cell and closure each have 1
// reference and 1 found inside, so both go. If a variable also holds the closure, it has 2 against
// 1, so it stays and keeps the cell with it.
std::size_t CellRegistry::collect() {
  if (first_ == nullptr) return 0;
  // Count, for every object reachable from a cell, the references that come from objects so reached.
  std::unordered_map<const HeapObject*, std::size_t> held_inside;
  std::vector<const HeapObject*> pending;
  for (const CellObject* cell = first_; cell != nullptr; cell = cell->next) {
    // Cells start at 0, since being in the registry's list is not a counted reference.
    if (held_inside.try_emplace(cell, 0).second) pending.push_back(cell);
  }
  while (!pending.empty()) {
    const HeapObject* object = pending.back();
    pending.pop_back();
    for_each_held(object, [&](const HeapObject* held) {
      const auto [entry, fresh] = held_inside.try_emplace(held, 0);
      // Counted on every visit, but the object is queued only on the first, so its own references
      // are counted once and cycles end.
      ++entry->second;
      if (fresh) pending.push_back(held);
    });
  }
  // An object with more references than those is held from outside; it and all it reaches stay.
  std::unordered_set<const HeapObject*> reached;
  for (const auto& [object, count] : held_inside) {
    // `pending` is empty again after the loop above and now carries the objects known to be held
    // from outside.
    if (object->references > count && reached.insert(object).second) pending.push_back(object);
  }
  while (!pending.empty()) {
    const HeapObject* object = pending.back();
    pending.pop_back();
    for_each_held(object, [&](const HeapObject* held) {
      if (reached.insert(held).second) pending.push_back(held);
    });
  }
  // Hold the unreached cells while their contents go, so that none is freed while another still points at it.
  std::vector<CellObject*> unreached;
  for (CellObject* cell = first_; cell != nullptr; cell = cell->next) {
    if (!reached.contains(cell)) {
      // This extra reference keeps the cell alive until the last loop below, whatever its contents
      // release.
      ++cell->references;
      unreached.push_back(cell);
    }
  }
  {
    Array contents;
    contents.reserve(unreached.size());
    // Moving leaves each cell holding unit, which breaks the cycles. The contents are released
    // together at the end of this block, when no unreached cell points at anything any more.
    for (CellObject* cell : unreached) contents.push_back(std::move(cell->value));
  }
  // Drops the reference taken above, which frees the cell and unlinks it. The walk uses the vector
  // because the registry's list changes meanwhile.
  for (CellObject* cell : unreached) release(cell);
  return unreached.size();
}

// Does not walk containers. A scalar or range gives zeros, as the container that holds it counts
// it as an item; a cell answers for the value inside it.
Sizes Value::sizes() const {
  switch (type_) {
    case Type::String: return {.bytes = as_string().size()};
    case Type::Array: return object<ArrayObject>().sizes;
    case Type::Blob: return {.items = as_blob().size()};
    case Type::Map: return object<MapObject>().sizes;
    case Type::FnPtr: return object<FnObject>().sizes;
    case Type::Shared: return object<CellObject>().value.sizes();
    default: return {};
  }
}

std::string_view Value::type_name() const {
  switch (type_) {
    case Type::Unit: return "()";
    case Type::Bool: return "bool";
    case Type::Int: return "i64";
    case Type::Float: return "f64";
    case Type::Char: return "char";
    case Type::String: return "string";
    case Type::Array: return "array";
    case Type::Blob: return "blob";
    case Type::Map: return "map";
    case Type::Range: return "range";
    case Type::RangeInclusive: return "range=";
    case Type::StepRange: return as_steps().integers ? "StepRange<i64>" : "StepRange<f64>";
    case Type::FnPtr: return "Fn";
    case Type::Timestamp: return "timestamp";
    case Type::Shared: return flat().type_name();
  }
  return "?";
}

// Gives the shortest digits that read back as the same number, in fixed form for ordinary
// magnitudes and with an exponent for very large or small ones.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  const double magnitude = std::fabs(value);
  char buffer[64];
  // Zero is kept out by name, as it is below 1e-10 and would otherwise get an exponent. Fixed form
  // then needs at most a sign, "0.", nine zeros and 17 digits, well within the buffer.
  const bool exponent = magnitude != 0 && (magnitude >= 1e15 || magnitude < 1e-10);
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value,
                                 exponent ? std::chars_format::scientific : std::chars_format::fixed)
                       .ptr;
  std::string text(buffer, end);
  if (exponent) {
    // 1e+16 reads 1e16, and 1.5e-05 reads 1.5e-5.
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    std::string power = text.substr(e + 1);
    // `to_chars` always writes a sign in the exponent, so the first character is '+' or '-'.
    const bool negative = power[0] == '-';
    power.erase(0, 1);
    // Strips leading zeros but leaves at least one digit: "05" becomes "5", and "16" is unchanged.
    power.erase(0, std::min(power.find_first_not_of('0'), power.size() - 1));
    return mantissa + "e" + (negative ? "-" : "") + power;
  }
  // Marks a whole number as a float: 3 reads 3.0, and negative zero reads -0.0.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

namespace {

// Writes `text` between quotes. `take_char` has to shorten the view at each step, as the loop ends
// only when it is empty.
void append_escaped(std::string& out, std::string_view text, char quote) {
  out += quote;
  while (!text.empty()) {
    const char32_t c = take_char(text);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Only the quote in use is escaped, so an apostrophe stays plain inside a double-quoted
        // string.
        if (c == static_cast<char32_t>(quote)) {
          out += '\\';
          out += quote;
        } else if (is_control(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          append_char(out, c);
        }
    }
  }
  out += quote;
}

// Writes a value, nested ones through an explicit stack. Items of containers always take their debug form. A
// function value shows its name alone: what a closure captured may hold the closure itself. Gives none as soon as
// the text is longer than `limit` bytes (0: no limit).
std::optional<std::string> write_value(const Value& root, bool debug, std::uint64_t limit) {
  std::string out;
  // A container being written and the place reached in it: `index` serves arrays, `entry` maps.
  // The pointer is borrowed from the value being printed, which must not change meanwhile.
  struct Frame {
    const Value* container;
    std::size_t index = 0;
    Map::const_iterator entry{};
  };
  std::vector<Frame> stack;
  // Writes a scalar and gives true, or opens a container and gives false.
  auto scalar = [&](const Value& value, bool as_debug) {
    switch (value.type()) {
      case Type::Unit: out += as_debug ? "()" : ""; return true;
      case Type::Bool: out += value.as_bool() ? "true" : "false"; return true;
      case Type::Int: out += std::to_string(value.as_int()); return true;
      case Type::Float: out += float_text(value.as_float()); return true;
      case Type::Char:
        if (as_debug) {
          std::string text;
          append_char(text, value.as_char());
          append_escaped(out, text, '\'');
        } else {
          append_char(out, value.as_char());
        }
        return true;
      case Type::String:
        if (as_debug) {
          append_escaped(out, value.as_string(), '"');
        } else {
          out += value.as_string();
        }
        return true;
      case Type::Blob: {
        // In groups of eight bytes.
        out += '[';
        const Blob& bytes = value.as_blob();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (i != 0 && i % 8 == 0) out += ' ';
          out += fmt::format("{:02x}", bytes[i]);
          // A BLOB is written in one go, so the limit is checked at each byte. Stopping here
          // leaves the text too long, and the checks in and after the main loop turn that into
          // none.
          if (limit != 0 && out.size() > limit) return true;
        }
        out += ']';
        return true;
      }
      case Type::Range:
      case Type::RangeInclusive:
        out += fmt::format("{}{}{}", value.range_start(), value.is(Type::Range) ? ".." : "..=", value.range_end());
        return true;
      case Type::StepRange: {
        const auto& s = value.as_steps();
        if (s.integers) {
          out += fmt::format("range({}, {}, {})", static_cast<std::int64_t>(s.from), static_cast<std::int64_t>(s.to),
                             static_cast<std::int64_t>(s.step));
        } else {
          out += fmt::format("range({}, {}, {})", float_text(s.from), float_text(s.to), float_text(s.step));
        }
        return true;
      }
      case Type::Timestamp: out += "<timestamp>"; return true;
      case Type::FnPtr: out += "Fn(" + value.as_fn().name + ')'; return true;
      case Type::Array: out += '['; return false;
      case Type::Map: out += "#{"; return false;
      // `open` has already replaced a cell with its value, so there is nothing to write.
      case Type::Shared: return true;
    }
    return true;
  };
  auto open = [&](const Value& v, bool as_debug) {
    const Value& value = v.flat();
    if (scalar(value, as_debug)) return;
    // The opening bracket is already written; the main loop writes the closing one when the frame
    // runs out.
    Frame frame{&value};
    if (value.is(Type::Map)) frame.entry = value.as_map().begin();
    stack.push_back(frame);
  };
  const auto too_long = [&] { return limit != 0 && out.size() > limit; };
  open(root, debug);
  while (!stack.empty()) {
    // Checked once per step, so the text may pass the limit by one item before the work stops.
    if (too_long()) return std::nullopt;
    Frame& frame = stack.back();
    const Value& container = *frame.container;
    if (container.is(Type::Map)) {
      if (frame.entry == container.as_map().end()) {
        out += '}';
        stack.pop_back();
        continue;
      }
      if (frame.entry != container.as_map().begin()) out += ", ";
      append_escaped(out, frame.entry->first, '"');
      out += ": ";
      const Value& item = frame.entry->second;
      // Advanced before `open`, which may push a frame and so move the stack's storage, leaving
      // `frame` dangling. `item` refers into the map and stays valid.
      ++frame.entry;
      open(item, true);
      continue;
    }
    const Array& items = container.as_array();
    if (frame.index == items.size()) {
      out += ']';
      stack.pop_back();
      continue;
    }
    if (frame.index != 0) out += ", ";
    open(items[frame.index++], true);
  }
  // Catches a scalar root, which never enters the loop, and a last closing bracket that passes the
  // limit.
  if (too_long()) return std::nullopt;
  return out;
}

}  // namespace

// With a limit of 0 `write_value` never gives none, so there is always a text to take.
std::string Value::display() const { return *write_value(*this, false, 0); }
std::string Value::debug() const { return *write_value(*this, true, 0); }
std::optional<std::string> Value::display(std::uint64_t limit) const { return write_value(*this, false, limit); }
std::optional<std::string> Value::debug(std::uint64_t limit) const { return write_value(*this, true, limit); }

bool float_equal(double a, double b) { return float_compare(a, b) == 0; }

int float_compare(double a, double b) {
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  // Every comparison with NaN is false, so this gives 2, meaning unordered; `float_equal` then
  // says unequal, even for NaN against itself.
  if (std::isnan(a) || std::isnan(b)) return a < b ? -1 : (a > b ? 1 : 2);
  if (a == b) return 0;
  // The tolerance grows with the larger operand: 0.1 + 0.2 and 0.3 differ by about 5.6e-17, under
  // 0.3 * epsilon = 6.7e-17, so they are equal. Against zero a scaled tolerance would be smaller
  // than the difference itself, so plain epsilon is used.
  const double max_diff = (a == 0 || b == 0) ? epsilon : std::max(std::fabs(a), std::fabs(b)) * epsilon;
  // Has to be >= and not >: infinity against 1 gives an infinite difference and an infinite
  // tolerance, and these must not count as equal.
  if (a - b >= max_diff) return 1;
  if (b - a >= max_diff) return -1;
  return 0;
}

// Compares pairs from a list of pending work, and the first mismatch ends it. An integer may equal
// a float, and a character a string of just that character; other mixed types are unequal. Tags
// are not compared.
bool operator==(const Value& left, const Value& right) {
  std::vector<std::pair<const Value*, const Value*>> pending{{&left, &right}};
  while (!pending.empty()) {
    const Value& a = pending.back().first->flat();
    const Value& b = pending.back().second->flat();
    pending.pop_back();
    if (a.type() != b.type()) {
      if (a.is(Type::Int) && b.is(Type::Float)) {
        if (!float_equal(static_cast<double>(a.as_int()), b.as_float())) return false;
        continue;
      }
      if (a.is(Type::Float) && b.is(Type::Int)) {
        if (!float_equal(a.as_float(), static_cast<double>(b.as_int()))) return false;
        continue;
      }
      if (a.is(Type::Char) && b.is(Type::String)) {
        std::string text;
        append_char(text, a.as_char());
        if (text != b.as_string()) return false;
        continue;
      }
      if (a.is(Type::String) && b.is(Type::Char)) {
        std::string text;
        append_char(text, b.as_char());
        if (text != a.as_string()) return false;
        continue;
      }
      return false;
    }
    switch (a.type()) {
      case Type::Unit: break;
      case Type::Bool:
      case Type::Int:
      case Type::Char:
      case Type::Timestamp:
        // The makers of these types all fill the whole 64-bit field, so one comparison serves them
        // all.
        if (a.bits_.integer != b.bits_.integer) return false;
        break;
      case Type::Float:
        if (!float_equal(a.as_float(), b.as_float())) return false;
        break;
      case Type::String:
        if (a.as_string() != b.as_string()) return false;
        break;
      case Type::Blob:
        if (a.as_blob() != b.as_blob()) return false;
        break;
      case Type::Range:
      case Type::RangeInclusive:
        if (a.range_start() != b.range_start() || a.range_end() != b.range_end()) return false;
        break;
      case Type::StepRange: {
        const auto &x = a.as_steps(), &y = b.as_steps();
        // Compared exactly, without the tolerance that float values get.
        if (x.from != y.from || x.to != y.to || x.step != y.step || x.integers != y.integers) return false;
        break;
      }
      case Type::Array: {
        // Copies that still share one object are equal without a walk.
        if (a.bits_.object == b.bits_.object) break;
        const Array &x = a.as_array(), &y = b.as_array();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) pending.emplace_back(&x[i], &y[i]);
        break;
      }
      case Type::Map: {
        if (a.bits_.object == b.bits_.object) break;
        const Map &x = a.as_map(), &y = b.as_map();
        if (x.size() != y.size()) return false;
        // The sizes match, so `j` cannot run past its end, and both maps are sorted by key, so
        // equal maps line up entry by entry.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
          if (i->first != j->first) return false;
          pending.emplace_back(&i->second, &j->second);
        }
        break;
      }
      case Type::FnPtr: {
        const FnData &x = a.as_fn(), &y = b.as_fn();
        // Equal `captured` lists and equal `curried` sizes let the loops below index both sides
        // alike.
        if (x.name != y.name || x.curried.size() != y.curried.size() || x.captured != y.captured) return false;
        // Captured variables are the same only when they are the same cells: what a cell holds may hold the
        // closure itself.
        for (std::size_t i = 0; i < x.captured.size(); ++i) {
          if (x.curried[i].bits_.object != y.curried[i].bits_.object) return false;
        }
        // Arguments curried after the captured cells are compared by value, like array items.
        for (std::size_t i = x.captured.size(); i < x.curried.size(); ++i) {
          pending.emplace_back(&x.curried[i], &y.curried[i]);
        }
        break;
      }
      case Type::Shared: break;
    }
  }
  return true;
}

}  // namespace qm::script
