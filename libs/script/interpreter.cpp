/*
 * Walks the syntax tree and works out each node's value. A `Flow` carries either a value or an
 * `Interrupt`, and errors, `return`, `break` and `continue` all travel as interrupts until a loop,
 * a `try` or `finish` takes them. `eval_node` counts the operation and dispatches the frequent
 * kinds, leaving the rest to `eval_other`. Variables sit on the scope's slot stack, and constructs
 * that declare some remember its height and cut it back when they end. Reads of variables and
 * elements first try `peek`, which points at the stored value instead of copying it, and fall back
 * to full evaluation.
 */
#include "script/interpreter.h"

#include <cmath>

#include "base/text.h"

namespace qm::script {

namespace {

// The return value says whether `v` is a boolean at all; its truth goes to `out`, which stays
// untouched otherwise. Numbers, strings and unit have no truth value here.
bool truthy(const Value& v, bool& out) {
  const Value& value = v.flat();
  if (!value.is(Type::Bool)) return false;
  out = value.as_bool();
  return true;
}

std::unexpected<Interrupt> not_bool(const Value& v, Position at) {
  return raise(ErrorKind::MismatchedType, fmt::format("Boolean value expected but gets {}", v.flat().type_name()), at);
}

// A switch case matches values of the same kind, or a number, integer or float, in a range of integers.
bool case_matches(const Value& subject, const Node& value) {
  // A range case is a binary node with two literal ends. For 1..5 an integer 4 and a float 4.5
  // match while 5 does not; 1..=5 takes 5 and 5.0 but not 5.5.
  if (value.kind == NodeKind::Binary) {
    const Value& low = value.child(0)->literal;
    const Value& high = value.child(1)->literal;
    if (!low.is(Type::Int) || !high.is(Type::Int)) return false;
    const auto within = [&](auto x, auto from, auto to) {
      return x >= from && (value.op == Op::Range ? x < to : x <= to);
    };
    if (subject.is(Type::Int)) return within(subject.as_int(), low.as_int(), high.as_int());
    if (subject.is(Type::Float))
      return within(subject.as_float(), static_cast<double>(low.as_int()), static_cast<double>(high.as_int()));
    return false;
  }
  // Outside ranges the types must agree, so a case of 1 does not match the float 1.0.
  if (subject.type() != value.literal.type()) return false;
  return subject == value.literal;
}

}  // namespace

Interrupt::~Interrupt() = default;

std::unexpected<Interrupt> raise(ScriptError error) {
  // The error is held through a pointer that the other interrupt kinds leave null. `finish` and
  // `eval_try` follow it only after seeing `Kind::Error`.
  return std::unexpected(Interrupt{Interrupt::Kind::Error, Value(), std::make_unique<ScriptError>(std::move(error))});
}
std::unexpected<Interrupt> raise(ErrorKind kind, std::string message, Position at) {
  return raise(ScriptError{.kind = kind, .message = std::move(message), .position = at});
}

std::unexpected<ScriptError> native_error(std::string text) {
  // The text is needed twice, so the copy for `value` is made before the move into `message`.
  Value value(text);
  return std::unexpected(ScriptError{.kind = ErrorKind::Native, .message = std::move(text), .value = std::move(value)});
}

Result<std::int32_t, ScriptError> tag_value(std::int64_t number) {
  // 2147483647 still fits, while 2147483648 is refused with an error that a script can catch.
  if (!std::in_range<std::int32_t>(number)) return native_error(fmt::format("{} is too large for 'i32'", number));
  return static_cast<std::int32_t>(number);
}

Interpreter::Interpreter(Engine& engine, Scope& scope, const Module* module)
    : engine_(engine), scope_(scope), module_(module) {}

// At the outermost level a `return` or an exit is an ordinary result. A `break` or `continue` that
// met no loop ends the run with unit instead of an error.
Result<Value, ScriptError> Interpreter::finish(Flow flow) {
  if (flow) return *std::move(flow);
  Interrupt& interrupt = flow.error();
  switch (interrupt.kind) {
    case Interrupt::Kind::Error: return std::unexpected(std::move(*interrupt.error));
    case Interrupt::Kind::Return:
    case Interrupt::Kind::Exit: return std::move(interrupt.value);
    case Interrupt::Kind::Break:
    case Interrupt::Kind::Continue: return Value();
  }
  return Value();
}

Result<void, ScriptError> Interpreter::check_size(const Value& value, Position at) const {
  const Limits& limits = engine_.limits;
  if (!value.is_heap()) return {};
  // The sizes are totals over nested values, so many small strings in one array can exceed the
  // string limit together. The limits are tested in a fixed order, and a value over several of
  // them reports the first.
  const Sizes sizes = value.sizes();
  auto too_large = [&](std::string_view what) {
    return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = std::string(what), .position = at});
  };
  if (limits.max_string_bytes != 0 && sizes.bytes > limits.max_string_bytes) return too_large("Length of string");
  if (limits.max_array_items != 0 && sizes.items > limits.max_array_items) return too_large("Size of array/BLOB");
  if (limits.max_map_entries != 0 && sizes.entries > limits.max_map_entries) return too_large("Size of object map");
  return {};
}

Result<void, Interrupt> Interpreter::count_slowly(Position at) {
  // The next check is scheduled before anything can return, so the count stays usable after an
  // error.
  engine_.schedule_check();
  const std::uint64_t ops = engine_.operations_;
  const Limits& limits = engine_.limits;
  if (limits.max_operations != 0 && ops > limits.max_operations) {
    return raise(ErrorKind::TooManyOperations, "Too many operations", at);
  }
  // The limit can bring a check at a count that is no multiple of the interval, so this test keeps
  // the callback to its own rhythm. With a limit of 5000, the callback runs at 4096 and the check
  // at 5001 only raises the error.
  if (ops % kProgressInterval == 0) {
    if (engine_.progress_) {
      // An empty answer lets the run go on. A value becomes part of a `Terminated` error, which no
      // `catch` can hold back.
      if (auto stop = engine_.progress_(ops)) {
        return raise(ScriptError{
            .kind = ErrorKind::Terminated, .message = "Script terminated", .position = at, .value = *std::move(stop)});
      }
    }
  }
  return {};
}

Result<void, Interrupt> Interpreter::too_many_variables(Position at) {
  return raise(ErrorKind::TooManyVariables, "Too many variables defined", at);
}

Flow Interpreter::variable_not_found(const Node& node) const {
  // A name that is no variable may still be a function of the module, and then reads as a pointer
  // to it. Variables thus hide functions of the same name.
  if (module_ != nullptr && module_->defines(node.name)) return Value::function(FnData{.name = name_text(node.name)});
  return raise(ErrorKind::VariableNotFound, "Variable not found: " + name_text(node.name), node.position);
}

Flow Interpreter::run_statements(const Module& module) {
  const std::size_t mark = scope_.slots_.size();
  (void)mark;
  return eval_statements(module.statements);
}

Flow Interpreter::eval_statements(const std::vector<std::unique_ptr<Node>>& statements) {
  Value last;
  // The list has the value of its last statement, and an empty list gives unit. An interrupt
  // leaves at once, skipping the remaining statements.
  for (const auto& statement : statements) last = TRY_FLOW(eval(*statement));
  return last;
}

// On a block node the `constant` flag says that the block declares variables.
Flow Interpreter::eval_block(const Node& node) {
  // A block that declares nothing leaves the scope as it found it.
  if (!node.constant) {
    if (node.children.size() == 1) return eval(*node.child(0));
    return eval_statements(node.children);
  }
  const std::size_t mark = scope_.slots_.size();
  // The flow is kept rather than passed on at once, because the block's variables must also go
  // when an error, `return` or `break` leaves it.
  Flow result = eval_statements(node.children);
  scope_.slots_.truncate(mark);
  return result;
}

// An element is read where it is, rather than copied out.
Result<bool, Interrupt> Interpreter::element_condition(const Node& test) {
  bool result = false;
  if (const Value* element = peek(test)) {
    // `peek` counts nothing, so the indices it stepped over are charged here. Without this,
    // reading in place would let a script run longer under the same operation limit.
    TRY_FLOW(count_indices(test));
    if (!truthy(*element, result)) return not_bool(*element, test.position);
    return result;
  }
  const Value value = TRY_FLOW(eval(test));
  if (!truthy(value, result)) return not_bool(value, test.position);
  return result;
}

// A comparison of two leaves is worked out in place.
inline Result<bool, Interrupt> Interpreter::condition_of(const Node& test) {
  // An element gets its own path because it can be tested through a pointer, with no copy of the
  // value.
  if (test.kind == NodeKind::Index) return element_condition(test);
  bool result = false;
  const Value value = TRY_FLOW(eval_operand(test));
  if (!truthy(value, result)) return not_bool(value, test.position);
  return result;
}

Flow Interpreter::eval_node(const Node& node) {
  // Counting comes before the work, so a node over the limit has no effect.
  TRY_FLOW(count(node.position));
  switch (node.kind) {
    case NodeKind::Binary: {
      // A literal or a variable is read where it is. The left one only when the right is one too: evaluating
      // anything else could change the variable, or free what it held, before the operator reads it.
      const Node& left = *node.child(0);
      const Node& right = *node.child(1);
      const Value* a = pure(right) ? peek(left) : nullptr;
      if (a != nullptr) TRY_FLOW(count_indices(left));
      // When the left operand could not be read in place, its value is kept in this local, and `a`
      // points into it. It must therefore live until the operator has run, whatever the right side
      // does to the variables.
      Flow held_a = a == nullptr ? eval(left) : Flow();
      if (!held_a) return std::unexpected(std::move(held_a).error());
      if (a == nullptr) a = &*held_a;
      // Nothing is evaluated between this read and the operator, so the right operand can be read
      // in place even when the left one was not.
      const Value* b = peek(right);
      if (b != nullptr) TRY_FLOW(count_indices(right));
      Flow held_b = b == nullptr ? eval(right) : Flow();
      if (!held_b) return std::unexpected(std::move(held_b).error());
      if (b == nullptr) b = &*held_b;
      // Results from this shortcut return without the size check below.
      if (Value quick; quick_number_op(node.op, *a, *b, quick)) return quick;
      // The operator receives the string limit itself, and the finished value is then measured
      // against all the size limits.
      Value result = TRY_FLOW(binary_op(node.op, *a, *b, node.position, engine_.limits.max_string_bytes));
      TRY_SIZE(result, node.position);
      return result;
    }
    case NodeKind::If: {
      if (TRY_FLOW(condition_of(*node.child(0)))) return eval_body(*node.child(1));
      // The third child is the `else` branch; without one, an `if` whose condition is false gives
      // unit.
      if (node.children.size() > 2) return eval_body(*node.child(2));
      return Value();
    }
    case NodeKind::Call: return eval_call(node);
    case NodeKind::Block: return eval_block(node);
    case NodeKind::Assign: return node.child(0)->kind == NodeKind::Index ? assign_element(node) : eval_assign(node);
    case NodeKind::Index: return eval_index(node);
    case NodeKind::Property: return eval_property(node);
    case NodeKind::MethodCall: return eval_method(node);
    case NodeKind::While:
    case NodeKind::DoWhile:
    case NodeKind::Loop: return eval_loop(node);
    case NodeKind::For: return eval_for(node);
    default: return eval_other(node);
  }
}

[[gnu::noinline]] Flow Interpreter::eval_other(const Node& node) {
  switch (node.kind) {
    // `eval` takes these itself, on its short path.
    case NodeKind::Literal:
    case NodeKind::Variable:
    case NodeKind::Nothing:
    case NodeKind::Binary:
    case NodeKind::If:
    case NodeKind::Call:
    case NodeKind::Block:
    case NodeKind::Assign:
    case NodeKind::Index:
    case NodeKind::Property:
    case NodeKind::MethodCall:
    case NodeKind::While:
    case NodeKind::DoWhile:
    case NodeKind::Loop:
    case NodeKind::For: break;
    case NodeKind::Interpolated: {
      const std::uint64_t limit = engine_.limits.max_string_bytes;
      std::string text;
      for (const auto& piece : node.children) {
        const Value value = TRY_FLOW(eval(*piece));
        if (value.is(Type::Blob)) {
          // A blob joins the text as characters, and bytes that are not valid UTF-8 are replaced
          // rather than raising an error.
          text += lossy_utf8(
              std::string_view(reinterpret_cast<const char*>(value.as_blob().data()), value.as_blob().size()));
        } else if (value.is(Type::String)) {
          text += value.as_string();
        } else {
          text += TRY_FLOW(display_text(value, false, limit, piece->position)).as_string();
        }
        // The length is tested after each piece, so an oversized text stops growing early. With a
        // limit of 10, pieces of 6 and 5 bytes fail at 11, before a third is evaluated.
        if (limit != 0 && text.size() > limit) {
          return raise(ErrorKind::DataTooLarge, "Length of string", node.position);
        }
      }
      return Value(std::move(text));
    }
    case NodeKind::GlobalConstant: {
      // Only slots below `globals_` are searched, which keeps newer variables out of `global::`.
      // The minimum guards the index when the scope is shorter than that.
      const std::size_t end = std::min(globals_, scope_.slots_.size());
      for (std::size_t i = end; i > 0; --i) {
        const Scope::Slot& slot = scope_.slots_[i - 1];
        // The search runs from the newest slot down, so a later constant hides an earlier one of
        // the same name. Plain variables are passed over.
        if (slot.name == node.name && slot.global) return slot.value.flat();
      }
      return raise(ErrorKind::VariableNotFound, "Variable not found: global::" + name_text(node.name), node.position);
    }
    case NodeKind::This:
      if (this_ == nullptr) return raise(ErrorKind::UnboundThis, "'this' is not bound", node.position);
      return this_->flat();
    case NodeKind::ArrayLiteral: {
      Array items;
      items.reserve(node.children.size());
      for (const auto& child : node.children) items.push_back(TRY_FLOW(eval(*child)));
      Value result(std::move(items));
      // The items were checked as they were made, but together they can still exceed a limit, so
      // the whole array is measured again.
      TRY_SIZE(result, node.position);
      return result;
    }
    case NodeKind::MapLiteral: {
      Map entries;
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        // `keys` and the children run in parallel. Should a key occur twice, both expressions are
        // evaluated and the later value stays.
        entries.insert_or_assign(node.keys[i], TRY_FLOW(eval(*node.child(i))));
      }
      Value result(std::move(entries));
      TRY_SIZE(result, node.position);
      return result;
    }
    case NodeKind::Unary: {
      const Value operand = TRY_FLOW(eval(*node.child(0)));
      const Value& v = operand.flat();
      if (node.op == Op::Not) {
        if (!v.is(Type::Bool)) return not_bool(v, node.position);
        return Value(!v.as_bool());
      }
      if (v.is(Type::Int)) {
        if (node.op == Op::Plus) return v;
        // The smallest integer, -9223372036854775808, has no positive counterpart in 64 bits, so
        // negating it would overflow.
        if (v.as_int() == std::numeric_limits<std::int64_t>::min()) {
          return raise(ErrorKind::Arithmetic, fmt::format("Negation overflow: -{}", v.as_int()), node.position);
        }
        return Value(-v.as_int());
      }
      if (v.is(Type::Float)) return node.op == Op::Plus ? v : Value(-v.as_float());
      return raise(ErrorKind::FunctionNotFound,
                   fmt::format("Function not found: {} ({})", op_text(node.op), v.type_name()), node.position);
    }
    case NodeKind::And:
    case NodeKind::Or: {
      bool left = false, right = false;
      const Value a = TRY_FLOW(eval(*node.child(0)));
      if (!truthy(a, left)) return not_bool(a, node.child(0)->position);
      // The left side settles the answer when it is false for `and` or true for `or`. The right
      // side is then not evaluated, so neither its effects nor a type error in it can occur.
      if (node.kind == NodeKind::And ? !left : left) return Value(left);
      const Value b = TRY_FLOW(eval(*node.child(1)));
      if (!truthy(b, right)) return not_bool(b, node.child(1)->position);
      return Value(right);
    }
    case NodeKind::Coalesce: {
      Value a = TRY_FLOW(eval(*node.child(0)));
      // Only unit falls through to the right side; `false`, 0 and an empty string are kept.
      if (!a.is_unit()) return a;
      return eval(*node.child(1));
    }
    case NodeKind::Closure: return eval_closure(node);
    case NodeKind::Switch: return eval_switch(node);
    case NodeKind::Let: {
      Value value;
      if (!node.children.empty()) value = TRY_FLOW(eval(*node.child(0)));
      TRY_FLOW(push_variable(node.name, std::move(value), node.constant, node.position));
      // The variable just pushed is the last slot. Marking it here lets functions find it through
      // `global::`; a constant in a nested block stays unmarked.
      if (node.constant && node.top_level) scope_.slots_[scope_.slots_.size() - 1].global = true;
      return Value();
    }
    case NodeKind::Return: {
      Value value;
      if (!node.children.empty()) value = TRY_FLOW(eval(*node.child(0)));
      // Using the error side of the flow makes every enclosing evaluation stop without a test of
      // its own for `return`.
      return std::unexpected(Interrupt{Interrupt::Kind::Return, std::move(value), nullptr});
    }
    case NodeKind::Break: {
      Value value;
      if (!node.children.empty()) value = TRY_FLOW(eval(*node.child(0)));
      return std::unexpected(Interrupt{Interrupt::Kind::Break, std::move(value), nullptr});
    }
    case NodeKind::Continue: return std::unexpected(Interrupt{Interrupt::Kind::Continue, Value(), nullptr});
    case NodeKind::Throw: {
      // Inside a `catch`, a bare `throw` raises the innermost caught error again with its first
      // kind and position. It is copied because the handler still owns it. Outside a `catch`, it
      // throws unit.
      if (node.children.empty() && !catching_.empty()) return raise(ScriptError(*catching_.back()));
      Value value;
      if (!node.children.empty()) value = TRY_FLOW(eval(*node.child(0)));
      // The value is shown only if nothing catches it.
      return raise(ScriptError{.kind = ErrorKind::Thrown, .position = node.position, .value = std::move(value)});
    }
    case NodeKind::TryCatch: return eval_try(node);
    case NodeKind::Import: {
      // The path is evaluated first, so an error in that expression is reported in place of the
      // missing module.
      const Value path = TRY_FLOW(eval(*node.child(0)));
      return raise(ErrorKind::ModuleNotFound, "Module not found: " + path.display(), node.position);
    }
  }
  return Value();
}

Flow Interpreter::eval_loop(const Node& node) {
  const std::size_t mark = scope_.slots_.size();
  // A plain `loop` has only a body, while the other two kinds keep the condition in child 0 and
  // the body in child 1.
  const Node& body = *node.child(node.kind == NodeKind::Loop ? 0 : 1);
  const Node* single = only_statement(body);
  for (;;) {
    if (node.kind == NodeKind::While && !TRY_FLOW(condition_of(*node.child(0)))) return Value();
    // The pass itself is counted, so even an endless loop with an empty body reaches the operation
    // limit.
    TRY_FLOW(count(body.position));
    Flow result = single != nullptr ? eval(*single) : eval_block(body);
    if (!result) {
      Interrupt& interrupt = result.error();
      // The value given to `break` becomes the value of the loop; a loop that ends by its
      // condition gives unit.
      if (interrupt.kind == Interrupt::Kind::Break) return std::move(interrupt.value);
      // Errors and `return` go on outwards. `continue` falls through to the clean-up and, in a do
      // loop, to the test.
      if (interrupt.kind != Interrupt::Kind::Continue) return result;
    }
    // Whatever the pass left above the mark is dropped here, so variables do not pile up from pass
    // to pass.
    scope_.slots_.truncate(mark);
    if (node.kind == NodeKind::DoWhile) {
      bool condition = false;
      const Value test = TRY_FLOW(eval(*node.child(0)));
      if (!truthy(test, condition)) return not_bool(test, node.child(0)->position);
      // With `until` unset the loop ends on a false condition, and with it set on a true one.
      if (condition == node.until) return Value();
    }
  }
}

Flow Interpreter::eval_for(const Node& node) {
  const Value source = TRY_FLOW(eval(*node.child(0)));
  const Value& iterable = source.flat();
  const Node& body = *node.child(1);
  const Node* single = only_statement(body);
  const std::size_t mark = scope_.slots_.size();
  TRY_FLOW(push_variable(node.name, Value(), false, node.position));
  if (node.counter != 0) TRY_FLOW(push_variable(node.counter, Value(), false, node.position));
  // The item stands at the mark and the counter just above it, in the order of the pushes. The
  // pointers stay valid while the body declares more variables, because slots never move.
  Scope::Slot* item_slot = &scope_.slots_[mark];
  Scope::Slot* counter_slot = node.counter != 0 ? &scope_.slots_[mark + 1] : nullptr;
  std::int64_t index = 0;
  Value break_value;
  // One pass of the body with `item`; false when the loop ends.
  auto pass = [&](Value item) __attribute__((always_inline))->Result<bool, Interrupt> {
    TRY_FLOW(count(body.position));
    // The loop has one variable: a closure that captured it sees each new item, and the last one after the loop.
    item_slot->value.cell() = std::move(item);
    if (counter_slot != nullptr) counter_slot->value.cell() = Value(index);
    // The counter starts at 0 and also advances for a pass that ends in `continue`.
    ++index;
    Flow result = single != nullptr ? eval(*single) : eval_block(body);
    if (!result) {
      Interrupt& interrupt = result.error();
      if (interrupt.kind == Interrupt::Kind::Break) {
        break_value = std::move(interrupt.value);
        // False ends the iteration without an error, and the value of the `break` waits in
        // `break_value` until the slots are gone.
        return false;
      }
      if (interrupt.kind != Interrupt::Kind::Continue) return std::unexpected(std::move(interrupt));
    }
    return true;
  };
  auto run = [&]() -> Result<void, Interrupt> {
    switch (iterable.type()) {
      case Type::Range:
      case Type::RangeInclusive: {
        const std::int64_t start = iterable.range_start(), end = iterable.range_end();
        const bool inclusive = iterable.is(Type::RangeInclusive);
        for (std::int64_t i = start; inclusive ? i <= end : i < end; ++i) {
          if (!TRY_FLOW(pass(Value(i)))) return {};
          // If the range ends at the largest integer, the increment would overflow and `i <= end`
          // could never turn false, so the loop leaves before it.
          if (i == std::numeric_limits<std::int64_t>::max()) break;
        }
        return {};
      }
      case Type::StepRange: {
        const Value::Steps s = iterable.as_steps();
        if (s.integers) {
          const auto from = static_cast<std::int64_t>(s.from), to = static_cast<std::int64_t>(s.to),
                     step = static_cast<std::int64_t>(s.step);
          // The sign of the step picks the comparison, and the end is excluded: 0 to 10 by 3 gives
          // 0, 3, 6, 9, and 10 to 0 by -4 gives 10, 6, 2.
          for (std::int64_t i = from; step > 0 ? i < to : i > to;) {
            if (!TRY_FLOW(pass(Value(i)))) return {};
            // A step past the 64-bit range ends the loop, since no further integer could lie
            // before the end.
            if (__builtin_add_overflow(i, step, &i)) break;
          }
        } else {
          // Each value is the previous one plus the step, so rounding errors add up for steps such
          // as 0.1. From 0.0 to 1.0 by 0.25 the passes get 0.0, 0.25, 0.5 and 0.75.
          for (double x = s.from; s.step > 0 ? x < s.to : x > s.to; x += s.step) {
            if (!TRY_FLOW(pass(Value(x)))) return {};
          }
        }
        return {};
      }
      case Type::Array: {
        const Value hold = iterable;  // the loop reads the array as it was when the loop began
        for (const Value& item : hold.as_array()) {
          if (!TRY_FLOW(pass(item))) return {};
        }
        return {};
      }
      case Type::Blob: {
        const Value hold = iterable;
        for (const std::uint8_t byte : hold.as_blob()) {
          if (!TRY_FLOW(pass(Value(std::int64_t{byte})))) return {};
        }
        return {};
      }
      case Type::String: {
        const Value hold = iterable;
        // The view points into `hold`, which must live as long as the loop. Each pass takes one
        // character off the front, so an empty string gives no pass.
        std::string_view text = hold.as_string();
        while (!text.empty()) {
          if (!TRY_FLOW(pass(Value(take_char(text))))) return {};
        }
        return {};
      }
      default:
        return raise(ErrorKind::NotIterable,
                     fmt::format("For loop expects an iterable type but gets {}", iterable.type_name()),
                     node.child(0)->position);
    }
  };
  // The outcome is kept until the loop's variables are dropped, so an error or a `return` from the
  // body leaves no slots behind.
  auto outcome = run();
  scope_.slots_.truncate(mark);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return break_value;
}

Flow Interpreter::eval_switch(const Node& node) {
  const Value subject = TRY_FLOW(eval(*node.child(0)));
  const Value& value = subject.flat();
  for (const SwitchCase& entry : node.cases) {
    // An entry without values is the default case and matches any subject.
    bool matches = entry.values.empty();
    for (const Node* candidate : entry.values) {
      if (case_matches(value, *candidate)) {
        matches = true;
        break;
      }
    }
    if (!matches) continue;
    // A matching value is not enough when the case has a condition: a false one moves on to the
    // later entries, and one that is no boolean is an error.
    if (entry.condition != nullptr) {
      bool condition = false;
      const Value test = TRY_FLOW(eval(*entry.condition));
      if (!truthy(test, condition)) return not_bool(test, entry.condition->position);
      if (!condition) continue;
    }
    return eval(*entry.body);
  }
  return Value();
}

Flow Interpreter::eval_try(const Node& node) {
  Flow result = eval_block(*node.child(0));
  // Besides success, `return`, `break` and `continue` pass through a `try` untouched, and so do
  // the errors that enforce limits.
  if (result || result.error().kind != Interrupt::Kind::Error || !result.error().error->catchable()) return result;
  // The error moves into this local because `catching_` keeps only a pointer to it. It has to
  // outlive the handler, where a bare `throw` copies it.
  const ScriptError error = std::move(*result.error().error);
  const std::size_t mark = scope_.slots_.size();
  // A name of 0 means that the `catch` binds no variable.
  if (node.name != 0) TRY_FLOW(push_variable(node.name, error.caught(), false, node.position));
  catching_.push_back(&error);
  // The handler's flow is kept so that the pop and the truncation also happen when it fails;
  // otherwise `catching_` would point to a dead local.
  Flow handled = eval_block(*node.child(1));
  catching_.pop_back();
  scope_.slots_.truncate(mark);
  return handled;
}

Flow Interpreter::eval_closure(const Node& node) {
  FnData data;
  data.name = name_text(node.function->name);
  data.closure = std::shared_ptr<const FnDef>(node.function);
  for (const Name name : node.captures) {
    // `find_variable` takes a node, so a temporary one carries the captured name.
    Node probe(NodeKind::Variable, node.position);
    probe.name = name;
    Scope::Slot* slot = find_variable(probe);
    // A name with no variable is left out of both lists, which keeps `curried` and `captured` in
    // step: entry i of one belongs to entry i of the other.
    if (slot == nullptr) continue;
    // The variable becomes shared: the closure and the scope see each other's writes.
    if (!slot->value.is_shared()) slot->value = Value::shared(std::move(slot->value), &engine_.cells_);
    data.curried.push_back(slot->value);
    data.captured.push_back(name);
  }
  Value result = Value::function(std::move(data));
  TRY_SIZE(result, node.position);
  return result;
}

namespace {

// A missing map key reads as unit, not as an error. This constant gives that unit a lasting
// address, so null can keep its own meaning of "cannot be read in place".
const Value kMissing;

// The element of an array, or the entry of a map, that `key` picks out of `holder`, where it lives; none where
// reading it takes more or would fail.
[[gnu::always_inline]] inline const Value* element_in(const Value& holder, const Value& key) {
  const Value& object = holder.flat();
  if (object.is(Type::Array) && key.is(Type::Int)) {
    const Array& items = object.as_array();
    const auto size = static_cast<std::int64_t>(items.size());
    // Negative indices count from the end: with 3 items, -1 becomes 2. An index of -4 becomes -1
    // and gives null, which leaves the error to the ordinary path.
    const std::int64_t index = key.as_int() < 0 ? key.as_int() + size : key.as_int();
    if (index < 0 || index >= size) return nullptr;
    return &items[static_cast<std::size_t>(index)].flat();
  }
  if (object.is(Type::Map) && key.is(Type::String)) {
    const auto found = object.as_map().find(key.as_string());
    return found == object.as_map().end() ? &kMissing : &found->second.flat();
  }
  return nullptr;
}

}  // namespace

// The pointer leads into a live variable, literal or container and holds only until that changes,
// so callers use it or copy from it before evaluating more script. Null is no error, just a
// request to evaluate the node normally.
const Value* Interpreter::peek(const Node& node) {
  if (node.kind != NodeKind::Index) return leaf(node);
  if (node.optional) return nullptr;
  const Node& inner = *node.child(0);
  if (inner.kind != NodeKind::Index) {
    const Value* holder = leaf(inner);
    const Value* key = holder != nullptr ? leaf(*node.child(1)) : nullptr;
    return key != nullptr ? element_in(*holder, *key) : nullptr;
  }
  // The index nodes, outermost first, down to what they index.
  constexpr std::size_t kMost = 4;
  const Node* levels[kMost];
  std::size_t depth = 0;
  const Node* root = &node;
  // For a[1][2] this stores the node of [2] and then that of [1], and the walk below takes them
  // from the back, so [1] is applied first. Four levels fit; a fifth gives null.
  for (; root->kind == NodeKind::Index; root = root->child(0)) {
    if (root->optional || depth == kMost) return nullptr;
    levels[depth++] = root;
  }
  const Value* here = leaf(*root);
  while (here != nullptr && depth > 0) {
    const Value* key = leaf(*levels[--depth]->child(1));
    if (key == nullptr) return nullptr;
    here = element_in(*here, *key);
  }
  return here;
}

Result<bool, Interrupt> Interpreter::quick_binary(const Node& node, Value& out) {
  if (node.kind != NodeKind::Binary) return false;
  const Node& left = *node.child(0);
  const Node& right = *node.child(1);
  const Value* a = peek(left);
  const Value* b = a != nullptr ? peek(right) : nullptr;
  // False means that nothing has been counted yet, so the caller can evaluate the node in the
  // ordinary way without charging it twice.
  if (b == nullptr || !quick_number_op(node.op, *a, *b, out)) return false;
  // The counts follow the order of ordinary evaluation: the node, then the left indices, then the
  // right ones. Any of them can still stop the run after `out` was written.
  TRY_FLOW(count(node.position));
  TRY_FLOW(count_indices(left));
  TRY_FLOW(count_indices(right));
  return true;
}

Flow Interpreter::eval_index(const Node& node) {
  // `eval` counted this node; the indices within it count as their evaluation would.
  if (const Value* in_place = peek(node)) {
    Value value = *in_place;
    TRY_FLOW(count_indices(*node.child(0)));
    return value;
  }
  const Value object = TRY_FLOW(eval(*node.child(0)));
  // An optional index on unit returns before the key is evaluated, so the key's side effects do
  // not happen.
  if (node.optional && object.is_unit()) return Value();
  const Value key = TRY_FLOW(eval(*node.child(1)));
  return index_of(object, key, node.position);
}

Flow Interpreter::eval_property(const Node& node) {
  const Value holder = TRY_FLOW(eval(*node.child(0)));
  const Value& object = holder.flat();
  if (node.optional && object.is_unit()) return Value();
  // On a map, a property is an entry: a missing one gives unit, and getters are not consulted.
  if (object.is(Type::Map)) {
    const auto found = object.as_map().find(name_text(node.name));
    if (found == object.as_map().end()) return Value();
    return found->second.flat();
  }
  if (const Native* getter = engine_.getter(node.name, object.type())) {
    // Native functions take pointers to writable values while the object here is const, so the
    // getter gets a copy of its own.
    Value copy = object;
    Value* args[] = {&copy};
    return call_native(*getter, args, node.position);
  }
  return raise(ErrorKind::PropertyNotFound,
               fmt::format("Property not found: {} of {}", name_text(node.name), object.type_name()), node.position);
}

}  // namespace qm::script
