#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "script/ast.h"
#include "script/error.h"
#include "script/parser.h"
#include "script/value.h"

/// The interpreter of extension scripts: it compiles them, runs their statements in a kept scope, calls their
/// functions for the host, and holds the functions that the host and the standard library give to scripts.
namespace qm::script {

/// Bounds on what a script may use; 0 means no bound.
struct Limits {
  std::size_t max_call_depth = 0;
  std::size_t max_expr_depth = 0;           // at the top level of a script, when compiling
  std::size_t max_function_expr_depth = 0;  // inside functions, when compiling
  std::uint64_t max_operations = 0;
  std::size_t max_variables = 0;
  std::size_t max_functions = 0;
  std::uint64_t max_string_bytes = 0;  // totals over nested values
  std::uint64_t max_array_items = 0;
  std::uint64_t max_map_entries = 0;
};

/// The type that a parameter of a host function accepts.
enum class ParamType : std::uint8_t {
  Any,
  Unit,
  Bool,
  Int,
  Float,
  Char,
  String,
  Array,
  Blob,
  Map,
  Range,
  RangeInclusive,
  FnPtr,
  Timestamp,
};

/// The variables of top-level statements, kept between runs.
class Scope {
 public:
  struct Slot {
    Name name = 0;
    bool constant = false;
    bool global = false;  // a constant of the top level, which functions read through `global::`
    Value value;
    Slot* shadowed = nullptr;  // the newest older slot of the same name, which this one hides while it lives
    std::size_t index = 0;     // where the slot stands, oldest first
    Slot() = default;
    Slot(Name n, bool c, Value v, bool g = false) : name(n), constant(c), global(g), value(std::move(v)) {}
  };
  /// A constant pushed here is one of the top level.
  void push(std::string_view name, Value value, bool constant = false);
  /// The value of the newest variable of that name, read through a shared cell.
  std::optional<Value> get(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }
  std::size_t size() const { return slots_.size(); }
  void clear() { slots_.truncate(0); }

 private:
  // The slots, oldest first, in blocks that never move: a slot stays where it is while others are added. Each name
  // leads to its newest slot, and each slot to the one it hides, so that a variable is found in one step.
  class Slots {
   public:
    std::size_t size() const { return size_; }
    Slot& operator[](std::size_t i) { return blocks_[i / kBlock][i % kBlock]; }
    const Slot& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    void push_back(Slot slot) { push(slot.name, std::move(slot.value), slot.constant, slot.global); }
    // A free slot holds unit, so a new one only takes the value in.
    [[gnu::always_inline]] void push(Name name, Value&& value, bool constant, bool global = false) {
      if (size_ == capacity_) add_block();
      if (name >= names_) [[unlikely]]
        grow_names(name);
      Slot& slot = (*this)[size_++];
      slot.name = name;
      slot.constant = constant;
      slot.global = global;
      slot.value.swap(value);
      slot.shadowed = newest_[name];
      newest_[name] = &slot;
    }
    // The newest slot of `name` that stands at `base` or above; none when there is none.
    [[gnu::always_inline]] Slot* newest(Name name, std::size_t base) const {
      if (name >= names_) return nullptr;
      Slot* slot = newest_[name];
      return slot != nullptr && slot->index >= base ? slot : nullptr;
    }
    // Drops the newest slots, and their values with them, down to `mark`.
    void truncate(std::size_t mark) {
      while (size_ > mark) {
        Slot& slot = (*this)[--size_];
        newest_[slot.name] = slot.shadowed;
        Value gone;
        gone.swap(slot.value);
      }
    }

   private:
    static constexpr std::size_t kBlock = 64;
    void add_block() {
      blocks_.push_back(std::make_unique<Slot[]>(kBlock));
      for (std::size_t i = 0; i < kBlock; ++i) blocks_.back()[i].index = capacity_ + i;
      capacity_ += kBlock;
    }
    std::vector<std::unique_ptr<Slot[]>> blocks_;
    void grow_names(Name name) {
      newest_.resize(std::max<std::size_t>(name + 1, newest_.size() * 2), nullptr);
      names_ = newest_.size();
    }
    std::vector<Slot*> newest_;  // by name
    std::size_t names_ = 0;      // the names that `newest_` has room for
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };
  Slots slots_;
  friend class Interpreter;
};

class Engine;
class Interpreter;

/// How many operations pass between two calls of the progress callback.
inline constexpr std::uint64_t kProgressInterval = 4096;

/// What a host function is given besides its arguments.
class CallContext {
 public:
  Engine& engine() const;
  Position position() const { return position_; }
  /// Calls a function value (a pointer or a closure) with `args`, and with `this` bound to `this_value` when given.
  Result<Value, ScriptError> call(const Value& function, std::vector<Value> args, Value* this_value = nullptr);
  /// How many arguments a function value still takes, when that is known.
  std::optional<std::size_t> parameters(const Value& function) const;
  /// An error when `value` is over a size limit.
  Result<void, ScriptError> check_size(const Value& value) const;

 private:
  CallContext(Interpreter& interpreter, Position position) : interpreter_(interpreter), position_(position) {}
  Interpreter& interpreter_;
  Position position_;
  friend class Interpreter;
};

/// A host function's arguments: the first one can be written when the function says it writes it.
using Args = std::span<Value* const>;
using NativeFn = std::function<Result<Value, ScriptError>(CallContext&, Args)>;

struct Native {
  std::vector<ParamType> params;
  bool writes_first = false;
  NativeFn fn;
};

/// A failure of a host function; a `catch` receives `text` as a string.
std::unexpected<ScriptError> native_error(std::string text);

/// A script's number as the tag of a value, which holds 32 bits.
Result<std::int32_t, ScriptError> tag_value(std::int64_t number);

class Engine {
 public:
  /// An interpreter with the standard library.
  Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Limits limits;

  void register_fn(std::string_view name, std::vector<ParamType> params, NativeFn fn, bool writes_first = false);
  /// A property read as `value.name`.
  void register_getter(std::string_view name, ParamType type, NativeFn fn);

  void on_print(std::function<void(std::string_view)> callback) { print_ = std::move(callback); }
  /// Receives the debug form of the value and the position of the call.
  void on_debug(std::function<void(std::string_view, Position)> callback) { debug_ = std::move(callback); }
  /// Called with the operation count once per 4,096 operations; a value stops the run with it.
  void on_progress(std::function<std::optional<Value>(std::uint64_t)> callback) { progress_ = std::move(callback); }
  /// A keyword or function name that then does not compile.
  void disable(std::string_view word) { disabled_.emplace(word); }
  /// The instant at which `sleep` wakes and stops the run; none by default.
  void set_deadline(std::optional<Clock::time_point> deadline) { deadline_ = deadline; }
  std::optional<Clock::time_point> deadline() const { return deadline_; }

  Result<Ast, ScriptError> compile(std::string_view source) const;
  /// Runs the top-level statements of `ast` in `scope`; the variables they declare stay in it.
  Result<Value, ScriptError> run(const Ast& ast, Scope& scope);
  /// Calls the function of `ast` that has that name and as many parameters as `args`. Given the scope that ran the
  /// script, the function reads its top-level constants through `global::`; the scope is left as it was.
  Result<Value, ScriptError> call_function(const Ast& ast, Scope& scope, std::string_view name,
                                           std::vector<Value> args);
  Result<Value, ScriptError> call_function(const Ast& ast, std::string_view name, std::vector<Value> args);
  /// Calls a function value, resolving a named one in `ast`; `scope` as for `call_function`.
  Result<Value, ScriptError> call_value(const Ast& ast, Scope& scope, const Value& function, std::vector<Value> args);
  Result<Value, ScriptError> call_value(const Ast& ast, const Value& function, std::vector<Value> args);

  /// The operations counted by the last run.
  std::uint64_t operations() const { return operations_; }
  /// The shared cells (captured variables) alive; each run ends by freeing those that only hold each other.
  std::size_t shared_cells() const { return cells_.size(); }

  const std::vector<Native>* natives(Name name, std::size_t arity) const;
  const Native* getter(Name name, Type type) const;

 private:
  Result<Value, ScriptError> finish_run(Result<Value, ScriptError> result);

  CellRegistry cells_;  // first, so that it outlives the values that the other members hold
  std::unordered_map<std::uint64_t, std::vector<Native>> natives_;
  std::unordered_map<std::uint64_t, Native> getters_;
  std::function<void(std::string_view)> print_;
  std::function<void(std::string_view, Position)> debug_;
  std::function<std::optional<Value>(std::uint64_t)> progress_;
  std::set<std::string, std::less<>> disabled_;
  std::optional<Clock::time_point> deadline_;
  std::uint64_t operations_ = 0;
  std::uint64_t next_check_ = 0;  // the count at which the limit or the progress callback is to be looked at next
  /// Counts from 0 again, for a new run.
  void restart_count();
  /// Sets `next_check_` after the current count.
  void schedule_check();
  friend class Interpreter;
};

/// Registers the standard library's functions.
void register_standard_library(Engine& engine);

}  // namespace qm::script
