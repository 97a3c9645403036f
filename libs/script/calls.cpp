// Calls: script functions, closures and function values, the built-in functions and the natives picked by type.
#include <cmath>
#include <new>

#include "base/text.h"
#include "script/interpreter.h"

namespace qm::script {

namespace {

// Calls nest at most this deep even with the limits off, so that nothing overflows the stack.
constexpr std::size_t kHardCallDepth = 160;

// Interned once, so that call_builtin can compare names directly instead of spelling them out at
// each call.
struct Builtins {
  Name fn = intern("Fn");
  Name call = intern("call");
  Name curry = intern("curry");
  Name type_of = intern("type_of");
  Name print = intern("print");
  Name debug = intern("debug");
  Name is_def_var = intern("is_def_var");
  Name is_def_fn = intern("is_def_fn");
  Name is_shared = intern("is_shared");
  Name exit = intern("exit");
  Name to_string = intern("to_string");
  Name to_debug = intern("to_debug");
  Name get_fn_metadata_list = intern("get_fn_metadata_list");
};
// The static is built on the first call, and later calls return the same table.
const Builtins& builtins() {
  static const Builtins names;
  return names;
}

// Packs the argument count into the low byte and four bits of type tag per argument above it. Two
// arguments with tags 3 and 5 give 2 + (3 << 8) + (5 << 12), or 0x5302. Fourteen tags fill the 64
// bits; later arguments leave no trace in the key, which is why pick_native does not cache such
// calls. A tag has to fit in four bits, or it would run into its neighbour.
std::uint64_t type_key(std::span<Value*> args) {
  std::uint64_t key = args.size();
  for (std::size_t i = 0; i < args.size() && i < 14; ++i)
    key |= std::uint64_t{static_cast<std::uint8_t>(args[i]->flat().type())} << (4 * i + 8);
  return key;
}

// Types must match exactly: an integer does not pass for a Float parameter. The caller hands in
// the flat value, so a shared cell is judged by its content.
bool accepts(ParamType param, const Value& value) {
  switch (param) {
    case ParamType::Any: return true;
    case ParamType::Unit: return value.is(Type::Unit);
    case ParamType::Bool: return value.is(Type::Bool);
    case ParamType::Int: return value.is(Type::Int);
    case ParamType::Float: return value.is(Type::Float);
    case ParamType::Char: return value.is(Type::Char);
    case ParamType::String: return value.is(Type::String);
    case ParamType::Array: return value.is(Type::Array);
    case ParamType::Blob: return value.is(Type::Blob);
    case ParamType::Map: return value.is(Type::Map);
    case ParamType::Range: return value.is(Type::Range);
    case ParamType::RangeInclusive: return value.is(Type::RangeInclusive);
    case ParamType::FnPtr: return value.is(Type::FnPtr);
    case ParamType::Timestamp: return value.is(Type::Timestamp);
  }
  return false;
}

std::string signature(std::string_view name, std::span<Value*> args) {
  std::string text = fmt::format("{} (", name);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i != 0) text += ", ";
    text += args[i]->flat().type_name();
  }
  return text + ")";
}

}  // namespace

Engine& CallContext::engine() const { return interpreter_.engine_; }

// Lets a native call back into the script. The callee runs at the position of the native's own
// call, and finish turns the interpreter's Flow into a plain result or error.
Result<Value, ScriptError> CallContext::call(const Value& function, std::vector<Value> args, Value* this_value) {
  return Interpreter::finish(interpreter_.call_value(function, std::move(args), this_value, position_));
}

// Tells how many arguments a function value still needs. A closure is answered from its own
// parameters. A named function is searched for in the current module with 0 to 3 further
// arguments, and the smallest match wins: if it is defined for both 1 and 2, the answer is 1. A
// name the module lacks gives none, even if a native has it.
std::optional<std::size_t> CallContext::parameters(const Value& function) const {
  const Value& fn = function.flat();
  if (!fn.is(Type::FnPtr)) return std::nullopt;
  const FnData& data = fn.as_fn();
  if (data.closure) {
    // The curried list starts with the captured cells, so these are taken off first. With 2
    // captured, 3 in the list and 3 parameters, 1 is bound and 2 remain.
    const std::size_t bound = data.curried.size() - data.captured.size();
    // Both sizes are unsigned, so more bound values than parameters would wrap the subtraction
    // below.
    if (data.closure->params.size() < bound) return std::nullopt;
    return data.closure->params.size() - bound;
  }
  const Module* module = interpreter_.module_;
  if (module == nullptr) return std::nullopt;
  const Name name = intern(data.name);
  for (std::size_t extra = 0; extra <= 3; ++extra) {
    if (module->find(name, data.curried.size() + extra) != nullptr) return extra;
  }
  return std::nullopt;
}

Result<void, ScriptError> CallContext::check_size(const Value& value) const {
  return interpreter_.check_size(value, position_);
}

// Finds the native for these argument types, taking the first candidate that fits, so the order of
// the engine's list decides between overlapping signatures. The call's node remembers the choice
// together with the type key, and a run with other types searches again and replaces it. The
// remembered pointer leads into the engine's list, whose entries therefore must stay in place
// while the node is in use.
const Native* Interpreter::pick_native(Name name, std::span<Value*> args, const Node* cache) const {
  const std::uint64_t key = type_key(args);
  if (cache != nullptr && cache->cached_native != nullptr && cache->cached_types == key) return cache->cached_native;
  const std::vector<Native>* candidates = engine_.natives(name, args.size());
  if (candidates == nullptr) return nullptr;
  for (const Native& native : *candidates) {
    bool fits = true;
    for (std::size_t i = 0; i < args.size() && fits; ++i) fits = accepts(native.params[i], args[i]->flat());
    if (fits) {
      // Beyond 14 arguments the key no longer tells all the types apart, so a remembered choice
      // could be wrong for the next call.
      if (cache != nullptr && args.size() <= 14) {
        cache->cached_native = &native;
        cache->cached_types = key;
      }
      return &native;
    }
  }
  return nullptr;
}

Flow Interpreter::call_native(const Native& native, std::span<Value*> args, Position at) {
  CallContext context(*this, at);
  // Shared arguments are replaced by their plain values before the native sees them. The first one
  // is left alone when the native writes it, because the write has to reach the shared cell and
  // not a copy.
  for (std::size_t i = native.writes_first ? 1 : 0; i < args.size(); ++i) {
    if (args[i]->is_shared()) *args[i] = args[i]->flattened();
  }
  auto result = native.fn(context, args);
  if (!result) {
    ScriptError error = std::move(result).error();
    // An error raised without a position of its own is reported at the call; one from deeper
    // script code keeps its own.
    if (!error.position.known()) error.position = at;
    return raise(std::move(error));
  }
  TRY_SIZE(*result, at);
  return *std::move(result);
}

// Ends the interrupts that belong to a function: a return becomes the call's value, and a break or
// continue that no loop took yields unit. Errors and exit pass through to the caller.
inline Flow Interpreter::eval_function_body(const Node& body) {
  Flow result = eval_body(body);
  if (!result) [[unlikely]] {
    Interrupt& interrupt = result.error();
    if (interrupt.kind == Interrupt::Kind::Return) {
      // The value lives inside result, so it is moved out before result is overwritten.
      Value value = std::move(interrupt.value);
      result = std::move(value);
    } else if (interrupt.kind == Interrupt::Kind::Break || interrupt.kind == Interrupt::Kind::Continue) {
      result = Value();
    }
  }
  return result;
}

// Runs a script function in a new frame on the shared slot stack. The limits are checked before
// the frame is set up, so a refused call has nothing to undo. The arguments are moved into the
// slots, and the caller must not count on their values afterwards.
inline Flow Interpreter::enter_script(const FnDef& def, std::span<Value> args, Value* this_value, bool share_scope,
                                      Position at, std::span<const Name> captured, std::span<const Value> cells) {
  const std::size_t limit = engine_.limits.max_call_depth;
  // A configured limit of 0 means none, but the hard cap still holds: with a limit of 200, a call
  // made at depth 160 fails.
  if ((limit != 0 && depth_ >= limit) || depth_ >= kHardCallDepth) [[unlikely]] {
    return raise(ErrorKind::TooDeepCalls, "Function calls nested too deeply", at);
  }
  const std::size_t mark = scope_.slots_.size();
  // The parameters come after the captured variables; the first one over the limit fails the call.
  const std::size_t variables = engine_.limits.max_variables;
  // The mark counts the slots of all the callers too. With 10 slots in use, 2 captured variables
  // and 3 parameters the total is 15, which a limit of 14 refuses.
  if (variables != 0 && !def.params.empty() && mark + captured.size() + def.params.size() > variables) [[unlikely]] {
    return std::unexpected(too_many_variables(at).error());
  }
  // Puts the caller's frame back however the body ends.
  struct Frame {
    Interpreter& self;
    std::size_t mark, base, globals;
    const Module* module;
    Value* this_value;
    // Truncating to the mark drops the captured variables, the parameters and whatever the body
    // declared. The decrement pairs with the increment below, and no return lies between the two.
    ~Frame() {
      --self.depth_;
      self.scope_.slots_.truncate(mark);
      self.base_ = base;
      self.globals_ = globals;
      self.module_ = module;
      self.this_ = this_value;
    }
  } frame{*this, mark, base_, globals_, module_, this_};
  // All ones means that no mark is set yet. The outermost call records where its slots begin;
  // nested calls keep that mark, and the frame puts the old one back.
  if (globals_ == ~std::size_t{0}) globals_ = mark;
  // With a shared scope the base stays where the caller had it, which keeps the caller's slots
  // inside the callee's frame.
  if (!share_scope) base_ = mark;
  module_ = def.module;
  this_ = this_value;
  ++depth_;
  for (std::size_t i = 0; i < captured.size(); ++i) scope_.slots_.push_back({captured[i], false, cells[i]});
  for (std::size_t i = 0; i < def.params.size(); ++i) {
    Value& arg = args[i];
    // A parameter gets a plain value, so assigning to it in the body does not change the caller's
    // shared cell.
    if (arg.is_shared()) [[unlikely]]
      arg = arg.flattened();
    scope_.slots_.push(def.params[i], std::move(arg), false);
  }
  return eval_function_body(*def.body);
}

Flow Interpreter::call_script(const FnDef& def, std::span<Value> args, Value* this_value, bool share_scope, Position at,
                              std::span<const Name> captured, std::span<const Value> cells) {
  return enter_script(def, args, this_value, share_scope, at, captured, cells);
}

// Calls a function value with its curried arguments placed before the passed ones. A closure runs
// directly from its definition; a named function is looked up at the time of the call, first as a
// method of the bound object's type and then through call_function, which binds no object.
Flow Interpreter::call_value(const Value& function, std::vector<Value> args, Value* this_value, Position at,
                             bool share_scope) {
  const Value& fn = function.flat();
  if (!fn.is(Type::FnPtr)) {
    return raise(ErrorKind::MismatchedType, fmt::format("A function value is expected, not a {}", fn.type_name()), at);
  }
  // A copy, because the body may reassign the variable that held the function. It keeps the
  // closure and the captured cells alive until the call ends.
  const FnData data = fn.as_fn();
  if (data.closure) {
    const FnDef& def = *data.closure;
    const std::size_t captured = data.captured.size();
    // Captured cells fill no parameters. With 2 captured, 3 in the curried list and 2 passed, the
    // closure must have 1 + 2 = 3 parameters.
    if (data.curried.size() - captured + args.size() != def.params.size()) {
      return raise(ErrorKind::FunctionNotFound,
                   fmt::format("Function not found: {} with {} arguments", data.name,
                               data.curried.size() - captured + args.size()),
                   at);
    }
    // Captured variables keep their shared cells; the rest are curried and passed arguments.
    const std::span<const Value> cells = std::span(data.curried).first(captured);
    // With nothing curried the passed vector serves as it is, without building a joined one.
    if (data.curried.size() == captured) return call_script(def, args, this_value, false, at, data.captured, cells);
    std::vector<Value> all(data.curried.begin() + static_cast<std::ptrdiff_t>(captured), data.curried.end());
    for (Value& arg : args) all.push_back(std::move(arg));
    return call_script(def, all, this_value, false, at, data.captured, cells);
  }
  std::vector<Value> all = data.curried;
  for (Value& arg : args) all.push_back(std::move(arg));
  const Name name = intern(data.name);
  if (this_value != nullptr && module_ != nullptr) {
    if (const FnDef* def = module_->find(name, all.size(), this_value->flat().type_name())) {
      return call_script(*def, all, this_value, false, at);
    }
  }
  return call_function(name, all, nullptr, at, share_scope);
}

// There is no node to remember the lookup in, so each call by name searches afresh.
Flow Interpreter::call_named(Name name, std::vector<Value> args, Position at) {
  return call_function(name, args, nullptr, at, false);
}

// Tries the functions that need the interpreter itself. A name counts as handled only when the
// number and, where tested, the types of its arguments match; otherwise the call goes on to the
// natives. Arguments are moved only in a branch that returns, so an unhandled call leaves them
// intact for the next step.
Flow Interpreter::call_builtin(Name name, std::span<Value> args, Position at, bool share_scope, bool& handled) {
  const Builtins& b = builtins();
  handled = true;
  const std::size_t n = args.size();
  if (name == b.fn && n == 1 && args[0].flat().is(Type::String)) {
    const std::string& text = args[0].flat().as_string();
    // Only the first character is tested, so "9a" is refused here. Whether such a function exists
    // is found out when the value is called.
    if (text.empty() || !(is_ascii_letter(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
      return raise(ErrorKind::Native, "Invalid function name: " + text, at);
    }
    return Value::function(FnData{.name = text});
  }
  if (name == b.call && n >= 1 && args[0].flat().is(Type::FnPtr)) {
    std::vector<Value> rest(std::make_move_iterator(args.begin() + 1), std::make_move_iterator(args.end()));
    return call_value(args[0], std::move(rest), nullptr, at, share_scope);
  }
  if (name == b.curry && n >= 1 && args[0].flat().is(Type::FnPtr)) {
    // Works on a copy, so the original function value keeps its own list. New arguments go to the
    // end, which leaves a closure's captured cells at the front, where call_value expects them.
    FnData data = args[0].flat().as_fn();
    for (std::size_t i = 1; i < n; ++i) data.curried.push_back(args[i].flattened());
    Value result = Value::function(std::move(data));
    TRY_SIZE(result, at);
    return result;
  }
  if (name == b.type_of && n == 1) return Value(std::string(args[0].flat().type_name()));
  if (name == b.print && n == 1) {
    // Without a handler the argument is not turned into text at all, so the string limit cannot
    // fail the call.
    if (engine_.print_) {
      engine_.print_(TRY_FLOW(display_text(args[0], false, engine_.limits.max_string_bytes, at)).as_string());
    }
    return Value();
  }
  if (name == b.debug && n == 1) {
    if (engine_.debug_)
      engine_.debug_(TRY_FLOW(display_text(args[0], true, engine_.limits.max_string_bytes, at)).as_string(), at);
    return Value();
  }
  if (name == b.to_string && n == 1) return display_text(args[0], false, engine_.limits.max_string_bytes, at);
  if (name == b.to_debug && n == 1) return display_text(args[0], true, engine_.limits.max_string_bytes, at);
  if (name == b.is_def_var && n == 1 && args[0].flat().is(Type::String)) {
    // find_variable takes a node, so a temporary one carries the name.
    Node probe(NodeKind::Variable, at);
    probe.name = intern(args[0].flat().as_string());
    return Value(find_variable(probe) != nullptr);
  }
  if (name == b.is_def_fn && n == 2 && args[0].flat().is(Type::String) && args[1].flat().is(Type::Int)) {
    const Name fn = intern(args[0].flat().as_string());
    const std::int64_t arity = args[1].flat().as_int();
    // Checked before the cast, since -1 would become a huge unsigned count.
    if (arity < 0 || arity > 255) return Value(false);
    return Value(module_ != nullptr && module_->find(fn, static_cast<std::size_t>(arity)) != nullptr);
  }
  // is_def_fn(type, name, parameters): a method defined for that type alone.
  if (name == b.is_def_fn && n == 3 && args[0].flat().is(Type::String) && args[1].flat().is(Type::String) &&
      args[2].flat().is(Type::Int)) {
    std::string type = args[0].flat().as_string();
    // Methods are stored under the exact type names, so the short spellings are translated before
    // the lookup and the comparison.
    if (type == "int") type = "i64";
    if (type == "float") type = "f64";
    const std::int64_t arity = args[2].flat().as_int();
    if (module_ == nullptr || arity < 0 || arity > 255) return Value(false);
    const FnDef* def = module_->find(intern(args[1].flat().as_string()), static_cast<std::size_t>(arity), type);
    // The lookup may also return a function that is not tied to this type, so the definition's own
    // type is compared as well.
    return Value(def != nullptr && def->this_type == type);
  }
  if (name == b.is_shared && n == 1) return Value(args[0].is_shared());
  if (name == b.get_fn_metadata_list && n <= 2) return function_metadata(args, at);
  if (name == b.exit && n <= 1) {
    // Exit travels as an interrupt, which eval_function_body does not absorb, so it unwinds every
    // nested script call.
    return std::unexpected(Interrupt{Interrupt::Kind::Exit, n == 1 ? args[0].flattened() : Value(), nullptr});
  }
  handled = false;
  return Value();
}

// The script's functions, of a name and a number of parameters when given, as maps of what describes them.
Flow Interpreter::function_metadata(std::span<Value> args, Position at) {
  if (!args.empty() && !args[0].flat().is(Type::String))
    return raise(ErrorKind::MismatchedType, "A function name is expected", at);
  if (args.size() == 2 && !args[1].flat().is(Type::Int))
    return raise(ErrorKind::MismatchedType, "A number of parameters is expected", at);
  Array list;
  // Without a module the loop runs over an empty list and the result is an empty array.
  for (const auto& def : module_ != nullptr ? module_->functions : std::vector<std::shared_ptr<FnDef>>{}) {
    const std::string& name = name_text(def->name);
    if (!args.empty() && name != args[0].flat().as_string()) continue;
    // Compares signed with unsigned by value, so a count of -1 matches nothing instead of
    // wrapping.
    if (args.size() == 2 && std::cmp_not_equal(def->params.size(), args[1].flat().as_int())) continue;
    Array params;
    for (const Name param : def->params) params.emplace_back(name_text(param));
    Map entry{{"access", Value(def->is_private ? "private" : "public")},
              {"is_anonymous", Value(false)},
              {"name", Value(name)},
              {"params", Value(std::move(params))}};
    if (def->this_type) entry.emplace("this_type", Value(*def->this_type));
    list.emplace_back(std::move(entry));
  }
  Value result(std::move(list));
  TRY_SIZE(result, at);
  return result;
}

// Resolves a call in a fixed order: script function, built-in, native, then a variable holding a
// function value. A script can therefore replace a built-in by defining the same name and
// parameter count. A script function once found is kept in the node and used from then on without
// another search.
Flow Interpreter::call_function(Name name, std::span<Value> args, const Node* cache, Position at, bool share_scope) {
  if (module_ != nullptr) {
    const FnDef* def =
        cache != nullptr && cache->cached_script != nullptr ? cache->cached_script : module_->find(name, args.size());
    if (def != nullptr) {
      if (cache != nullptr) cache->cached_script = def;
      return call_script(*def, args, nullptr, share_scope, at);
    }
  }
  bool handled = false;
  Value result = TRY_FLOW(call_builtin(name, args, at, share_scope, handled));
  if (handled) return result;
  // Natives take pointers, so that one that writes its first argument changes the value in place.
  ShortList<Value*, 5> pointers;
  for (Value& arg : args) pointers.push_back(&arg);
  const std::span<Value*> given(pointers.begin(), pointers.size());
  if (const Native* native = pick_native(name, given, cache)) return call_native(*native, given, at);
  // A variable that holds a function value can be called by its name.
  Node probe(NodeKind::Variable, at);
  probe.name = name;
  if (Scope::Slot* slot = find_variable(probe); slot != nullptr && slot->value.flat().is(Type::FnPtr)) {
    // The function is copied out of its slot because the call pushes slots of its own, which may
    // move the storage the pointer leads into.
    const Value function = slot->value.flat();
    return call_value(function,
                      std::vector<Value>(std::make_move_iterator(args.begin()), std::make_move_iterator(args.end())),
                      nullptr, at);
  }
  return raise(ErrorKind::FunctionNotFound, "Function not found: " + signature(name_text(name), given), at);
}

/// Whether the variable that `is_shared(x)` names is a shared cell; none when the argument is no variable, or the
/// script defines a function of that name, which then takes the call.
std::optional<bool> Interpreter::variable_is_shared(const Node& node) {
  const Node& argument = *node.child(0);
  if (argument.kind != NodeKind::Variable) return std::nullopt;
  if (module_ != nullptr && module_->find(node.name, 1) != nullptr) return std::nullopt;
  // Looks at the slot itself, since an evaluated argument is a value and no longer the variable.
  const Scope::Slot* slot = find_variable(argument);
  if (slot == nullptr) return std::nullopt;
  return slot->value.is_shared();
}

/// Whether `f(x, ...)` is to write `x`, as `x.f(...)` does: a native that writes its first argument, called with a
/// variable that is no constant and no script function of that name.
bool Interpreter::writes_first_argument(const Node& node) {
  const std::size_t n = node.children.size();
  if (n == 0 || node.child(0)->kind != NodeKind::Variable) return false;
  // A call that found a script function before finds it again (`call_function` relies on the same).
  if (node.cached_script != nullptr) return false;
  if (module_ != nullptr && module_->find(node.name, n) != nullptr) return false;
  const std::vector<Native>* candidates = engine_.natives(node.name, n);
  // One writing candidate is enough, whatever the argument types. eval_method then picks by type
  // and also copes with a candidate that does not write.
  if (candidates == nullptr || std::ranges::none_of(*candidates, &Native::writes_first)) return false;
  const Scope::Slot* slot = find_variable(*node.child(0));
  // A constant takes the ordinary route, where the native works on the evaluated argument and not
  // on the variable.
  return slot != nullptr && !slot->constant;
}

// Evaluates the arguments from left to right and hands them to call_function. Calls that depend on
// the variable itself, either to write it or to ask whether it is shared, are split off first,
// because evaluation would lose the variable.
Flow Interpreter::eval_call(const Node& node) {
  const std::size_t n = node.children.size();
  // A call that found a script function before finds it again, and writes no argument (as `call_function` and
  // `writes_first_argument` have it).
  const FnDef* known = module_ != nullptr ? node.cached_script : nullptr;
  if (known == nullptr && writes_first_argument(node)) return eval_method(node);
  if (known == nullptr && n == 1 && node.name == builtins().is_shared) {
    if (const auto shared = variable_is_shared(node)) return Value(*shared);
  }
  // Most calls take a few arguments: they live on the stack.
  if (n == 1) {
    Value arg = TRY_FLOW(eval_operand(*node.child(0)));
    // A known function with one argument enters its frame directly and skips the whole lookup.
    if (known != nullptr) return enter_script(*known, std::span<Value>(&arg, 1), nullptr, node.capture, node.position);
    return call_function(node.name, std::span<Value>(&arg, 1), &node, node.position, node.capture);
  }
  constexpr std::size_t kInline = 6;
  if (n <= kInline) {
    // Built in place, only as many as there are.
    struct Arguments {
      // Raw bytes, so that no unused Value is constructed. The count grows after each
      // construction, and the destructor goes by it: if the third of four arguments fails, exactly
      // the two already built are destroyed.
      alignas(Value) std::byte storage[kInline * sizeof(Value)];
      std::size_t count = 0;
      Value* data() { return std::launder(reinterpret_cast<Value*>(storage)); }
      ~Arguments() {
        for (std::size_t i = 0; i < count; ++i) data()[i].~Value();
      }
    } args;
    for (std::size_t i = 0; i < n; ++i) {
      new (args.data() + i) Value(TRY_FLOW(eval_operand(*node.child(i))));
      ++args.count;
    }
    return call_function(node.name, std::span<Value>(args.data(), n), &node, node.position, node.capture);
  }
  std::vector<Value> args;
  args.reserve(n);
  for (const auto& child : node.children) args.push_back(TRY_FLOW(eval(*child)));
  return call_function(node.name, args, &node, node.position, node.capture);
}

// Calls a method on an object, which is a place that can be written or else a temporary value. The
// lookup order is a function value's call, script methods for the object's type, natives,
// built-ins, script functions taking the object as first argument, and last a function held in a
// map. The object's place is resolved after the arguments are evaluated, since they may run code
// that changes the containers leading to it.
Flow Interpreter::eval_method(const Node& node) {
  const Node& object_node = *node.child(0);
  const Builtins& b = builtins();
  // The object's place, given up by pointing nowhere: the common call clears none of its storage.
  Place named;
  Place* place = &named;
  const auto drop_place = [&] {
    named = Place();
    place = nullptr;
  };
  if (!TRY_FLOW(place_of(object_node, named))) drop_place();
  Value temporary;
  if (!place) {
    temporary = TRY_FLOW(eval(object_node));
    // An optional call on unit ends here, before its arguments are evaluated.
    if (node.optional && temporary.is_unit()) return Value();
  }
  // A method's arguments, seldom more than a few, live on the stack.
  ShortList<Value, 4> args;
  for (std::size_t i = 1; i < node.children.size(); ++i) args.push_back(TRY_FLOW(eval(*node.child(i))));
  const std::span<Value> arg_span(args.begin(), args.size());
  const auto arg_vector = [&](std::size_t from) {
    return std::vector<Value>(std::make_move_iterator(args.begin() + from), std::make_move_iterator(args.end()));
  };

  Chain chain;
  ChainSizes before;
  if (place) {
    auto resolved = resolve(*place, place->steps.size(), false);
    if (resolved) {
      chain = *std::move(resolved);
      // The sizes before the call are kept so that settle can account for what a writing native
      // changed.
      for (Value* v : chain) before.push_back(v->sizes());
    } else {
      // A property read through a getter is no place to write: the method works on its value.
      temporary = TRY_FLOW(read_place(*place));
      drop_place();
      if (node.optional && temporary.is_unit()) return Value();
    }
  }
  Value* target = place ? &chain.back()->cell() : &temporary;
  if (node.optional && target->is_unit()) return Value();
  const bool constant = place && place->slot != nullptr && place->slot->constant;
  const std::string_view type = target->type_name();

  // Calls that can run script code get the object moved out, and written back by its place afterwards, so that
  // nothing they do to the containers on the way can leave a dangling reference.
  auto through_copy = [&](auto&& call) -> Flow {
    // A chain of one is the root itself, with no container on the way, so the call can work on it
    // directly.
    if (!place || chain.size() == 1) return call(target);
    Value moved = std::move(*target);
    Flow result = call(&moved);
    // The containers may have changed during the call, so the path is walked again. If it no
    // longer leads anywhere, the moved object is dropped and the call's result stands.
    auto again = resolve(*place, place->steps.size(), false);
    if (again) {
      Value& back = again->back()->cell();
      const Sizes removed = back.sizes();
      back = std::move(moved);
      Chain& fresh = *again;
      ChainSizes old;
      for (Value* v : fresh) old.push_back(v->sizes());
      // The loop reads the sizes after the object is back in place. The last entry must be what
      // the write-back replaced, or old and new would look the same to settle.
      old.back() = removed;
      auto settled = settle(fresh, old, node.position);
      // When the call itself failed, its error is the one reported.
      if (!settled && result) return std::unexpected(std::move(settled).error());
    }
    return result;
  };

  if (node.name == b.call && target->is(Type::FnPtr)) {
    // Copied, because the call may overwrite the variable that target points into.
    const Value function = *target;
    return call_value(function, arg_vector(0), nullptr, node.position);
  }
  // With a function as first argument, x.call(f, y) runs f(y) with this bound to x.
  if (node.name == b.call && !args.empty() && args[0].flat().is(Type::FnPtr)) {
    const Value function = args[0].flattened();
    std::vector<Value> rest = arg_vector(1);
    return through_copy([&](Value* self) { return call_value(function, std::move(rest), self, node.position); });
  }
  if (module_ != nullptr) {
    if (const FnDef* def = module_->find(node.name, args.size(), type)) {
      if (constant) {
        // On a constant the method works on a copy, so what it writes to this is gone when it
        // returns.
        std::vector<Value> copy(args.begin(), args.end());
        Value self = *target;
        return call_script(*def, copy, &self, false, node.position);
      }
      return through_copy([&](Value* self) { return call_script(*def, arg_span, self, false, node.position); });
    }
  }
  // Natives take the object as their first argument.
  ShortList<Value*, 5> pointers;
  pointers.push_back(target);
  for (Value& arg : args) pointers.push_back(&arg);
  const std::span<Value*> given(pointers.begin(), pointers.size());
  if (const Native* native = pick_native(node.name, given, &node)) {
    if (native->writes_first && constant) {
      return raise(ErrorKind::AssignmentToConstant, "Cannot modify constant " + name_text(place->slot->name),
                   node.position);
    }
    if (!native->writes_first) {
      Value self = *target;  // a copy holds the object alive whatever a callback does
      given[0] = &self;
      return call_native(*native, given, node.position);
    }
    // A function among the arguments means that the native may run script code, so it must not
    // hold a pointer into the containers meanwhile.
    bool calls_back = false;
    for (const Value& arg : args) calls_back = calls_back || arg.flat().is(Type::FnPtr);
    if (calls_back) {
      return through_copy([&](Value* self) {
        // The object may have been moved out, so the first argument has to point to where it is
        // now.
        given[0] = self;
        return call_native(*native, given, node.position);
      });
    }
    Flow result = call_native(*native, given, node.position);
    if (place) {
      // Settled even if the native failed, since it may have changed the object before that. A
      // limit exceeded here replaces the native's own result.
      auto settled = settle(chain, before, node.position);
      if (!settled) return std::unexpected(std::move(settled).error());
    }
    return result;
  }
  if (node.name == b.is_shared && args.empty()) {
    // Only a variable itself can be shared: what it holds, and what is read through an index, never is.
    const Value* root = !place || !place->steps.empty() ? nullptr
                        : place->slot != nullptr        ? &place->slot->value
                                                        : this_;
    return Value(root != nullptr && root->is_shared());
  }
  {
    std::vector<Value> all;
    // The object and the arguments are copied, not moved, because the map lookup and the error
    // message below still need them.
    all.push_back(*target);
    for (Value& arg : args) all.push_back(arg);
    bool handled = false;
    Value result = TRY_FLOW(call_builtin(node.name, all, node.position, false, handled));
    if (handled) return result;
    if (module_ != nullptr) {
      // Here x.f(y) is taken as f(x, y). The function gets a copy of x and no this, so x stays
      // unchanged.
      if (const FnDef* def = module_->find(node.name, all.size()))
        return call_script(*def, all, nullptr, false, node.position);
    }
  }
  // A map's function-valued property is its method, with `this` bound to the map.
  if (target->is(Type::Map)) {
    const auto found = target->as_map().find(name_text(node.name));
    if (found != target->as_map().end() && found->second.flat().is(Type::FnPtr)) {
      // The function lives inside the map, which through_copy may move away, so it is copied out
      // first.
      const Value function = found->second.flat();
      return through_copy([&](Value* self) { return call_value(function, arg_vector(0), self, node.position); });
    }
  }
  // The object's type comes first in the listed signature, as it does in the lookup of natives.
  return raise(ErrorKind::FunctionNotFound, "Function not found: " + signature(name_text(node.name), given),
               node.position);
}

}  // namespace qm::script
