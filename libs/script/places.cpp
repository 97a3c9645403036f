/*
 * Turns the left side of an assignment into a root, a variable or `this`, followed by a list of
 * keys, then walks that path to store the value. Assignment starts in `eval_assign`, which
 * finishes simple variable writes itself and sends other targets on; the general roads meet in
 * `assign_to`. Containers carry size totals, so a write deep inside has to be passed up to the
 * containers around it before the outermost is held against the limits. The pointers gathered on
 * the way down hold only while the containers keep their shape, so keys and right side are
 * evaluated before the final walk.
 */
#include "base/text.h"
#include "script/bit_fields.h"
#include "script/interpreter.h"
#include "script/library/arguments.h"

// Places: the variables, indices and properties that a script can write, and reading through an index.
namespace qm::script {

// Recurses into child 0 before adding its own step, so steps run from the root inwards: `a[1].b`
// gives the slot of `a`, then key 1, then property `b`. False means that the node names no place,
// which the caller reports in its own words; an unknown variable or an unbound `this` is raised
// here. With `through_optional` false, an optional step also makes the answer false.
Result<bool, Interrupt> Interpreter::place_of(const Node& node, Place& place, bool through_optional) {
  if (node.kind == NodeKind::Variable) {
    Scope::Slot* slot = find_variable(node);
    if (slot == nullptr) {
      return raise(ErrorKind::VariableNotFound, "Variable not found: " + name_text(node.name), node.position);
    }
    place.slot = slot;
    return true;
  }
  if (node.kind == NodeKind::This) {
    if (this_ == nullptr) return raise(ErrorKind::UnboundThis, "'this' is not bound", node.position);
    // A null slot stands for `this` from here on. `resolve`, `read_place` and `assign_to` then
    // dereference `this_` without testing it, so the check above has to come first.
    place.slot = nullptr;
    return true;
  }
  if ((node.kind == NodeKind::Index || node.kind == NodeKind::Property) && (through_optional || !node.optional)) {
    if (!TRY_FLOW(place_of(*node.child(0), place, through_optional))) return false;
    if (node.kind == NodeKind::Index) {
      // The holder's own keys have been evaluated by the recursion above, so keys run from left to
      // right. The key is stored flattened because later code tests the type of `step.key`
      // directly.
      Value key = TRY_FLOW(eval(*node.child(1)));
      place.steps.push_back({false, node.optional, 0, key.flattened(), node.position});
    } else {
      place.steps.push_back({true, node.optional, node.name, Value(), node.position});
    }
    return true;
  }
  return false;
}

// Follows the first `steps` steps and returns a pointer to each value passed, root first, so the
// chain has one entry more than there are steps and is never empty. A missing key or a wrong type
// raises and does not yield an empty value, as reading does.
Result<Interpreter::Chain, Interrupt> Interpreter::resolve(Place& place, std::size_t steps, bool create) {
  Chain chain;
  Value* here = place.slot != nullptr ? &place.slot->value.cell() : &this_->cell();
  chain.push_back(here);
  for (std::size_t i = 0; i < steps; ++i) {
    const Step& step = place.steps[i];
    Value& container = here->cell();
    if (container.is(Type::Map) && (step.property || step.key.is(Type::String))) {
      const std::string& key = step.property ? name_text(step.name) : step.key.as_string();
      Map& entries = container.map_mut();
      auto found = entries.find(key);
      if (found == entries.end()) {
        // `create` covers the last step alone. For `x.a.b` with two steps, a missing `b` is added
        // with an empty value, while a missing `a` raises even then.
        if (!create || i + 1 != steps) {
          return raise(ErrorKind::PropertyNotFound, "Property not found: " + key, step.at);
        }
        found = entries.emplace(key, Value()).first;
        container.adjust(entry_sizes(key), {});
      }
      here = &found->second;
    } else if (container.is(Type::Array) && !step.property && step.key.is(Type::Int)) {
      Array& items = container.array_mut();
      std::int64_t index = step.key.as_int();
      const auto size = static_cast<std::int64_t>(items.size());
      // A negative index counts from the end: with 3 elements, -1 becomes 2, and -4 becomes -1,
      // which is refused. The message shows the index as the script gave it.
      if (index < 0) index += size;
      if (index < 0 || index >= size) {
        return raise(ErrorKind::IndexOutOfBounds,
                     fmt::format("Array index {} out of bounds: only {} elements", step.key.as_int(), size), step.at);
      }
      here = &items[static_cast<std::size_t>(index)];
    } else {
      // Getters are not tried here: the chain needs the address of a stored value, and a getter's
      // result has none. `read_place` is the one that calls them.
      return raise(ErrorKind::MismatchedType,
                   fmt::format("Cannot {} a {} here", step.property ? "read a property of" : "index into",
                               container.type_name()),
                   step.at);
    }
    chain.push_back(here);
  }
  return chain;
}

// Passes a finished write up the chain. `before` must match the chain entry for entry and be
// measured before the write. Going from the innermost outwards matters, since each container's new
// total has to include the change below it before its own parent is told.
Result<void, Interrupt> Interpreter::settle(Chain& chain, const ChainSizes& before, Position at) {
  for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->cell().adjust(chain[i]->sizes(), before[i]);
  TRY_SIZE(*chain.front(), at);
  return {};
}

// Every container on the way was made the only holder of its contents as `resolve` went down, so the totals are
// adjusted in place; a write that changes no total, as a number over a number, touches none of them.
void Interpreter::replace_element(std::span<Value* const> chain, Value value) {
  Value& element = *chain.back();
  if (!element.is_heap() && !value.is_heap()) {
    element = std::move(value);
    return;
  }
  // Both sizes are taken before the move, which empties `value` and overwrites the old element.
  const Sizes added = value.sizes();
  const Sizes removed = element.sizes();
  element = std::move(value);
  if (added == removed) return;
  // Replacing one element shifts every container above it by the same amount, so one pair of sizes
  // serves them all. If 4 bytes give way to 10, each goes up by 6. The limit is not checked here;
  // callers check the front of the chain afterwards.
  for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->cell().adjust(added, removed);
}

// Brings the total of `array` itself up to date and no other. Containers around it are left to the
// `settle` that `assign_to` runs after `set_index`.
Result<void, Interrupt> Interpreter::set_array_item(Value& array, std::int64_t raw, const Value& value, Position at) {
  const auto size = static_cast<std::int64_t>(array.as_array().size());
  const std::int64_t index = raw < 0 ? raw + size : raw;
  if (index < 0 || index >= size) {
    return raise(ErrorKind::IndexOutOfBounds, fmt::format("Array index {} out of bounds: only {} elements", raw, size),
                 at);
  }
  const Sizes added = value.sizes();
  Value& slot = array.array_mut()[static_cast<std::size_t>(index)];
  const Sizes removed = slot.sizes();
  slot = value.flattened();
  array.adjust(added, removed);
  return {};
}

namespace {

// Writes a bool into one bit of `field` or an integer into a range of its bits, as `key` picks.
Result<std::uint64_t, Interrupt> write_bit_field(std::uint64_t field, unsigned width, const Value& key,
                                                 const Value& value, Position at) {
  // Works out the new field without storing it, so when a check fails the caller's integer or tag
  // is still unchanged. `width` bounds the positions: 64 for an integer, 32 for a tag.
  const Value& given = value.flat();
  if (key.is(Type::Range) || key.is(Type::RangeInclusive)) {
    if (!given.is(Type::Int)) return raise(ErrorKind::MismatchedType, "A range of bits is an integer", at);
    return write_bits(field, bits_of_range(key, width), static_cast<std::uint64_t>(given.as_int()));
  }
  if (!key.is(Type::Int)) {
    return raise(ErrorKind::MismatchedType, fmt::format("Cannot index a bit field with a {}", key.type_name()), at);
  }
  if (!given.is(Type::Bool)) return raise(ErrorKind::MismatchedType, "A bit is a bool", at);
  const auto bit = bit_at(key.as_int(), width);
  if (!bit) {
    return raise(ErrorKind::IndexOutOfBounds, fmt::format("Bit-field index {} out of bounds", key.as_int()), at);
  }
  return write_bits(field, *bit, given.as_bool() ? 1 : 0);
}

}  // namespace

// Writes through one last step, where `target` is the container and not the element. The order of
// the tests counts: maps come first, so a map with a `tag` key gets an ordinary entry, and only
// other types reach the tag setter. The caller measures `target` beforehand and settles the
// containers above it.
Result<void, Interrupt> Interpreter::set_index(Value& target, const Step& step, Value value) {
  Value& container = target.cell();
  const Position at = step.at;
  if (container.is(Type::Map) && (step.property || step.key.is(Type::String))) {
    const std::string key = step.property ? name_text(step.name) : step.key.as_string();
    Map& entries = container.map_mut();
    const Sizes added = value.sizes();
    auto found = entries.find(key);
    // A new entry costs its key as well as its value, while an overwritten one changes the total
    // only by the difference between the values.
    if (found == entries.end()) {
      entries.emplace(key, std::move(value));
      container.adjust(added + entry_sizes(key), {});
    } else {
      const Sizes removed = found->second.sizes();
      found->second = std::move(value);
      container.adjust(added, removed);
    }
    return {};
  }
  // A value that is not an integer skips this branch and ends in the property error below. An
  // integer that `tag_value` refuses raises an arithmetic error and leaves the old tag.
  if (step.property && name_text(step.name) == "tag" && value.flat().is(Type::Int)) {
    const auto tag = tag_value(value.flat().as_int());
    if (!tag) return raise(ErrorKind::Arithmetic, tag.error().message, at);
    container.set_tag(*tag);
    return {};
  }
  if (step.property) {
    return raise(ErrorKind::PropertyNotFound,
                 fmt::format("Cannot set the property {} of a {}", name_text(step.name), container.type_name()), at);
  }
  if (container.is(Type::Int) && (step.key.is(Type::Range) || step.key.is(Type::RangeInclusive))) {
    const auto bits =
        TRY_FLOW(write_bit_field(static_cast<std::uint64_t>(container.as_int()), 64, step.key, value, at));
    container = Value(static_cast<std::int64_t>(bits));
    return {};
  }
  if (container.is(Type::String) && (step.key.is(Type::Range) || step.key.is(Type::RangeInclusive))) {
    const Value& given = value.flat();
    if (!given.is(Type::String) && !given.is(Type::Char)) {
      return raise(ErrorKind::MismatchedType, "A sub-string is replaced by a string", at);
    }
    // Ranges count characters and not bytes, so the text is decoded first. With "héllo" and a span
    // of start 1 and length 2, writing "a" keeps "h" and "lo" and gives "halo". The text may grow
    // or shrink, which is why the caller compares sizes afterwards.
    const std::u32string chars = decode_utf8(container.as_string());
    const library::Span span = library::range_span(step.key, chars.size());
    std::string text;
    for (std::size_t i = 0; i < span.start; ++i) append_char(text, chars[i]);
    if (given.is(Type::Char)) {
      append_char(text, given.as_char());
    } else {
      text += given.as_string();
    }
    for (std::size_t i = span.start + span.length; i < chars.size(); ++i) append_char(text, chars[i]);
    container = Value(std::move(text));
    return {};
  }
  if (!step.key.is(Type::Int)) {
    return raise(ErrorKind::MismatchedType,
                 fmt::format("Cannot index a {} with a {}", container.type_name(), step.key.type_name()), at);
  }
  const std::int64_t raw = step.key.as_int();
  // The size is a parameter because the unit differs by type: bytes for a BLOB, decoded characters
  // for a string.
  auto position_in = [&](std::int64_t size) -> std::optional<std::size_t> {
    std::int64_t index = raw < 0 ? raw + size : raw;
    if (index < 0 || index >= size) return std::nullopt;
    return static_cast<std::size_t>(index);
  };
  switch (container.type()) {
    case Type::Array: return set_array_item(container, raw, value, at);
    case Type::Blob: {
      const auto index = position_in(static_cast<std::int64_t>(container.as_blob().size()));
      if (!index) return raise(ErrorKind::IndexOutOfBounds, fmt::format("BLOB index {} out of bounds", raw), at);
      if (!value.flat().is(Type::Int)) return raise(ErrorKind::MismatchedType, "A BLOB holds integers", at);
      // The cast keeps the low eight bits: 300 is stored as 44 and -1 as 255.
      container.blob_mut()[*index] = static_cast<std::uint8_t>(value.flat().as_int());
      return {};
    }
    case Type::String: {
      if (!value.flat().is(Type::Char)) return raise(ErrorKind::MismatchedType, "A string holds characters", at);
      std::u32string chars = decode_utf8(container.as_string());
      const auto index = position_in(static_cast<std::int64_t>(chars.size()));
      if (!index) return raise(ErrorKind::IndexOutOfBounds, fmt::format("String index {} out of bounds", raw), at);
      chars[*index] = value.flat().as_char();
      // A character may take a different number of bytes from the one it replaces, so the whole
      // text is encoded again instead of being patched in place.
      std::string text;
      for (const char32_t c : chars) append_char(text, c);
      container = Value(std::move(text));
      return {};
    }
    case Type::Int: {
      const auto bits =
          TRY_FLOW(write_bit_field(static_cast<std::uint64_t>(container.as_int()), 64, step.key, value, at));
      container = Value(static_cast<std::int64_t>(bits));
      return {};
    }
    default: return raise(ErrorKind::MismatchedType, fmt::format("Cannot index into a {}", container.type_name()), at);
  }
}

// `x.tag[i] = b` and `x.tag[a..b] = n`: a tag is a field of 32 bits.
Flow Interpreter::write_tag_bits(Value& holder, Op op, const Step& step, Value value) {
  // Going through the unsigned 32-bit type keeps a negative tag from spreading its sign into the
  // upper half of the 64-bit field: -1 becomes 32 set bits, not 64.
  const auto tag = static_cast<std::uint32_t>(holder.tag());
  if (op != Op::None) {
    const Value current = TRY_FLOW(index_of(Value(std::int64_t{holder.tag()}), step.key, step.at));
    value = TRY_FLOW(binary_op(op, current, value, step.at, engine_.limits.max_string_bytes));
  }
  const auto bits = TRY_FLOW(write_bit_field(tag, 32, step.key, value, step.at));
  holder.set_tag(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
  return Value();
}

// Plain variables are finished here for `=` and for operators on numbers. Other operators on a
// variable go on to `assign_through_place`, as do properties, while index targets try
// `assign_element` first.
Flow Interpreter::eval_assign(const Node& node) {
  const Node& target = *node.child(0);
  std::optional<Value> evaluated;  // the right side, when a plain variable's road below has taken it already
  if (target.kind == NodeKind::Variable) {
    // A literal or a variable on the right is read where it is: finding the target changes nothing.
    Value held;
    const Value* right = leaf(*node.child(1));
    if (right == nullptr) {
      if (!TRY_FLOW(quick_binary(*node.child(1), held))) held = TRY_FLOW(eval(*node.child(1)));
      right = &held;
    }
    const Value& value = *right;
    // The right side has already run by now, so its effects, or its own error, come before an
    // unknown or constant target is reported.
    Scope::Slot* slot = find_variable(target);
    if (slot == nullptr) {
      return raise(ErrorKind::VariableNotFound, "Variable not found: " + name_text(target.name), target.position);
    }
    if (slot->constant) {
      return raise(ErrorKind::AssignmentToConstant, "Cannot modify constant " + name_text(slot->name), node.position);
    }
    Value& current = slot->value.cell();
    if (node.op == Op::None) {
      current = value.flattened();
      TRY_SIZE(current, node.position);
      return Value();
    }
    const Value& operand = value.flat();
    if (Value quick; quick_number_op(node.op, current, operand, quick)) {
      current = quick;
      return Value();
    }
    // Integers that the quick road turned down get the full operator. If that raises, the macro
    // returns before the assignment, and the variable keeps its old value.
    if (current.is(Type::Int) && operand.is(Type::Int)) {
      current = TRY_FLOW(binary_op(node.op, current, operand, node.position, engine_.limits.max_string_bytes));
      return Value();
    }
    // Handing the value on keeps the right side from running twice, as in `x += f()` where `x`
    // holds text.
    evaluated = value;
  } else if (target.kind == NodeKind::Index) {
    return assign_element(node);
  }
  return assign_through_place(node, std::move(evaluated));
}

// Settles everything about the target before evaluating the right side: the place, its constness
// and its optional steps. `evaluated` is filled when the caller has run the right side already,
// and it must not run again.
Flow Interpreter::assign_through_place(const Node& node, std::optional<Value> evaluated) {
  const Node& target = *node.child(0);
  Place place;
  if (!TRY_FLOW(place_of(target, place, true))) {
    return raise(ErrorKind::AssignmentToConstant, "Cannot assign to this expression", node.position);
  }
  if (place.slot != nullptr && place.slot->constant) {
    return raise(ErrorKind::AssignmentToConstant, "Cannot modify constant " + name_text(place.slot->name),
                 node.position);
  }
  // `x?.a = v` and `x?[i] = v` do nothing, the right side not even evaluated, where x is ().
  for (std::size_t i = 0; i < place.steps.size(); ++i) {
    // Reading `i` steps gives the value that step `i` would be applied to. In `x.a?.b = v` the
    // optional step is number 1, so `x.a` is read; a missing `a` reads as () and ends the
    // assignment too.
    if (place.steps[i].optional && TRY_FLOW(read_place(place, i)).is_unit()) return Value();
  }
  return assign_to(node, place, evaluated ? *std::move(evaluated) : TRY_FLOW(eval(*node.child(1))));
}

// A short road for up to four plain index levels on a variable that is not constant, with integer
// keys that need no evaluation. Leaving for `assign_through_place` is allowed only before the
// right side is evaluated, because that function evaluates it itself; later exits use
// `assign_by_keys`, which takes the value along.
Flow Interpreter::assign_element(const Node& node) {
  constexpr std::size_t kMost = 4;
  // The index nodes, outermost first, down to the variable.
  const Node* levels[kMost];
  std::size_t depth = 0;
  const Node* root = node.child(0);
  for (; root->kind == NodeKind::Index; root = root->child(0)) {
    // The depth test comes before the store below and so keeps `levels` within its bounds: a fifth
    // index goes the general road.
    if (root->optional || depth == kMost || !is_leaf(*root->child(1))) return assign_through_place(node, std::nullopt);
    levels[depth++] = root;
  }
  if (root->kind != NodeKind::Variable) return assign_through_place(node, std::nullopt);
  Scope::Slot* slot = find_variable(*root);
  if (slot == nullptr || slot->constant) return assign_through_place(node, std::nullopt);
  // The keys are read first, innermost first, as `place_of` reads them: integers here, other keys go the general
  // road.
  std::int64_t keys[kMost];
  // `levels` runs from the outside in, so it is read backwards. For `x[1][2]`, `levels[0]` holds
  // the key 2 and `levels[1]` the key 1, and `keys` becomes 1, 2, the order of the walk.
  for (std::size_t k = 0; k < depth; ++k) {
    const Value* key = leaf(*levels[depth - 1 - k]->child(1));
    if (key == nullptr || !key->is(Type::Int)) return assign_through_place(node, std::nullopt);
    keys[k] = key->as_int();
  }
  Value value;
  if (const Value* right = leaf(*node.child(1))) {
    value = right->flat();
  } else if (!TRY_FLOW(quick_binary(*node.child(1), value))) {
    value = TRY_FLOW(eval(*node.child(1)));
    if (value.is_shared()) value = value.flattened();
  }
  // Down to the element, each array made the only holder of its items on the way.
  Value* chain[kMost + 1];
  chain[0] = &slot->value.cell();
  for (std::size_t k = 0; k < depth; ++k) {
    Value& container = chain[k]->cell();
    // A container that is not an array counts as size 0 here, so `as_array` is not called on it.
    // The test below then sends it to the general code, which can index text, BLOBs and integers,
    // or raises.
    const auto size = container.is(Type::Array) ? static_cast<std::int64_t>(container.as_array().size()) : 0;
    const std::int64_t index = keys[k] < 0 ? keys[k] + size : keys[k];
    if (!container.is(Type::Array) || index < 0 || index >= size) [[unlikely]]
      return assign_by_keys(node, *slot, std::span(levels, depth), keys, std::move(value));
    chain[k + 1] = &container.array_mut()[static_cast<std::size_t>(index)];
  }
  Value& element = *chain[depth];
  // Text, an array or a BLOB that grows grows in place there, rather than as a copy each time.
  if (node.op == Op::Add && element.is_heap() && !element.is(Type::Map)) {
    return assign_by_keys(node, *slot, std::span(levels, depth), keys, std::move(value));
  }
  if (node.op != Op::None) {
    Value combined;
    if (!quick_number_op(node.op, element, value, combined)) {
      combined = TRY_FLOW(compound_op(node.op, element, value, node.position, engine_.limits.max_string_bytes));
      // The result is checked before it is stored, so one that is too large raises with the
      // element unchanged.
      TRY_SIZE(combined, node.position);
    }
    value = std::move(combined);
  }
  // A number written over a number changes no total, and so keeps every limit that the containers kept.
  if (!element.is_heap() && !value.is_heap()) {
    element = std::move(value);
    return Value();
  }
  replace_element(std::span(chain, depth + 1), std::move(value));
  TRY_SIZE(*chain[0], node.position);
  return Value();
}

// Rebuilds the steps that `place_of` would have made, from keys already read, so neither the keys
// nor the right side are evaluated again. `keys` runs from the root inwards and `levels` the other
// way, hence the reversed subscript. No step is optional, since `assign_element` turns such nodes
// away.
Flow Interpreter::assign_by_keys(const Node& node, Scope::Slot& slot, std::span<const Node* const> levels,
                                 const std::int64_t* keys, Value value) {
  Place place{&slot, {}};
  for (std::size_t k = 0; k < levels.size(); ++k) {
    place.steps.push_back({false, false, 0, Value(keys[k]), levels[levels.size() - 1 - k]->position});
  }
  return assign_to(node, place, std::move(value));
}

// Every general road ends here with its place found and its value evaluated. Bits of a tag are
// handled first, then operators, then a write to the root itself, then array elements, and what is
// left goes through `set_index`.
Flow Interpreter::assign_to(const Node& node, Place& place, Value value) {
  const std::size_t steps = place.steps.size();
  // A tag is not a stored value that a chain could point to, so the walk stops at its holder. For
  // `x.a.tag[3]` the steps are `a`, `tag` and 3, and one step is resolved. If the holder is a map,
  // `tag` is an ordinary entry and the code below takes over.
  if (steps >= 2 && !place.steps.back().property && place.steps[steps - 2].property &&
      name_text(place.steps[steps - 2].name) == "tag") {
    auto chain = TRY_FLOW(resolve(place, steps - 2, false));
    Value& holder = chain.back()->cell();
    if (!holder.is(Type::Map)) return write_tag_bits(holder, node.op, place.steps.back(), std::move(value));
  }
  if (node.op != Op::None) {
    // An operator needs a value to start from, so the whole path must exist: `m.n += 1` raises
    // where `m` has no `n`, while `m.n = 1` adds it.
    auto chain = TRY_FLOW(resolve(place, steps, false));
    Value& current = chain.back()->cell();
    // Appending to text or an array that nothing else holds happens in place, in a variable or an element alike,
    // and the containers on the way take in what it added.
    const auto grown = [&](const Sizes& added) -> Flow {
      for (std::size_t i = chain.size() - 1; i > 0; --i) chain[i - 1]->cell().adjust(added, {});
      TRY_SIZE(*chain.front(), node.position);
      return Value();
    };
    if (node.op == Op::Add && current.is(Type::String) && current.type() == value.flat().type()) {
      const Value& tail = value.flat();
      const std::uint64_t limit = engine_.limits.max_string_bytes;
      // Tested before appending, so the text is unchanged when this raises. With a limit of 10, 8
      // bytes take 2 more but not 3; a limit of 0 means none.
      if (limit != 0 && current.as_string().size() + tail.as_string().size() > limit) {
        return raise(ErrorKind::DataTooLarge, "Length of string", node.position);
      }
      current.string_mut() += tail.as_string();
      return grown(Sizes{.bytes = tail.as_string().size()});
    }
    if (node.op == Op::Add && current.is(Type::Array) && value.flat().is(Type::Array)) {
      // Holding the tail separately matters for `a += a`: `array_mut` then gives the target items
      // of its own, and the insert does not read from the array that it is growing.
      const Value tail = value.flattened();
      current.array_mut().insert(current.array_mut().end(), tail.as_array().begin(), tail.as_array().end());
      current.adjust(tail.sizes(), {});
      TRY_SIZE(current, node.position);
      return grown(tail.sizes());
    }
    if (node.op == Op::Add && current.is(Type::Blob) && steps == 0) {
      const std::size_t length = current.as_blob().size();
      if (append_to_blob(current.blob_mut(), value)) {
        // The bytes are already in place when the size is checked, so a BLOB over the limit is cut
        // back to its old length before the error goes out. If `append_to_blob` declines the
        // value, the general operator below gets it.
        if (auto size = check_size(current, node.position); !size) {
          current.blob_mut().resize(length);
          return raise(std::move(size).error());
        }
        return Value();
      }
    }
    Value combined = TRY_FLOW(compound_op(node.op, current, value, node.position, engine_.limits.max_string_bytes));
    TRY_SIZE(combined, node.position);
    if (steps != 0) {
      // The steps led to an array's element or a map's entry, which takes the result where it is: working out
      // the operator ran no script, so the path still holds.
      replace_element(std::span(chain.begin(), chain.size()), std::move(combined));
      TRY_SIZE(*chain.front(), node.position);
      return Value();
    }
    // With no steps, the result is stored by the plain write to the root just below.
    value = std::move(combined);
  }
  if (steps == 0) {
    Value& slot = place.slot != nullptr ? place.slot->value.cell() : this_->cell();
    slot = value.flattened();
    TRY_SIZE(slot, node.position);
    return Value();
  }
  // Stops one step short, because the last step may have no value to point to yet: a new map key,
  // or a byte, character or bit inside its container.
  auto chain = TRY_FLOW(resolve(place, steps - 1, false));
  const Step& last = place.steps.back();
  Value& container = chain.back()->cell();
  // An array element can be pointed to, so `replace_element` adjusts the totals from the old and
  // new element, without measuring every container on the path.
  if (container.is(Type::Array) && !last.property && last.key.is(Type::Int)) {
    const std::int64_t raw = last.key.as_int();
    const auto size = static_cast<std::int64_t>(container.as_array().size());
    const std::int64_t index = raw < 0 ? raw + size : raw;
    if (index < 0 || index >= size) {
      return raise(ErrorKind::IndexOutOfBounds,
                   fmt::format("Array index {} out of bounds: only {} elements", raw, size), last.at);
    }
    chain.push_back(&container.array_mut()[static_cast<std::size_t>(index)]);
    replace_element(std::span(chain.begin(), chain.size()), value.flattened());
    TRY_SIZE(*chain.front(), node.position);
    return Value();
  }
  // `set_index` may replace a whole container with one of another size, so the old sizes are noted
  // first. If `x[0]` is "abc", writing 'é' to `x[0][1]` makes it 4 bytes long, and `settle` adds
  // the extra byte to `x`.
  ChainSizes before;
  for (Value* v : chain) before.push_back(v->sizes());
  TRY_FLOW(set_index(*chain.back(), last, std::move(value)));
  TRY_FLOW(settle(chain, before, node.position));
  return Value();
}

// ---- reading indices and properties ----

Flow Interpreter::index_of(const Value& holder, const Value& key_value, Position at) {
  // Works on the flat values, so callers may pass either side as it is. A missing map key reads as
  // an empty value, while positions out of range raise.
  const Value& object = holder.flat();
  const Value& key = key_value.flat();
  if (object.is(Type::Map)) {
    if (!key.is(Type::String) && !key.is(Type::Char)) {
      return raise(ErrorKind::MismatchedType, fmt::format("A map is indexed by a string, not a {}", key.type_name()),
                   at);
    }
    std::string name;
    // A character serves as a key of one character, so 'a' finds the entry "a".
    if (key.is(Type::Char)) append_char(name, key.as_char());
    const auto found = object.as_map().find(key.is(Type::String) ? key.as_string() : name);
    if (found == object.as_map().end()) return Value();
    return found->second.flat();
  }
  if (object.is(Type::Int) && (key.is(Type::Range) || key.is(Type::RangeInclusive))) {
    return Value(
        static_cast<std::int64_t>(read_bits(static_cast<std::uint64_t>(object.as_int()), bits_of_range(key, 64))));
  }
  // A range of characters is a sub-string, as `sub_string` takes it.
  if (object.is(Type::String) && (key.is(Type::Range) || key.is(Type::RangeInclusive))) {
    const std::u32string chars = decode_utf8(object.as_string());
    // The loop below does not test its bounds; it relies on the span lying within the length
    // passed here.
    const library::Span span = library::range_span(key, chars.size());
    std::string text;
    for (std::size_t i = span.start; i < span.start + span.length; ++i) append_char(text, chars[i]);
    return Value(std::move(text));
  }
  if (!key.is(Type::Int)) {
    return raise(ErrorKind::MismatchedType,
                 fmt::format("Cannot index a {} with a {}", object.type_name(), key.type_name()), at);
  }
  const std::int64_t raw = key.as_int();
  auto position_in = [&](std::int64_t size) -> std::optional<std::size_t> {
    const std::int64_t index = raw < 0 ? raw + size : raw;
    if (index < 0 || index >= size) return std::nullopt;
    return static_cast<std::size_t>(index);
  };
  switch (object.type()) {
    case Type::Array: {
      const auto index = position_in(static_cast<std::int64_t>(object.as_array().size()));
      if (!index) {
        return raise(ErrorKind::IndexOutOfBounds,
                     fmt::format("Array index {} out of bounds: only {} elements", raw, object.as_array().size()), at);
      }
      return object.as_array()[*index].flat();
    }
    case Type::Blob: {
      const auto index = position_in(static_cast<std::int64_t>(object.as_blob().size()));
      if (!index) return raise(ErrorKind::IndexOutOfBounds, fmt::format("BLOB index {} out of bounds", raw), at);
      return Value(std::int64_t{object.as_blob()[*index]});
    }
    case Type::String: {
      const std::string& text = object.as_string();
      std::string_view rest = text;
      // Counting from the front can stop at the wanted character: index 2 decodes three and leaves
      // the rest. A negative index needs the total first, so the whole text is decoded.
      if (raw >= 0) {
        for (std::int64_t i = 0; !rest.empty(); ++i) {
          const char32_t c = take_char(rest);
          if (i == raw) return Value(c);
        }
      } else {
        const std::u32string chars = decode_utf8(text);
        if (const auto index = position_in(static_cast<std::int64_t>(chars.size()))) return Value(chars[*index]);
      }
      return raise(ErrorKind::IndexOutOfBounds,
                   fmt::format("String index {} out of bounds: only {} characters", raw, char_count(text)), at);
    }
    case Type::Int: {
      const auto bit = bit_at(raw, 64);
      if (!bit) return raise(ErrorKind::IndexOutOfBounds, fmt::format("Bit-field index {} out of bounds", raw), at);
      return Value(read_bits(static_cast<std::uint64_t>(object.as_int()), *bit) != 0);
    }
    default: return raise(ErrorKind::MismatchedType, fmt::format("Cannot index into a {}", object.type_name()), at);
  }
}

// Reads without making anything a sole holder, unlike `resolve`. Zero steps give the root, and a
// count beyond the path is cut to its length. Properties of values other than maps go through the
// engine's getters, which may fail.
Flow Interpreter::read_place(const Place& place, std::size_t steps) {
  Value here = place.slot != nullptr ? place.slot->value.flat() : this_->flat();
  for (const Step& step : std::span(place.steps.begin(), std::min(steps, place.steps.size()))) {
    if (!step.property) {
      here = TRY_FLOW(index_of(here, step.key, step.at));
    } else if (here.is(Type::Map)) {
      const auto found = here.as_map().find(name_text(step.name));
      // The choice yields a value of its own before `here` is overwritten, so the entry survives
      // letting go of the map that it came from.
      here = found == here.as_map().end() ? Value() : found->second.flat();
    } else if (const Native* getter = engine_.getter(step.name, here.type())) {
      // The getter works on `here` itself, which is replaced only after the call has returned.
      Value* args[] = {&here};
      here = TRY_FLOW(call_native(*getter, args, step.at));
    } else {
      return raise(ErrorKind::PropertyNotFound,
                   fmt::format("Property not found: {} of {}", name_text(step.name), here.type_name()), step.at);
    }
  }
  return here;
}

}  // namespace qm::script
