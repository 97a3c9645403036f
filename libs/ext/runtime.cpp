/*
 * Builds a script interpreter with fixed bounds and lends it the document's session for one run at
 * a time. `create_script_runtime` compiles the source without running it; the entry script,
 * console inputs and function calls then run in the same kept scope. For each run a `RunGuard`
 * swaps in the session's file hooks, sets the limits and undoes this at the end, while
 * `guarded_run` turns script errors and exceptions into text. `ScriptState` links the runs with
 * the script functions, and its mutex is released before script code starts.
 */
#include "ext/runtime.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/check.h"
#include "base/log.h"
#include "base/text.h"
#include "engine/host.h"
#include "engine/session.h"
#include "ext/folder_access.h"

namespace qm::ext {

namespace {

using script::ErrorKind;
using script::ScriptError;
using script::Value;
using Clock = std::chrono::steady_clock;

// 1 GiB, a ceiling on top of the limit that the reading command passes: the smaller of the two
// applies.
constexpr std::uint64_t kMaxReadByCommands = 1'073'741'824;

// The operation limit set here is a starting value, since `RunGuard` sets it again for each run.
// Time limits and the file output budget are not passed on here; the guard applies them.
script::Limits interpreter_limits(const ScriptLimits& limits) {
  return script::Limits{.max_call_depth = limits.max_call_depth,
                        .max_expr_depth = limits.max_expr_depth,
                        .max_function_expr_depth = limits.max_function_expr_depth,
                        .max_operations = std::max<std::uint64_t>(limits.command_operations, 1),
                        .max_variables = 10'000,
                        .max_functions = 10'000,
                        .max_string_bytes = limits.max_string_bytes,
                        .max_array_items = limits.max_array_items,
                        .max_map_entries = limits.max_map_entries};
}

std::string parse_error_text(const ScriptError& error) {
  std::string text = "syntax error: " + error.message;
  if (error.position.known()) text += " (" + script::position_text(error.position) + ")";
  return text;
}

// The file hooks that confine the engine commands of a run to the extension's folder.
FileReader extension_file_reader(std::optional<std::string> folder) {
  // The closure owns its copy of the folder. Without a folder the reader is still installed, so a
  // command that reads gets the permission message and not the session's own reader.
  return [folder = std::move(folder)](const std::string& path, std::uint64_t limit) -> Result<Bytes, FileReadError> {
    if (!folder) return fail(FileReadError{"this extension may not read files (permission `read_files`)"});
    const auto resolved = resolve_in_extension_folder(*folder, path);
    if (!resolved) return fail(FileReadError{resolved.error()});
    return map_error(read_file_at_most(*resolved, std::min(limit, kMaxReadByCommands)), [&](FileReadError error) {
      // Names the path as the script gave it, not the resolved one.
      error.message = fmt::format("{}: {}", path, error.message);
      return error;
    });
  };
}

// Where that reader reads a path: inside the extension's folder, whatever the working folder is.
FileLocator extension_file_locator(std::optional<std::string> folder) {
  return [folder = std::move(folder)](const std::string& path) -> std::optional<std::string> {
    if (!folder) return std::nullopt;
    std::error_code error;
    // `canonical` follows links and fails for a path that does not exist, so a missing file has no
    // location.
    const std::filesystem::path resolved = std::filesystem::canonical(std::filesystem::path(*folder) / path, error);
    if (error) return std::nullopt;
    return resolved.string();
  };
}

FileOutput extension_file_sink(std::optional<std::string> data_folder, std::uint64_t budget) {
  // Shared, so copies of the closure draw on one budget. `RunGuard` makes a new sink for each run,
  // which starts the budget afresh.
  auto remaining = std::make_shared<std::uint64_t>(budget);
  return [data_folder = std::move(data_folder), remaining](const std::string& path,
                                                           ByteView bytes) -> Result<std::string> {
    if (!data_folder) return fail(std::string("this extension may not write files (permission `write_files`)"));
    // With the default of 16,777,216 bytes, a write of 10,000,000 leaves 6,777,216, and a
    // following one of 7,000,000 is refused before anything is written. A failed write returns
    // earlier than the subtraction and costs nothing.
    if (bytes.size() > *remaining) return fail(std::string("the extension wrote too much in one call"));
    std::string written = QM_TRY(write_in_data_folder(*data_folder, path, bytes));
    *remaining -= bytes.size();
    return written;
  };
}

}  // namespace

// Takes no lock, so a caller that already holds the mutex can use it.
bool ScriptState::has(Permission p) const { return std::ranges::find(permissions, p) != permissions.end(); }

// Without a deadline this passes. The moment of the deadline itself already counts as too late.
Result<void, ScriptError> ScriptState::check_deadline() const {
  if (deadline && Clock::now() >= *deadline) {
    return std::unexpected(
        ScriptError{.kind = ErrorKind::Terminated, .message = "Script terminated", .value = Value("time limit")});
  }
  return {};
}

// Locks the mutex itself, so the caller must not hold it.
void capture_script_output(ScriptState& state, std::string_view text) {
  std::lock_guard lock(state.mutex);
  if (state.output.size() < kMaxOutputLines) {
    state.output.emplace_back(first_chars(text, kMaxOutputLineChars));
  } else if (state.output.size() == kMaxOutputLines) {
    state.output.emplace_back("… (more output dropped)");
  }
}

std::string script_error_text(const ScriptError& error) {
  std::string text;
  switch (error.kind) {
    case ErrorKind::TooManyOperations: text = "the script took too many steps and was stopped (operation limit)"; break;
    case ErrorKind::TooDeepCalls: text = "functions nested too deeply (call depth limit)"; break;
    // Here the interpreter's message is the start of the sentence, not the whole of it.
    case ErrorKind::DataTooLarge: text = error.message + " too large (size limit)"; break;
    case ErrorKind::Terminated: text = "the script ran too long and was stopped (time limit)"; break;
    // Other kinds use the error's own text and skip the position step below.
    default: return error.text();
  }
  // The message of a size error may already contain its position, which must not appear twice.
  if (error.position.known() && !text.contains("(line ")) text += " (" + script::position_text(error.position) + ")";
  return text;
}

// Leaves an empty list, so the next lines have the full allowance again and the mark can appear
// once more.
std::vector<std::string> ScriptRuntime::take_output() {
  std::lock_guard lock(state_->mutex);
  return std::exchange(state_->output, {});
}

Result<std::unique_ptr<ScriptRuntime>> create_script_runtime(std::string_view id, std::vector<Permission> permissions,
                                                             std::optional<std::string> folder, bool is_extension,
                                                             std::string_view source, const ScriptLimits& limits) {
  // The constructor is private, which `std::make_unique` cannot reach; this function is a friend.
  std::unique_ptr<ScriptRuntime> runtime(new ScriptRuntime());
  runtime->state_ = std::make_shared<ScriptState>();
  ScriptState& state = *runtime->state_;
  state.extension_id = id;
  state.permissions = std::move(permissions);
  state.folder = std::move(folder);
  state.is_extension = is_extension;
  state.limits = limits;
  runtime->engine_ = std::make_unique<script::Engine>();
  script::Engine& engine = *runtime->engine_;
  engine.limits = interpreter_limits(limits);
  engine.disable("eval");
  // The hooks hold weak handles so that the engine does not keep the state alive through them.
  // Once the state is gone they do nothing.
  const std::weak_ptr<ScriptState> weak = runtime->state_;
  // Gives the same value as `check_deadline`. This hook covers script code that calls none of the
  // program's functions, such as an empty loop.
  engine.on_progress([weak](std::uint64_t) -> std::optional<Value> {
    const auto shared = weak.lock();
    if (shared && shared->deadline && Clock::now() >= *shared->deadline) return Value("time limit");
    return std::nullopt;
  });
  engine.on_print([weak](std::string_view text) {
    if (const auto shared = weak.lock()) capture_script_output(*shared, text);
  });
  engine.on_debug([weak](std::string_view text, script::Position at) {
    const auto shared = weak.lock();
    if (!shared) return;
    const std::string where = at.known() ? script::position_text(at) : "none";
    capture_script_output(*shared, fmt::format("[debug {}] {}", where, text));
  });
  register_script_api(engine, runtime->state_);
  // Compiled after the limits and functions are set up. On a syntax error the half-built runtime
  // is destroyed on return.
  auto ast = engine.compile(source);
  if (!ast) return fail(parse_error_text(ast.error()));
  runtime->ast_ = *std::move(ast);
  return runtime;
}

// Hands the session to a run and takes it back, whatever the run does.
class RunGuard {
 public:
  // Runs on one runtime must not nest: the end of an inner one would clear the session and the
  // deadline that the outer one still needs.
  RunGuard(ScriptRuntime& runtime, Session& session, bool forbidden, std::uint64_t operations, std::uint64_t time_ms)
      : runtime_(runtime), session_(session) {
    ScriptState& state = *runtime.state_;
    std::optional<std::string> folder;
    std::vector<Permission> permissions;
    {
      std::lock_guard lock(state.mutex);
      folder = state.folder;
      permissions = state.permissions;
      const bool reads = std::ranges::find(permissions, Permission::ReadFiles) != permissions.end();
      const bool writes = std::ranges::find(permissions, Permission::WriteFiles) != permissions.end();
      // The previous hooks are kept for the destructor. A missing permission turns into a missing
      // folder, which the new hooks answer with a refusal or with no location.
      saved_reader_ = std::exchange(session.file_reader, extension_file_reader(reads ? folder : std::nullopt));
      saved_locator_ = std::exchange(session.file_locator, extension_file_locator(reads ? folder : std::nullopt));
      // Writing needs both the permission and a folder, and goes to "data" below that folder.
      saved_output_ = std::exchange(
          session.file_output, extension_file_sink(writes && folder ? std::optional(*folder + "/data") : std::nullopt,
                                                   state.limits.file_output_budget));
      state.session = &session;
      state.model_changes_forbidden = forbidden;
      // The counts apply to a single run, so they start from zero here.
      state.commands_run = 0;
      state.text_written = 0;
      const auto now = Clock::now();
      // Above 2^40 ms, about 35 years, the run has no deadline; adding far larger values could
      // overflow the clock's counter. A limit of 5,000 gives a deadline five seconds from now.
      state.deadline =
          time_ms > std::uint64_t{1} << 40 ? std::nullopt : std::optional(now + std::chrono::milliseconds(time_ms));
    }
    runtime.engine_->set_deadline(state.deadline);
    // Replaces the limit left by the run before; a request for 0 becomes 1.
    runtime.engine_->limits.max_operations = std::max<std::uint64_t>(operations, 1);
  }
  // Runs on each way out of a run, including early returns and exceptions.
  ~RunGuard() {
    ScriptState& state = *runtime_.state_;
    ToolPreview overlay;
    bool publish = false;
    {
      std::lock_guard lock(state.mutex);
      // Something else cleared the session during the run. This is logged, and the clean-up goes
      // on as usual.
      if (state.session == nullptr) {
        log_error("quillmere_ext::runtime", "extension `{}`: the session was not handed back", state.extension_id);
      }
      state.session = nullptr;
      state.deadline.reset();
      publish = std::exchange(state.overlay_changed, false);
      // Copied, not moved, so the state keeps its overlay for later runs. The copy is made under
      // the lock and published after the lock is released.
      if (publish) overlay = state.overlay;
    }
    runtime_.engine_->set_deadline(std::nullopt);
    // The document's own hooks are back before the overlay is published.
    session_.file_reader = std::move(saved_reader_);
    session_.file_locator = std::move(saved_locator_);
    session_.file_output = std::move(saved_output_);
    // The overlay is published once, when the run is over.
    if (publish) set_extension_overlay(session_, state.extension_id, std::move(overlay));
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  ScriptRuntime& runtime_;
  Session& session_;
  FileReader saved_reader_;
  FileLocator saved_locator_;
  FileOutput saved_output_;
};

namespace {

// `run` returns a script error as a value; exceptions derived from `std::exception` are caught as
// well, so that a fault in the runtime becomes a message. The caller's `RunGuard` is still alive
// at this point and ends after the result is made.
template <class F>
Result<Value> guarded_run(F&& run) {
  try {
    auto result = run();
    if (!result) return fail(script_error_text(result.error()));
    return *std::move(result);
  } catch (const std::exception& fault) {
    return fail(fmt::format("internal error in the script runtime: {}", fault.what()));
  }
}

}  // namespace

Result<Value> run_entry_script(ScriptRuntime& runtime, Session& session) {
  const ScriptLimits limits = runtime.state_->limits;
  // The guard needs a name: an unnamed one would be destroyed at the end of this statement, before
  // the script runs.
  RunGuard guard(runtime, session, true, limits.load_operations, limits.load_time_ms);
  return guarded_run([&] { return runtime.engine_->run(runtime.ast_, runtime.scope_); });
}

Result<Value> eval_console_input(ScriptRuntime& runtime, Session& session, std::string_view input) {
  const ScriptLimits limits = runtime.state_->limits;
  // Unlike the entry script, console input may change the model.
  RunGuard guard(runtime, session, false, limits.console_operations, limits.command_time_ms);
  return guarded_run([&]() -> Result<Value, ScriptError> {
    // Compiled within the run into a tree of its own, so `runtime.ast_` stays as it was. Variables
    // last from one input to the next through the shared scope.
    const script::Ast ast = QM_TRY(runtime.engine_->compile(input));
    return runtime.engine_->run(ast, runtime.scope_);
  });
}

Result<Value> call_script_function(ScriptRuntime& runtime, Session& session, bool model_changes_forbidden,
                                   std::uint64_t operations, std::uint64_t time_ms, const Value& callback,
                                   std::vector<Value> args) {
  RunGuard guard(runtime, session, model_changes_forbidden, operations, time_ms);
  const Value& fn = callback.flat();
  // Tested beforehand so that a wrong name gets a message of its own. The early return still hands
  // the session back through the guard.
  if (fn.is(script::Type::String) && !runtime.ast_->defines(script::intern(fn.as_string()))) {
    return fail(fmt::format("the script has no function `{}`", fn.as_string()));
  }
  return guarded_run([&]() -> Result<Value, ScriptError> {
    // A string names a function of the compiled script; other values are called directly.
    if (fn.is(script::Type::String))
      return runtime.engine_->call_function(runtime.ast_, runtime.scope_, fn.as_string(), std::move(args));
    return runtime.engine_->call_value(runtime.ast_, runtime.scope_, fn, std::move(args));
  });
}

Result<Value> call_script_callback(ScriptRuntime& runtime, Session& session, const Value& callback,
                                   std::vector<Value> args, bool is_observer, std::uint64_t operations) {
  std::uint64_t time_ms = 0;
  {
    // The lock must end with this block, because `RunGuard` takes the same mutex and would
    // otherwise wait forever.
    std::lock_guard lock(runtime.state()->mutex);
    time_ms = is_observer ? runtime.state()->limits.observer_time_ms : runtime.state()->limits.command_time_ms;
  }
  // `is_observer` is passed on as the ban on model changes, so an observer cannot change the model
  // it is told about. With the default limits it gets 500 ms and a command 5,000; the number of
  // operations is the caller's choice.
  return call_script_function(runtime, session, is_observer, operations, time_ms, callback, std::move(args));
}

}  // namespace qm::ext
