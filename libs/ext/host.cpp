/*
 * Runs script extensions for a session, keeping one record for each, sorted by id. start_extension
 * is the one way to a running script: a record holds a runtime only after its entry script has
 * succeeded, and an error if it failed. run sends "ext." commands to scripts and the others to the
 * host's own methods, while notify passes engine events to the scripts' observers. Adding, sorting
 * or erasing records moves them, so indexes are looked up again afterwards. commands_mark_ gets a
 * new value wherever the list of commands may have changed.
 */
#include "ext/host.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/log.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "ext/package.h"
#include "ext/script_json.h"
#include "json/json.h"

namespace qm::ext {

namespace {

using script::Value;

// The tooltip shows the arguments as JSON, and after an arrow the answer. commands() lists these
// rows, but run compares the ids by itself, so a new row needs a branch there too.
struct OwnCommand {
  const char* id;
  const char* label;
  const char* tooltip;
};
constexpr OwnCommand kOwnCommands[] = {
    {"extensions.list", "List Extensions",
     "{} → {extensions: [{id, name, version, author, license, permissions, enabled, error, commands}], broken, dir}"},
    {"extensions.enable", "Enable Extension", R"({"id": "stair_generator"})"},
    {"extensions.disable", "Disable Extension", R"({"id": "stair_generator"})"},
    {"extensions.install", "Install Extension",
     R"({"path": "stairs.zip", "replace"?: false} — a .zip read through the session's file access)"},
    {"extensions.uninstall", "Uninstall Extension", R"({"id": "stair_generator"})"},
    {"extensions.reload", "Reload Extension", R"({"id": "stair_generator"})"},
    {"extensions.log", "Extension Log", R"({"clear"?: true} → {entries: [{source, error, text}]})"},
    {"script_console.eval", "Script Console",
     R"x({"code": "run(\"select_all\"); selection().len()"} → {result, output})x"},
};

constexpr std::size_t kMaxEventCommandChars = 128;
// Failures in a row, as a success sets the count back to 0: two failures, a success and two more
// failures leave the observer in place.
constexpr int kObserverFailuresAllowed = 3;

CommandResult failure(std::string text) { return std::unexpected(failed_error(text)); }

// A missing key, a value that is not a string and arguments that are not an object all give
// nullopt, so callers report them alike.
std::optional<std::string> string_param(const Json& arguments, const char* key) {
  if (!arguments.is_object()) return std::nullopt;
  const auto found = arguments.find(key);
  if (found == arguments.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

Json permission_names(const ExtensionManifest& manifest) {
  Json names = Json::array();
  for (const Permission p : manifest.permissions) names.push_back(std::string(permission_name(p)));
  return names;
}

// An observer's change of the model goes back, whatever its permissions.
bool undo_observer_change(Session& session, Model snapshot, std::uint64_t revision) {
  // An unchanged revision is taken as an unchanged model, which spares the comparison of whole
  // models. A raised revision with an equal model is no change either.
  if (session.revision == revision || session.model == snapshot) return false;
  bump_revisions(session);
  session.model = std::move(snapshot);
  // Follows the restore, because the selection may name things that only the undone model had.
  purge_selection(session);
  ++session.revision;
  notify_host(session);
  return true;
}

}  // namespace

ExtensionHost::ExtensionHost(std::optional<std::string> folder, ScriptLimits limits)
    : folder_(std::move(folder)), limits_(limits) {
  // Gives a new host a mark of its own before it has any extension.
  commands_may_change();
}

void ExtensionHost::commands_may_change() {
  // One counter for all hosts, so no two hosts share a mark: whoever compares marks also notices
  // that a host was replaced by another.
  static std::atomic<std::uint64_t> last_mark{0};
  commands_mark_ = ++last_mark;
}

void ExtensionHost::push_log(std::string_view source, bool error, std::string_view text) {
  // The application's log gets the whole text; the entry kept below is cut to kMaxLogEntryChars.
  if (error) log_warn("quillmere_ext::host", "extension {}: {}", source, text);
  log_.push_back({std::string(source), std::string(first_chars(text, kMaxLogEntryChars)), error});
  while (log_.size() > kMaxLogEntries) log_.pop_front();
}

void ExtensionHost::log_output(std::string_view source, ScriptRuntime& runtime) {
  for (const std::string& line : runtime.take_output()) push_log(source, false, line);
}

// Ends the script and empties its overlay. The record stays in the list with its enabled flag and
// error, which are left to the caller.
void ExtensionHost::stop(ExtensionRecord& record, Session& session) {
  record.runtime.reset();
  commands_may_change();
  set_extension_overlay(session, record.manifest.id, {});
}

// Any index or reference into extensions_ from before this call may stand for another record
// afterwards.
void ExtensionHost::sort_records() {
  commands_may_change();
  std::ranges::sort(extensions_, {}, [](const ExtensionRecord& r) { return r.manifest.id; });
}

// Any failure on the way, from a missing file to JSON of the wrong shape, gives the empty set,
// which reads as nothing disabled. Array items that are not strings are skipped.
std::set<std::string> ExtensionHost::read_extension_state() const {
  std::set<std::string> disabled;
  if (!folder_) return disabled;
  // At most 16 MiB, or 16,777,216 bytes.
  const auto bytes = read_file_limited(*folder_ + "/state.json", 16 << 20);
  if (!bytes) return disabled;
  const auto json = json::parse(text_of(*bytes));
  if (!json || !json->is_object()) return disabled;
  const auto found = json->find("disabled");
  if (found == json->end() || !found->is_array()) return disabled;
  for (const Json& id : *found) {
    if (id.is_string()) disabled.insert(id.get<std::string>());
  }
  return disabled;
}

void ExtensionHost::write_extension_state() {
  if (!folder_) return;
  // Starts from the stored set, so an extension that is not loaded now keeps its mark. If the file
  // names a and b, and only a is loaded and enabled, b alone is written back.
  std::set<std::string> disabled = read_extension_state();
  for (const ExtensionRecord& record : extensions_) {
    if (record.enabled) {
      disabled.erase(record.manifest.id);
    } else {
      disabled.insert(record.manifest.id);
    }
  }
  const std::string text = json::compact(Json{{"disabled", Json(disabled)}});
  std::error_code error;
  std::filesystem::create_directories(*folder_, error);
  if (error) {
    push_log("extensions", true, fmt::format("cannot save {}: {}", "state.json", os_error_text(error.value())));
    return;
  }
  // Written whole or not at all: a lost file would enable every extension the user disabled.
  if (auto written = write_file_atomic(*folder_ + "/state.json", bytes_of(text)); !written) {
    push_log("extensions", true, fmt::format("cannot save {}: {}", "state.json", written.error().reason));
  }
}

// Scans the folder afresh. Records without a folder, which came from load_extension with a script
// text, are neither stopped nor removed by the scan.
void ExtensionHost::load_extensions(Session& session) {
  if (!folder_) return;
  const std::set<std::string> disabled = read_extension_state();
  // Runs from the back, so that an erase does not shift the records still to be visited.
  for (std::size_t i = extensions_.size(); i > 0; --i) {
    if (extensions_[i - 1].folder) {
      stop(extensions_[i - 1], session);
      extensions_.erase(extensions_.begin() + static_cast<std::ptrdiff_t>(i - 1));
    }
  }
  broken_.clear();
  for (ScanEntry& entry : scan_extensions_folder(*folder_)) {
    if (const auto* text = std::get_if<std::string>(&entry.manifest)) {
      push_log(entry.name, true, fmt::format("not loaded: {}", *text));
      broken_.push_back({entry.name, *text});
      continue;
    }
    ExtensionManifest& manifest = std::get<ExtensionManifest>(entry.manifest);
    // The record that is already there wins, be it one without a folder or an earlier find of this
    // scan.
    if (extension_index(manifest.id)) continue;
    // Looked up before the manifest, and the id with it, is moved into the record.
    const bool enabled = !disabled.contains(manifest.id);
    extensions_.push_back({nullptr, std::move(manifest), entry.path, std::nullopt, std::nullopt, enabled});
  }
  sort_records();
  // Starting comes after the sort, so scripts start in the order of their ids, whatever order the
  // scan gave.
  for (std::size_t i = 0; i < extensions_.size(); ++i) {
    if (extensions_[i].enabled) start_extension(i, session);
  }
}

// Adds a record and starts it. If the start fails, the error is returned but the record stays and
// shows it in the list, so a second load of the same id is refused.
Result<void> ExtensionHost::load_extension(Session& session, ExtensionManifest manifest, std::string script,
                                           std::optional<std::string> folder) {
  if (extension_index(manifest.id)) return fail(fmt::format("`{}` is already loaded", manifest.id));
  // A copy, because the manifest is moved into the record before the id is needed again.
  const std::string id = manifest.id;
  extensions_.push_back({nullptr, std::move(manifest), std::move(folder), std::nullopt, std::move(script), true});
  sort_records();
  // The sort may have put the new record anywhere.
  const std::size_t index = *extension_index(id);
  start_extension(index, session);
  if (extensions_[index].error) return fail(*extensions_[index].error);
  return {};
}

// Replaces the script at `index` with a fresh one. The old runtime goes first and the new one is
// stored only after its entry script has run, so a failed start leaves no runtime, only an error.
void ExtensionHost::start_extension(std::size_t index, Session& session) {
  // On scope exit, so that the early return after a failure renews the mark as well.
  const ScopeExit started_or_not([this] { commands_may_change(); });
  ExtensionRecord& record = extensions_[index];
  record.runtime.reset();
  record.error.reset();
  const std::string id = record.manifest.id;
  // A lambda, so that QM_TRY and fail leave only this step with an error; the method itself
  // returns nothing.
  auto started = [&]() -> Result<std::unique_ptr<ScriptRuntime>> {
    std::string script;
    // A script text given with the record goes before the entry file in its folder.
    if (record.script) {
      script = *record.script;
    } else if (record.folder) {
      script = QM_TRY(read_entry_script(*record.folder, record.manifest));
    } else {
      return fail(std::string("no script"));
    }
    return create_script_runtime(id, record.manifest.permissions, record.folder, true, script, limits_);
  }();
  if (!started) {
    record.error = started.error();
    push_log(id, true, fmt::format("not loaded: {}", started.error()));
    return;
  }
  std::unique_ptr<ScriptRuntime> runtime = *std::move(started);
  const auto ran = run_entry_script(*runtime, session);
  // Logged before the verdict, so what a failing script printed stands above its error.
  log_output(id, *runtime);
  // The entry script may have dropped records through nothing: `record` still stands at `index`.
  ExtensionRecord& same = extensions_[index];
  if (ran) {
    same.runtime = std::move(runtime);
    push_log(id, false, "loaded");
  } else {
    same.error = ran.error();
    push_log(id, true, fmt::format("not loaded: {}", ran.error()));
  }
}

// Callers test the Result and not the number, since index 0 is a find too. The message quotes at
// most 40 characters of an unknown id.
Result<std::size_t> ExtensionHost::extension_index(std::string_view id) const {
  for (std::size_t i = 0; i < extensions_.size(); ++i) {
    if (extensions_[i].manifest.id == id) return i;
  }
  return fail(fmt::format("no extension `{}`", first_chars(id, 40)));
}

// Starts or stops the record and saves the choice, and returns the error of a failed start. The
// flag stays on after such a failure, so the next load_extensions tries again.
std::optional<std::string> ExtensionHost::set_extension_enabled_at(Session& session, std::size_t index, bool enabled) {
  ExtensionRecord& record = extensions_[index];
  record.enabled = enabled;
  if (enabled) {
    start_extension(index, session);
  } else {
    stop(record, session);
    // An error from an earlier start would otherwise still be listed for an extension that is now
    // off.
    record.error.reset();
    push_log(record.manifest.id, false, "disabled");
  }
  write_extension_state();
  // start_extension has just set or cleared this error.
  return extensions_[index].error;
}

Result<void> ExtensionHost::set_extension_enabled(Session& session, std::string_view id, bool enabled) {
  const std::size_t index = QM_TRY(extension_index(id));
  if (auto error = set_extension_enabled_at(session, index, enabled)) return fail(*error);
  return {};
}

Result<void> ExtensionHost::reload_extension(Session& session, std::string_view id) {
  const std::size_t index = QM_TRY(extension_index(id));
  ExtensionRecord& record = extensions_[index];
  // Stopped before the manifest is read: if reading fails or the id has changed, the extension
  // stays stopped and keeps its old manifest.
  stop(record, session);
  if (record.folder) {
    ExtensionManifest manifest = QM_TRY(read_extension_folder(*record.folder));
    // The id names the extension in its commands, its overlay and state.json, and the records are
    // sorted by it, so it must not change in place.
    if (manifest.id != record.manifest.id)
      return fail(std::string("the manifest's id changed; reinstall the extension"));
    record.manifest = std::move(manifest);
    // Reloading from a folder also switches a disabled extension on, and the state written below
    // keeps that.
    record.enabled = true;
  }
  start_extension(index, session);
  write_extension_state();
  if (extensions_[index].error) return fail(*extensions_[index].error);
  return {};
}

// Puts the freshly installed extension in place of any record with its id, then starts it. It
// needs folder_, which both installers check first. A script that does not start leaves its error
// in the record; the installation itself stands.
void ExtensionHost::add_installed_extension(Session& session, const ExtensionManifest& manifest) {
  if (const auto index = extension_index(manifest.id)) {
    stop(extensions_[*index], session);
    extensions_.erase(extensions_.begin() + static_cast<std::ptrdiff_t>(*index));
  }
  extensions_.push_back({nullptr, manifest, *folder_ + "/" + manifest.id, std::nullopt, std::nullopt, true});
  sort_records();
  push_log(manifest.id, false, fmt::format("installed {} {}", manifest.name, manifest.version));
  // The index is looked up only now, because the erase and the sort have moved records.
  start_extension(*extension_index(manifest.id), session);
  write_extension_state();
}

Result<ExtensionManifest> ExtensionHost::install_extension(Session& session, const std::string& source, bool replace) {
  if (!folder_) return fail(std::string("there is no extensions folder here"));
  // This first look only serves to learn the id, so that a running extension is stopped before its
  // files are replaced. A source that cannot be read as an extension folder is no error here;
  // install_from_path decides about it.
  if (const auto manifest = read_extension_folder(source)) {
    if (const auto index = extension_index(manifest->id)) stop(extensions_[*index], session);
  }
  const ExtensionManifest manifest = QM_TRY(install_from_path(*folder_, source, replace));
  add_installed_extension(session, manifest);
  return manifest;
}

Result<ExtensionManifest> ExtensionHost::install_extension_bytes(Session& session, ByteView bytes, bool replace) {
  if (!folder_) return fail(std::string("there is no extensions folder here"));
  PackageFiles package = QM_TRY(read_zip_package(bytes));
  // The running extension is left alone until the package is in place; add_installed_extension
  // then stops it.
  const ExtensionManifest manifest = QM_TRY(install_package(*folder_, std::move(package), replace));
  add_installed_extension(session, manifest);
  return manifest;
}

Result<void> ExtensionHost::uninstall_extension(Session& session, std::string_view id) {
  const std::size_t index = QM_TRY(extension_index(id));
  // Moved out of the list first, so the record is still at hand for the steps below while the list
  // no longer has it.
  ExtensionRecord record = std::move(extensions_[index]);
  extensions_.erase(extensions_.begin() + static_cast<std::ptrdiff_t>(index));
  stop(record, session);
  // Files are deleted only for a record that has a folder, in a host that has one; a record made
  // from a script text just goes.
  if (record.folder && folder_) QM_TRY(delete_installed_extension(*folder_, record.manifest.id));
  push_log(record.manifest.id, false, "uninstalled");
  return {};
}

Json ExtensionHost::list_extensions() const {
  Json list = Json::array();
  for (const ExtensionRecord& record : extensions_) {
    const ExtensionManifest& m = record.manifest;
    Json commands = Json::array();
    if (record.runtime) {
      // The lists of commands and observers belong to the script's state and are read under its
      // mutex.
      std::lock_guard lock(record.runtime->state()->mutex);
      for (const ScriptCommand& c : record.runtime->state()->commands)
        commands.push_back(fmt::format("ext.{}.{}", m.id, c.id));
    }
    // `enabled` is the choice of the user and `running` tells whether there is a runtime: an
    // extension whose script failed to start has true and false, with the reason in `error`.
    list.push_back(Json{{"id", m.id},
                        {"name", m.name},
                        {"version", m.version},
                        {"author", m.author},
                        {"license", m.license},
                        {"description", m.description},
                        {"min_app_version", m.min_app_version},
                        {"permissions", permission_names(m)},
                        {"enabled", record.enabled},
                        {"running", record.runtime != nullptr},
                        {"error", record.error ? Json(*record.error) : Json()},
                        {"commands", commands},
                        {"dir", record.folder ? Json(lossy_utf8(*record.folder)) : Json()}});
  }
  Json broken = Json::array();
  for (const BrokenExtension& b : broken_) broken.push_back(Json{{"folder", b.folder}, {"error", b.error}});
  // Paths may hold bytes that are not UTF-8, which JSON text cannot carry, hence lossy_utf8. A
  // host without a folder gives null.
  return Json{{"dir", folder_ ? Json(lossy_utf8(*folder_)) : Json()}, {"extensions", list}, {"broken", broken}};
}

// The host's own commands come first, without a menu. Those of an extension are listed only while
// it runs, under the name "ext.", its id, a dot and the command's id, which run_script_command
// takes apart again.
std::vector<HostCommand> ExtensionHost::commands() const {
  std::vector<HostCommand> all;
  for (const OwnCommand& c : kOwnCommands) all.push_back({c.id, c.label, {}, c.tooltip, "quillmere", false});
  for (const ExtensionRecord& record : extensions_) {
    if (!record.runtime) continue;
    std::lock_guard lock(record.runtime->state()->mutex);
    for (const ScriptCommand& c : record.runtime->state()->commands) {
      std::vector<std::string> menu;
      // The menu stays empty for a command that does not ask for one.
      if (c.menu) menu = {"Extensions", record.manifest.name, c.label};
      all.push_back({fmt::format("ext.{}.{}", record.manifest.id, c.id), c.label, std::move(menu), c.tooltip,
                     record.manifest.id, c.toolbar});
    }
  }
  return all;
}

Result<Json> ExtensionHost::run_script_command(Session& session, std::string_view name, const Json& arguments) {
  const std::string_view rest = name.starts_with("ext.") ? name.substr(4) : std::string_view();
  // Split at the first dot: "ext.stairs.make.one" is command "make.one" of extension "stairs". A
  // name without the prefix leaves `rest` empty and ends as an unknown command.
  const auto dot = rest.find('.');
  if (dot == std::string_view::npos) return fail(fmt::format("unknown command `{}`", name));
  const std::size_t index = QM_TRY(extension_index(rest.substr(0, dot)));
  ExtensionRecord& record = extensions_[index];
  if (!record.runtime) return fail(fmt::format("`{}` is not running", record.manifest.name));
  const std::string_view command_id = rest.substr(dot + 1);
  // Copied out under the lock and called without it, because the script may register commands
  // while it runs, which changes the list. If two commands share an id, the later one is taken.
  std::optional<ScriptCommand> command;
  {
    std::lock_guard lock(record.runtime->state()->mutex);
    for (const ScriptCommand& c : record.runtime->state()->commands) {
      if (c.id == command_id) command = c;
    }
  }
  if (!command) return fail(fmt::format("unknown command `{}`", name));
  const bool may_modify = record.manifest.has(Permission::ModifyModel);
  // Without arguments the script gets an empty object and not a null.
  const Value argument = json_to_script_value(arguments.is_null() ? Json::object() : arguments);
  // Both are taken before the call, to tell afterwards whether the script changed the model.
  const Model snapshot = session.model;
  const std::uint64_t revision = session.revision;
  const std::string id = record.manifest.id;
  ScriptRuntime& runtime = *record.runtime;
  auto result = call_script_callback(runtime, session, command->run, {argument}, false, limits_.command_operations);
  log_output(id, runtime);
  auto checked = [&]() -> Result<Json> {
    const Value value = QM_TRY(std::move(result));
    // The models are compared only if the permission is missing and the revision has moved. A
    // raised revision with an equal model passes.
    if (!may_modify && session.revision != revision && !(session.model == snapshot)) {
      return fail(std::string("the extension changed the model without the `modify_model` permission"));
    }
    // A value that has no JSON form is answered as null.
    return script_value_to_json(value).value_or(Json());
  }();
  if (!checked) push_log(id, true, fmt::format("{}: {}", command->label, checked.error()));
  return checked;
}

Result<Json> ExtensionHost::eval_console(Session& session, std::string_view code) {
  if (code.size() > kMaxConsoleInputBytes) return fail(std::string("the input is too long"));
  // Made on the first input and kept, so later inputs run in the same runtime. It has no folder,
  // and it may modify the model.
  if (!console_)
    console_ = QM_TRY(create_script_runtime("console", {Permission::ModifyModel}, std::nullopt, false, "", limits_));
  const auto result = eval_console_input(*console_, session, code);
  const std::vector<std::string> output = console_->take_output();
  // Only the first line of the input is echoed in the log; without a line break that is all of it.
  std::string_view first_line = code.substr(0, code.find('\n'));
  // Drops the carriage return of a CRLF: "a\r\nb" is echoed as "a". If nothing follows the first
  // line, the character stays.
  if (first_line.ends_with('\r') && code.size() > first_line.size()) first_line.remove_suffix(1);
  push_log("console", false, fmt::format("> {}", first_line));
  // The log reads as a dialogue: the input, what it printed, then the error or the value.
  for (const std::string& line : output) push_log("console", false, line);
  if (!result) {
    push_log("console", true, result.error());
    return fail(result.error());
  }
  Json answer{{"result", Json()}, {"output", output}};
  // An input without a value leaves `result` null and adds no "=" line to the log.
  if (!result->flat().is_unit()) {
    const auto text = script_value_text(*result, limits_.max_string_bytes);
    // A text beyond max_string_bytes is reported in the words of a script error, as if the script
    // itself had made too long a string.
    if (!text) {
      const std::string error =
          script_error_text({.kind = script::ErrorKind::DataTooLarge, .message = "Length of string"});
      push_log("console", true, error);
      return fail(error);
    }
    answer["result"] = *text;
    push_log("console", false, fmt::format("= {}", *text));
  }
  return answer;
}

CommandResult ExtensionHost::run(Session& session, std::string_view command, const Json& arguments) {
  // A script command may register others, and the host's own commands start and stop extensions.
  const ScopeExit ran([this] { commands_may_change(); });
  // Turns the Result of a host method into a CommandResult, with the message as a failed error.
  auto plain = [](auto result) -> CommandResult {
    if (!result) return std::unexpected(failed_error(result.error()));
    return *std::move(result);
  };
  if (command.size() > 3 && command.starts_with("ext.")) return plain(run_script_command(session, command, arguments));
  auto id_param = [&]() -> Result<std::string> {
    if (auto id = string_param(arguments, "id")) return *id;
    return fail(std::string("`id` (the extension id) is required"));
  };
  if (command == "extensions.list") return list_extensions();
  if (command == "extensions.enable" || command == "extensions.disable") {
    const bool enable = command == "extensions.enable";
    return plain([&]() -> Result<Json> {
      QM_TRY(set_extension_enabled(session, QM_TRY(id_param()), enable));
      return Json{{"enabled", enable}};
    }());
  }
  if (command == "extensions.reload") {
    return plain([&]() -> Result<Json> {
      QM_TRY(reload_extension(session, QM_TRY(id_param())));
      return Json{{"reloaded", true}};
    }());
  }
  if (command == "extensions.uninstall") {
    return plain([&]() -> Result<Json> {
      QM_TRY(uninstall_extension(session, QM_TRY(id_param())));
      return Json{{"uninstalled", true}};
    }());
  }
  if (command == "extensions.install") {
    return plain([&]() -> Result<Json> {
      const auto path = string_param(arguments, "path");
      if (!path) return fail(std::string("`path` (a .zip file) is required"));
      // Replacing needs a plain true; a missing key or a value of another type counts as false.
      const bool replace = arguments.is_object() && arguments.contains("replace") &&
                           arguments["replace"].is_boolean() && arguments["replace"].get<bool>();
      // The package is read through the session's file_reader, at most kMaxFileReadBytes of it,
      // and only its bytes go to the installer.
      const Bytes bytes =
          QM_TRY(map_error(session.file_reader(*path, kMaxFileReadBytes), std::mem_fn(&FileReadError::message)));
      const ExtensionManifest manifest = QM_TRY(install_extension_bytes(session, bytes, replace));
      // The command succeeds even if the new extension's script does not start; `error` in the
      // answer tells of that.
      const auto& record = extensions_[*extension_index(manifest.id)];
      return Json{{"id", manifest.id},
                  {"name", manifest.name},
                  {"version", manifest.version},
                  {"error", record.error ? Json(*record.error) : Json()}};
    }());
  }
  if (command == "extensions.log") {
    Json entries = Json::array();
    for (const ExtensionLogEntry& e : log_)
      entries.push_back(Json{{"source", e.source}, {"error", e.error}, {"text", e.text}});
    // Cleared after the entries were copied, so the answer still holds what is removed.
    if (arguments.is_object() && arguments.contains("clear") && arguments["clear"] == Json(true)) log_.clear();
    return Json{{"entries", entries}};
  }
  if (command == "script_console.eval") {
    return plain([&]() -> Result<Json> {
      const auto code = string_param(arguments, "code");
      if (!code) return fail(std::string("`code` is required"));
      return eval_console(session, *code);
    }());
  }
  return failure(fmt::format("unknown command `{}`", command));
}

// Takes the events in order and offers each one to every running extension before the next.
// Failing observers never fail the call: their errors go to the log, and one that keeps failing is
// removed.
void ExtensionHost::notify(Session& session, std::span<const EngineEvent> events) {
  const ScopeExit observed([this] { commands_may_change(); });
  for (const EngineEvent& event : events) {
    Json payload;
    ObserverEvent kind{};
    if (std::holds_alternative<SelectionChanged>(event)) {
      payload = {{"event", "selection_changed"}};
      kind = ObserverEvent::SelectionChanged;
    } else if (std::holds_alternative<ModelChanged>(event)) {
      payload = {{"event", "model_changed"}};
      kind = ObserverEvent::ModelChanged;
    } else {
      // Takes any remaining event for a CommandExecuted; std::get throws for another type, so a
      // new kind of event needs its own branch above.
      const auto& executed = std::get<CommandExecuted>(event);
      payload = {{"event", "command_executed"},
                 {"command", std::string(first_chars(executed.command, kMaxEventCommandChars))},
                 {"ok", executed.ok}};
      kind = ObserverEvent::CommandExecuted;
    }
    // The array of names has to follow the order of the ObserverEvent values.
    const std::string_view event_name = kObserverEventNames[static_cast<std::size_t>(kind)];
    for (ExtensionRecord& record : extensions_) {
      if (!record.runtime) continue;
      ScriptRuntime& runtime = *record.runtime;
      const std::shared_ptr<ScriptState> state = runtime.state();
      std::vector<ScriptObserver> observers;
      {
        std::lock_guard lock(state->mutex);
        // Callbacks run from this copy and without the lock, because a callback may itself add
        // observers. Those it adds are not called for the present event.
        observers = state->observers;
      }
      std::vector<std::pair<std::string, bool>> lines;
      std::vector<std::size_t> doomed;
      for (std::size_t i = 0; i < observers.size(); ++i) {
        if (observers[i].event != kind) continue;
        // A snapshot for each observer, so that undoing one observer's change takes back nothing
        // else.
        Model snapshot = session.model;
        const std::uint64_t revision = session.revision;
        auto outcome =
            call_script_function(runtime, session, true, limits_.observer_operations, state->limits.observer_time_ms,
                                 observers[i].callback, {json_to_script_value(payload)});
        // Checked even if the call failed, since a script can change the model before it stops.
        // The undone change replaces the outcome and counts as a failure.
        if (undo_observer_change(session, std::move(snapshot), revision)) {
          outcome = fail(std::string("observers cannot change the model (the change was undone)"));
        }
        for (std::string& line : runtime.take_output()) lines.emplace_back(std::move(line), false);
        // Held to the end of this round, as the count of failures is kept in the live list and not
        // in the copy.
        std::lock_guard lock(state->mutex);
        // The live list may have become shorter during the call.
        if (i >= state->observers.size()) continue;
        ScriptObserver& observer = state->observers[i];
        if (outcome) {
          observer.failures = 0;
          continue;
        }
        ++observer.failures;
        lines.emplace_back(fmt::format("{} observer: {}", event_name, outcome.error()), true);
        if (observer.failures >= kObserverFailuresAllowed) {
          // Only noted here: erasing inside the loop would shift the live list against the copy,
          // and `i` would then mean two different observers.
          doomed.push_back(i);
          lines.emplace_back(fmt::format("{} observer removed after {} failures", event_name, kObserverFailuresAllowed),
                             true);
        }
      }
      if (!doomed.empty()) {
        std::lock_guard lock(state->mutex);
        // From the back, so earlier indexes stay right: with 1 and 3 to remove, erasing 3 first
        // leaves 1 where it was.
        for (auto i = doomed.rbegin(); i != doomed.rend(); ++i) {
          if (*i < state->observers.size())
            state->observers.erase(state->observers.begin() + static_cast<std::ptrdiff_t>(*i));
        }
      }
      // Logged after the observers have run and the locks are released, in the order in which the
      // lines arose.
      for (const auto& [text, error] : lines) push_log(record.manifest.id, error, text);
    }
  }
}

// Loads the extensions before the host is attached, so their entry scripts run while the session
// does not have this host yet. Moving the unique_ptr does not move the host, so the returned
// reference holds for as long as the session keeps it.
ExtensionHost& attach_extension_host(Session& session, std::optional<std::string> folder, ScriptLimits limits) {
  auto host = std::make_unique<ExtensionHost>(std::move(folder), limits);
  ExtensionHost& ref = *host;
  ref.load_extensions(session);
  attach_host(session, std::move(host));
  return ref;
}

// Null if the session has no host or one of another kind.
ExtensionHost* extension_host(Session& session) { return dynamic_cast<ExtensionHost*>(session.host.get()); }

void install_console_host(Session& session) {
  // A host that is already there is kept, whatever its kind. The new one has no folder, so it
  // loads no extensions and refuses to install any.
  if (!session.host) attach_host(session, std::make_unique<ExtensionHost>(std::nullopt, ScriptLimits{}));
}

std::optional<HostInstallOutcome> install_extension_via_host(Session& session, const std::string& path) {
  if (!session.host) return std::nullopt;
  // Stays the answer if the cast below fails; nullopt is kept for a session without any host.
  HostInstallOutcome outcome = OtherHost{};
  call_host(session, [&](EngineHost& taken) {
    auto* host = dynamic_cast<ExtensionHost*>(&taken);
    if (!host) return;
    // Always replaces an installed extension with the same id.
    auto installed = host->install_extension(session, path, true);
    outcome = installed ? HostInstallOutcome(*std::move(installed)) : InstallFailed{std::move(installed).error()};
  });
  // Follows call_host whether the installation succeeded or failed.
  notify_host(session);
  return outcome;
}

}  // namespace qm::ext
