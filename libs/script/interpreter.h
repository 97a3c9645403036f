#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <expected>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "script/engine.h"

/// The tree-walking evaluator behind `Engine`: one for each run, and for the calls that host functions make back into
/// the script during it.
namespace qm::script {

/// Why evaluation left a node early: an error, or a jump that an enclosing loop, function or run takes.
struct Interrupt {
  enum class Kind : std::uint8_t { Error, Break, Continue, Return, Exit } kind;
  Value value;
  std::unique_ptr<ScriptError> error;

  Interrupt(Kind k, Value v, std::unique_ptr<ScriptError> e) : kind(k), value(std::move(v)), error(std::move(e)) {}
  Interrupt(Interrupt&&) noexcept = default;
  Interrupt& operator=(Interrupt&&) noexcept = default;
  // Out of line, so that passing a value on, the common case, stays small where it is inlined.
  ~Interrupt();
};
using Flow = std::expected<Value, Interrupt>;

std::unexpected<Interrupt> raise(ErrorKind kind, std::string message, Position at);
std::unexpected<Interrupt> raise(ScriptError error);

/// The language's binary operators on values. A value joined with text shows in at most `text_limit` bytes (0: no
/// limit).
Flow binary_op(Op op, const Value& a, const Value& b, Position at, std::uint64_t text_limit);
/// `a op= b`: as `a = a op b`, but a BLOB takes in a byte, a BLOB, or the UTF-8 bytes of a character or text.
Flow compound_op(Op op, const Value& a, const Value& b, Position at, std::uint64_t text_limit);
/// What `a += b` adds to a BLOB, as above; false, and nothing added, for any other kind of value.
bool append_to_blob(Blob& bytes, const Value& tail);
/// The `to_string` form of a value (`to_debug` when `debug`), or the size-limit error as soon as it grows past
/// `limit` bytes (0: no limit).
Flow display_text(const Value& value, bool debug, std::uint64_t limit, Position at);

/// The everyday operations on two integers, done in place of `binary_op` where they cannot fail: false for any other
/// operation and on overflow, which `binary_op` then reports.
[[gnu::always_inline]] inline bool quick_int_op(Op op, std::int64_t a, std::int64_t b, Value& out) {
  std::int64_t r = 0;
  switch (op) {
    case Op::Add:
      if (__builtin_add_overflow(a, b, &r)) return false;
      out = Value(r);
      return true;
    case Op::Subtract:
      if (__builtin_sub_overflow(a, b, &r)) return false;
      out = Value(r);
      return true;
    case Op::Multiply:
      if (__builtin_mul_overflow(a, b, &r)) return false;
      out = Value(r);
      return true;
    case Op::Equal: out = Value(a == b); return true;
    case Op::NotEqual: out = Value(a != b); return true;
    case Op::Less: out = Value(a < b); return true;
    case Op::LessEqual: out = Value(a <= b); return true;
    case Op::Greater: out = Value(a > b); return true;
    case Op::GreaterEqual: out = Value(a >= b); return true;
    default: return false;
  }
}

/// `quick_int_op`, and the four arithmetic operators where a float is involved, as `binary_op` works them out.
[[gnu::always_inline]] inline bool quick_number_op(Op op, const Value& a, const Value& b, Value& out) {
  const Type ta = a.type(), tb = b.type();
  if (ta == Type::Int && tb == Type::Int) return quick_int_op(op, a.as_int(), b.as_int(), out);
  if ((ta != Type::Float && ta != Type::Int) || (tb != Type::Float && tb != Type::Int)) return false;
  const double x = ta == Type::Int ? static_cast<double>(a.as_int()) : a.as_float();
  const double y = tb == Type::Int ? static_cast<double>(b.as_int()) : b.as_float();
  switch (op) {
    case Op::Add: out = Value(x + y); return true;
    case Op::Subtract: out = Value(x - y); return true;
    case Op::Multiply: out = Value(x * y); return true;
    case Op::Divide: out = Value(x / y); return true;
    default: return false;
  }
}

// Inside the interpreter: passes an interruption up, or gives the value.
#define TRY_FLOW(...)                                                               \
  ({                                                                                \
    auto qm_flow = (__VA_ARGS__);                                                   \
    if (!qm_flow.has_value()) return ::std::unexpected(std::move(qm_flow).error()); \
    *std::move(qm_flow);                                                            \
  })

// Inside the interpreter: raises when a value is over the size limits.
#define TRY_SIZE(value, at)                                                                         \
  do {                                                                                              \
    if ((value).is_heap()) {                                                                        \
      if (auto qm_size = check_size(value, at); !qm_size) return raise(std::move(qm_size).error()); \
    }                                                                                               \
  } while (false)

/// A list kept in place up to `N` items and on the heap past them: the steps of a place and the containers on its
/// path, which are seldom more than a few, cost no allocation.
template <class T, std::size_t N>
class ShortList {
 public:
  ShortList() = default;
  ShortList(const ShortList& other) {
    for (const T& item : other) push_back(item);
  }
  ShortList(ShortList&& other) noexcept { take(other); }
  ShortList& operator=(const ShortList& other) {
    if (this != &other) {
      clear();
      for (const T& item : other) push_back(item);
    }
    return *this;
  }
  ShortList& operator=(ShortList&& other) noexcept {
    if (this != &other) {
      clear();
      take(other);
    }
    return *this;
  }
  ~ShortList() { clear(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }
  void push_back(T item) {
    if (size_ < N) {
      new (near() + size_) T(std::move(item));
    } else {
      if (size_ == N) {
        far_.reserve(2 * N);
        far_.assign(std::make_move_iterator(near()), std::make_move_iterator(near() + N));
        std::destroy_n(near(), N);
      }
      far_.push_back(std::move(item));
    }
    ++size_;
  }

 private:
  // The first `N` items are built in place only as they come: a list that holds a few costs no clearing of all.
  T* near() { return std::launder(reinterpret_cast<T*>(near_)); }
  const T* near() const { return std::launder(reinterpret_cast<const T*>(near_)); }
  T* data() { return size_ <= N ? near() : far_.data(); }
  const T* data() const { return size_ <= N ? near() : far_.data(); }
  void clear() {
    if (size_ <= N) std::destroy_n(near(), size_);
    far_.clear();
    size_ = 0;
  }
  void take(ShortList& other) {
    if constexpr (std::is_trivially_copyable_v<T>) {
      std::memcpy(near_, other.near_, sizeof near_);  // a fixed length copies in a few moves
    } else if (other.size_ <= N) {
      std::uninitialized_move_n(other.near(), other.size_, near());
    }
    if (other.size_ > N) {
      far_ = std::move(other.far_);
    }
    size_ = other.size_;
    other.clear();
  }
  alignas(T) std::byte near_[N * sizeof(T)];
  std::vector<T> far_;
  std::size_t size_ = 0;
};

class Interpreter {
 public:
  Interpreter(Engine& engine, Scope& scope, const Module* module);

  Flow run_statements(const Module& module);
  Flow call_named(Name name, std::vector<Value> args, Position at);
  // `share_scope` runs a named function in the caller's scope, as `call!` does.
  Flow call_value(const Value& function, std::vector<Value> args, Value* this_value, Position at,
                  bool share_scope = false);
  Result<void, ScriptError> check_size(const Value& value, Position at) const;

  static Result<Value, ScriptError> finish(Flow flow);

 private:
  Engine& engine_;
  Scope& scope_;
  const Module* module_;
  std::size_t base_ = 0;                   // where the current function's variables start
  std::size_t globals_ = ~std::size_t{0};  // the end of the top-level variables, once a function runs
  Value* this_ = nullptr;
  std::size_t depth_ = 0;
  std::vector<const ScriptError*> catching_;  // the errors of the catch blocks being run, for a bare `throw`

  friend class CallContext;

  // A leaf is read here, where the call is; any other node is counted and evaluated by `eval_node`.
  [[gnu::always_inline]] Flow eval(const Node& node) {
    switch (node.kind) {
      case NodeKind::Literal: return node.literal;
      case NodeKind::Variable: return read_variable(node);
      case NodeKind::Nothing: return Value();
      default: return eval_node(node);
    }
  }
  Flow eval_node(const Node& node);
  Flow eval_block(const Node& node);
  Flow eval_statements(const std::vector<std::unique_ptr<Node>>& statements);
  // Counts one operation; the limit and the progress callback are looked at only when they can matter.
  [[gnu::always_inline]] Result<void, Interrupt> count(Position at) {
    if (++engine_.operations_ >= engine_.next_check_) [[unlikely]]
      return count_slowly(at);
    return {};
  }
  Result<void, Interrupt> count_slowly(Position at);
  Flow eval_other(const Node& node);
  [[gnu::always_inline]] Result<void, Interrupt> push_variable(Name name, Value&& value, bool constant, Position at) {
    const std::size_t limit = engine_.limits.max_variables;
    if (limit != 0 && scope_.slots_.size() >= limit) [[unlikely]] {
      return too_many_variables(at);
    }
    if (value.is_shared()) value = value.flattened();
    scope_.slots_.push(name, std::move(value), constant);
    return {};
  }
  [[gnu::noinline, gnu::cold]] static Result<void, Interrupt> too_many_variables(Position at);
  // The newest variable of the node's name that the running function sees.
  [[gnu::always_inline]] Scope::Slot* find_variable(const Node& node) { return scope_.slots_.newest(node.name, base_); }
  [[gnu::always_inline]] Flow read_variable(const Node& node) {
    if (Scope::Slot* slot = find_variable(node)) return slot->value.flat();
    return variable_not_found(node);
  }
  // A name that no variable has: a pointer to the script's function of that name, or the error.
  [[gnu::noinline, gnu::cold]] Flow variable_not_found(const Node& node) const;
  static bool is_leaf(const Node& node) { return node.kind == NodeKind::Literal || node.kind == NodeKind::Variable; }
  // A literal, or a variable's value where it lives; none for any other node, or a variable that does not exist.
  [[gnu::always_inline]] const Value* leaf(const Node& node) {
    if (node.kind == NodeKind::Literal) return &node.literal;
    if (node.kind != NodeKind::Variable) return nullptr;
    Scope::Slot* slot = find_variable(node);
    return slot != nullptr ? &slot->value.flat() : nullptr;
  }
  // Whether evaluating `node` changes nothing: a literal, a variable, or indices into one by literals and variables.
  static bool pure(const Node& node) {
    const Node* n = &node;
    while (n->kind == NodeKind::Index) {
      if (!is_leaf(*n->child(1))) return false;
      n = n->child(0);
    }
    return is_leaf(*n);
  }
  // What a pure node reads, where it lives: a leaf, or an array's element or a map's entry that indices by leaves
  // reach. None for anything else, and where reading would fail, for `eval` to take and report.
  const Value* peek(const Node& node);
  // A binary operator on two numbers that literals, variables or elements hold, worked out where they are and
  // counted as `eval` counts it; false, having counted nothing, for any other node, which `eval` then takes.
  Result<bool, Interrupt> quick_binary(const Node& node, Value& out);
  // Counts the operations that evaluating the indices of `node`, itself included, would have counted.
  [[gnu::always_inline]] Result<void, Interrupt> count_indices(const Node& node) {
    for (const Node* n = &node; n->kind == NodeKind::Index; n = n->child(0)) TRY_FLOW(count(n->position));
    return {};
  }
  // An operator on two integers that are literals or variables, worked out without evaluating the node; false for
  // anything else, which `eval` takes. The caller counts the operation.
  [[gnu::always_inline]] bool quick_leaf_op(const Node& node, Value& out) {
    if (node.kind != NodeKind::Binary) return false;
    const Node& left = *node.child(0);
    const Node& right = *node.child(1);
    if (!is_leaf(left) || !is_leaf(right)) return false;
    const Value* a = leaf(left);
    const Value* b = leaf(right);
    return a != nullptr && b != nullptr && a->is(Type::Int) && b->is(Type::Int) &&
           quick_int_op(node.op, a->as_int(), b->as_int(), out);
  }
  // `eval`, through `quick_leaf_op` where it can.
  [[gnu::always_inline]] Flow eval_operand(const Node& node) {
    Value quick;
    if (!quick_leaf_op(node, quick)) return eval(node);
    TRY_FLOW(count(node.position));
    return quick;
  }
  // The one statement of a block that holds one and declares nothing, which `eval_block` runs as it is.
  static const Node* only_statement(const Node& block) {
    return block.kind == NodeKind::Block && !block.constant && block.children.size() == 1 ? block.child(0) : nullptr;
  }
  // The bool that a condition gives, or the error that it is none.
  [[gnu::always_inline]] inline Result<bool, Interrupt> condition_of(const Node& test);
  Result<bool, Interrupt> element_condition(const Node& test);
  // `eval`, going straight to the statement of a block that holds one and declares nothing.
  [[gnu::always_inline]] Flow eval_body(const Node& node) {
    if (node.kind != NodeKind::Block || node.constant || node.children.size() != 1) return eval(node);
    TRY_FLOW(count(node.position));
    return eval(*node.child(0));
  }

  bool writes_first_argument(const Node& node);
  std::optional<bool> variable_is_shared(const Node& node);
  Flow function_metadata(std::span<Value> args, Position at);
  Flow eval_call(const Node& node);
  Flow eval_method(const Node& node);
  Flow eval_assign(const Node& node);
  Flow eval_index(const Node& node);
  Flow eval_property(const Node& node);
  Flow eval_switch(const Node& node);
  Flow eval_for(const Node& node);
  Flow eval_loop(const Node& node);
  Flow eval_try(const Node& node);
  Flow eval_closure(const Node& node);

  // Runs a script function; a closure brings the variables it captured, as names and shared cells.
  Flow call_script(const FnDef& def, std::span<Value> args, Value* this_value, bool share_scope, Position at,
                   std::span<const Name> captured = {}, std::span<const Value> cells = {});
  // `call_script` inlined where a call of one argument found its function, the commonest call of all.
  [[gnu::always_inline]] inline Flow enter_script(const FnDef& def, std::span<Value> args, Value* this_value,
                                                  bool share_scope, Position at, std::span<const Name> captured = {},
                                                  std::span<const Value> cells = {});
  // A function's body, with `return` (and a stray `break` or `continue`) ending it.
  [[gnu::always_inline]] Flow eval_function_body(const Node& body);
  Flow call_native(const Native& native, std::span<Value*> args, Position at);
  Flow call_function(Name name, std::span<Value> args, const Node* cache, Position at, bool share_scope);
  Flow call_builtin(Name name, std::span<Value> args, Position at, bool share_scope, bool& handled);
  const Native* pick_native(Name name, std::span<Value*> args, const Node* cache) const;

  // A place that an assignment or a writing method reaches: a variable, then indices and properties.
  struct Step {
    bool property;
    bool optional;  // through `?.` or `?[`: when what it is taken from is (), the write does nothing
    Name name;
    Value key;
    Position at;
  };
  struct Place {
    Scope::Slot* slot = nullptr;  // none for `this`
    ShortList<Step, 4> steps;
  };
  // The containers from the root down a place, and their totals before a write.
  using Chain = ShortList<Value*, 5>;
  using ChainSizes = ShortList<Sizes, 5>;
  // Fills `place` with the place that `node` names, evaluating its indices in order; false when it names none.
  // `through_optional` takes `?.` and `?[` as steps too, where an assignment needs them.
  Result<bool, Interrupt> place_of(const Node& node, Place& place, bool through_optional = false);
  // Pointers from the root to the value that the steps reach; `create` adds a missing last map entry.
  Result<Chain, Interrupt> resolve(Place& place, std::size_t steps, bool create);
  // The value that the first `steps` steps reach.
  Flow read_place(const Place& place, std::size_t steps = SIZE_MAX);
  Result<void, Interrupt> set_array_item(Value& array, std::int64_t raw, const Value& value, Position at);
  Result<void, Interrupt> settle(Chain& chain, const ChainSizes& before, Position at);
  // Writes `value` over the element that `chain` ends in, the containers' totals following.
  void replace_element(std::span<Value* const> chain, Value value);
  // `a[i] = v` and `a[i][j] op= v`, with literals and variables for indices: the keys are read as `place_of` reads
  // them, before the right side, and the elements are reached in one walk after it. A target of another shape takes
  // `assign_through_place`.
  Flow assign_element(const Node& node);
  // An assignment through the place that its target names; `evaluated` is the right side when it was evaluated.
  Flow assign_through_place(const Node& node, std::optional<Value> evaluated);
  // `assign_element`'s general road: the place of the variable and of the keys as they were read, the index nodes
  // `levels` outermost first.
  [[gnu::noinline]] Flow assign_by_keys(const Node& node, Scope::Slot& slot, std::span<const Node* const> levels,
                                        const std::int64_t* keys, Value value);
  // The rest of an assignment once its place and value are known.
  Flow assign_to(const Node& node, Place& place, Value value);

  Flow index_of(const Value& object, const Value& index, Position at);
  Result<void, Interrupt> set_index(Value& container, const Step& step, Value value);
  Flow write_tag_bits(Value& holder, Op op, const Step& step, Value value);
};

}  // namespace qm::script
