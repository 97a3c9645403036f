/*
 * Connects the host to the script interpreter: it stores native functions and getters, compiles
 * source under the configured limits, and starts runs. Registration fills tables that the
 * interpreter later searches through `natives` and `getter`. Each run or call restarts the
 * operation count, builds a short-lived `Interpreter` over the scope and the syntax tree, turns
 * its flow into a plain result, and ends by collecting shared cells. The count and the next point
 * at which it is checked live in the engine, so they outlast the interpreter and can be read
 * afterwards.
 */
#include "script/engine.h"

#include "script/interpreter.h"

namespace qm::script {

namespace {

// The type takes the low byte and the name the bits above it, so two pairs cannot collide. Name 5
// with a type numbered 3 gives 5 * 256 + 3 = 1283.
std::uint64_t getter_key(Name name, Type type) { return (std::uint64_t{name} << 8) | static_cast<std::uint8_t>(type); }

Type type_of_param(ParamType param) {
  switch (param) {
    case ParamType::Unit: return Type::Unit;
    case ParamType::Bool: return Type::Bool;
    case ParamType::Int: return Type::Int;
    case ParamType::Float: return Type::Float;
    case ParamType::Char: return Type::Char;
    case ParamType::String: return Type::String;
    case ParamType::Array: return Type::Array;
    case ParamType::Blob: return Type::Blob;
    case ParamType::Map: return Type::Map;
    case ParamType::Range: return Type::Range;
    case ParamType::RangeInclusive: return Type::RangeInclusive;
    case ParamType::FnPtr: return Type::FnPtr;
    case ParamType::Timestamp: return Type::Timestamp;
    // `Shared` doubles as the wildcard of the getter table. Property reads look up the type of a
    // flattened value, and `Engine::getter` tries this key second.
    case ParamType::Any: return Type::Shared;
  }
  return Type::Shared;
}

}  // namespace

void Scope::push(std::string_view name, Value value, bool constant) {
  slots_.push_back({intern(name), constant, std::move(value), constant});
}

std::optional<Value> Scope::get(std::string_view name) const {
  if (const Slot* slot = slots_.newest(intern(name), 0)) return slot->value.flat();
  return std::nullopt;
}

Engine::Engine() { register_standard_library(*this); }

void Engine::register_fn(std::string_view name, std::vector<ParamType> params, NativeFn fn, bool writes_first) {
  // The key needs the parameter count, so it is computed before `params` is moved away.
  const std::uint64_t key = Module::key(intern(name), params.size());
  // Functions of the same name and arity collect in one list, in the order of registration.
  natives_[key].push_back(Native{std::move(params), writes_first, std::move(fn)});
}

void Engine::register_getter(std::string_view name, ParamType type, NativeFn fn) {
  // A second getter for the same name and type replaces the first.
  getters_[getter_key(intern(name), type_of_param(type))] = Native{{type}, false, std::move(fn)};
}

const std::vector<Native>* Engine::natives(Name name, std::size_t arity) const {
  const auto found = natives_.find(Module::key(name, arity));
  return found == natives_.end() ? nullptr : &found->second;
}

const Native* Engine::getter(Name name, Type type) const {
  auto found = getters_.find(getter_key(name, type));
  // A getter for the exact type wins over one registered for any type.
  if (found == getters_.end()) found = getters_.find(getter_key(name, Type::Shared));
  return found == getters_.end() ? nullptr : &found->second;
}

Result<Ast, ScriptError> Engine::compile(std::string_view source) const {
  ParseLimits parse_limits{.max_expr_depth = limits.max_expr_depth,
                           .max_function_expr_depth = limits.max_function_expr_depth,
                           .max_functions = limits.max_functions,
                           .disabled = disabled_};
  return parse_script(source, parse_limits);
}

Result<Value, ScriptError> Engine::run(const Ast& ast, Scope& scope) {
  restart_count();
  // The interpreter lives only inside the lambda, so whatever it holds is released before
  // `finish_run` collects the cells.
  auto result = [&] {
    Interpreter interpreter(*this, scope, ast.get());
    return Interpreter::finish(interpreter.run_statements(*ast));
  }();
  return finish_run(std::move(result));
}

Result<Value, ScriptError> Engine::call_function(const Ast& ast, Scope& scope, std::string_view name,
                                                 std::vector<Value> args) {
  restart_count();
  auto result = [&] {
    Interpreter interpreter(*this, scope, ast.get());
    return Interpreter::finish(interpreter.call_named(intern(name), std::move(args), {}));
  }();
  return finish_run(std::move(result));
}

Result<Value, ScriptError> Engine::call_function(const Ast& ast, std::string_view name, std::vector<Value> args) {
  Scope scope;
  return call_function(ast, scope, name, std::move(args));
}

Result<Value, ScriptError> Engine::call_value(const Ast& ast, Scope& scope, const Value& function,
                                              std::vector<Value> args) {
  restart_count();
  auto result = [&] {
    Interpreter interpreter(*this, scope, ast.get());
    return Interpreter::finish(interpreter.call_value(function, std::move(args), nullptr, {}));
  }();
  return finish_run(std::move(result));
}

Result<Value, ScriptError> Engine::call_value(const Ast& ast, const Value& function, std::vector<Value> args) {
  Scope scope;
  return call_value(ast, scope, function, std::move(args));
}

void Engine::restart_count() {
  operations_ = 0;
  schedule_check();
}

// The next multiple of the progress interval, or the first count over the limit when that comes sooner (or has
// passed, so that every count looks again).
void Engine::schedule_check() {
  // Setting the low bits and adding one gives the next multiple strictly above the count: 0 leads
  // to 4096, and 4096 to 8192. With a limit of 5000, the check after 4096 is pulled forward to
  // 5001.
  std::uint64_t next = (operations_ | (kProgressInterval - 1)) + 1;
  const std::uint64_t limit = limits.max_operations;
  if (limit != 0 && limit < next - 1) next = limit + 1;
  next_check_ = next;
}

// Many runs each leaving a cycle behind would otherwise grow the memory without end, under every size limit.
Result<Value, ScriptError> Engine::finish_run(Result<Value, ScriptError> result) {
  cells_.collect();
  return result;
}

}  // namespace qm::script
