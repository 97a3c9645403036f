#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "engine/preview.h"
#include "ext/manifest.h"
#include "script/engine.h"

namespace qm {
struct Session;
}

/// One script interpreter configured for an extension or for the Script Console, and the runs it makes: the entry
/// script once, a console input, or a call of one of its functions. A run holds the document's session for its length.
namespace qm::ext {

/// The bounds on every run; both programs pass these values.
struct ScriptLimits {
  std::uint64_t max_expr_depth = 64;
  std::uint64_t max_function_expr_depth = 32;
  std::uint64_t load_operations = 1'000'000;
  std::uint64_t command_operations = 20'000'000;
  std::uint64_t observer_operations = 200'000;
  std::uint64_t console_operations = 20'000'000;
  std::uint64_t max_call_depth = 32;
  std::uint64_t max_string_bytes = 4'194'304;
  std::uint64_t max_array_items = 50'000;
  std::uint64_t max_map_entries = 10'000;
  std::uint64_t max_commands_per_call = 100'000;
  std::uint64_t command_time_ms = 5'000;
  std::uint64_t load_time_ms = 2'000;
  std::uint64_t observer_time_ms = 500;
  std::uint64_t file_output_budget = 16'777'216;
  bool operator==(const ScriptLimits&) const = default;
};

inline constexpr std::size_t kMaxScriptCommands = 64;
inline constexpr std::size_t kMaxObservers = 32;
inline constexpr std::size_t kMaxOutputLines = 1'000;
inline constexpr std::size_t kMaxOutputLineChars = 10'000;
inline constexpr std::size_t kMaxOverlayItems = 10'000;
inline constexpr std::size_t kMaxOverlayCorners = 1'024;

/// A command that a script registered; its full id is "ext.{extension}.{id}".
struct ScriptCommand {
  script::Value run;  // a function value, or the name of a function of the script
  std::string id;
  std::string label;
  std::string tooltip;
  bool menu = true;
  bool toolbar = false;
};

enum class ObserverEvent : std::uint8_t { SelectionChanged, ModelChanged, CommandExecuted };
inline constexpr std::array<std::string_view, 3> kObserverEventNames = {"selection_changed", "model_changed",
                                                                        "command_executed"};

struct ScriptObserver {
  script::Value callback;
  ObserverEvent event;
  int failures = 0;  // in a row
};

/// What a runtime shares with the functions it gives its scripts. Guarded by `mutex`, never held while script code
/// runs.
struct ScriptState {
  std::mutex mutex;
  Session* session = nullptr;  // the document's session while a run holds it
  std::string extension_id;    // "console" for the Script Console
  std::vector<Permission> permissions;
  std::vector<ScriptCommand> commands;
  std::vector<ScriptObserver> observers;
  std::vector<std::string> output;
  ToolPreview overlay;  // what the session can show of it: at most 10,000 of each kind
  bool overlay_changed = false;
  std::optional<std::string> folder;
  std::uint64_t commands_run = 0;
  std::uint64_t text_written = 0;
  ScriptLimits limits;
  bool model_changes_forbidden = true;
  bool is_extension = false;
  std::optional<std::chrono::steady_clock::time_point> deadline;

  bool has(Permission p) const;
  /// Fails when the run is past its time limit; every script function asks first.
  Result<void, script::ScriptError> check_deadline() const;
};

/// Appends one line of print or debug output, keeping at most 1,000 lines of 10,000 characters and a mark.
void capture_script_output(ScriptState& state, std::string_view text);

/// The message of an interpreter error, with its position.
std::string script_error_text(const script::ScriptError& error);

class ScriptRuntime {
 public:
  const std::shared_ptr<ScriptState>& state() const { return state_; }
  /// Takes the output lines captured so far.
  std::vector<std::string> take_output();

 private:
  ScriptRuntime() = default;
  std::unique_ptr<script::Engine> engine_;
  script::Ast ast_;
  script::Scope scope_;
  std::shared_ptr<ScriptState> state_;
  friend Result<std::unique_ptr<ScriptRuntime>> create_script_runtime(std::string_view, std::vector<Permission>,
                                                                      std::optional<std::string>, bool,
                                                                      std::string_view, const ScriptLimits&);
  friend class RunGuard;
  friend Result<script::Value> run_entry_script(ScriptRuntime&, Session&);
  friend Result<script::Value> eval_console_input(ScriptRuntime&, Session&, std::string_view);
  friend Result<script::Value> call_script_function(ScriptRuntime&, Session&, bool, std::uint64_t, std::uint64_t,
                                                    const script::Value&, std::vector<script::Value>);
};

Result<std::unique_ptr<ScriptRuntime>> create_script_runtime(std::string_view id, std::vector<Permission> permissions,
                                                             std::optional<std::string> folder, bool is_extension,
                                                             std::string_view source, const ScriptLimits& limits);

/// Runs the entry script's top-level statements, with model changes forbidden.
Result<script::Value> run_entry_script(ScriptRuntime& runtime, Session& session);
/// Compiles and runs one input in the runtime's kept scope.
Result<script::Value> eval_console_input(ScriptRuntime& runtime, Session& session, std::string_view input);
/// Calls a function value, or the script's function of that name.
Result<script::Value> call_script_function(ScriptRuntime& runtime, Session& session, bool model_changes_forbidden,
                                           std::uint64_t operations, std::uint64_t time_ms,
                                           const script::Value& callback, std::vector<script::Value> args);
/// A command's call, or an observer's, with the time limit of its kind.
Result<script::Value> call_script_callback(ScriptRuntime& runtime, Session& session, const script::Value& callback,
                                           std::vector<script::Value> args, bool is_observer, std::uint64_t operations);

/// Registers the functions that scripts reach the program through.
void register_script_api(script::Engine& engine, const std::shared_ptr<ScriptState>& state);

}  // namespace qm::ext
