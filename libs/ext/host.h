#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "engine/host.h"
#include "ext/manifest.h"
#include "ext/runtime.h"
#include "json/fwd.h"

/// The extension host: it owns the installed extensions of a session, starts each enabled one in a runtime of its
/// own, offers their commands to the engine, delivers the engine's events to their observers and keeps their log.
namespace qm::ext {

inline constexpr std::size_t kMaxLogEntries = 2'000;
inline constexpr std::size_t kMaxLogEntryChars = 10'000;
inline constexpr std::size_t kMaxConsoleInputBytes = 65'536;

struct ExtensionRecord {
  std::unique_ptr<ScriptRuntime> runtime;  // present exactly while it runs
  ExtensionManifest manifest;
  std::optional<std::string> folder;
  std::optional<std::string> error;   // why the last start failed
  std::optional<std::string> script;  // an entry script held in memory, for an extension with no folder
  bool enabled = true;
};

struct BrokenExtension {
  std::string folder;
  std::string error;
};

struct ExtensionLogEntry {
  std::string source;
  std::string text;
  bool error = false;
  bool operator==(const ExtensionLogEntry&) const = default;
};

class ExtensionHost final : public EngineHost {
 public:
  ExtensionHost(std::optional<std::string> folder, ScriptLimits limits);

  std::vector<HostCommand> commands() const override;
  /// New whenever what `commands` gives may have changed, and never the mark of another list, in any host of the
  /// process: a caller may keep the list while the mark stays.
  std::uint64_t commands_mark() const { return commands_mark_; }
  CommandResult run(Session& session, std::string_view command, const Json& arguments) override;
  void notify(Session& session, std::span<const EngineEvent> events) override;

  void load_extensions(Session& session);
  /// Adds an extension with its entry script in hand, as the command line runs one, and starts it; the error is
  /// why it did not start.
  Result<void> load_extension(Session& session, ExtensionManifest manifest, std::string script,
                              std::optional<std::string> folder);
  Result<std::size_t> extension_index(std::string_view id) const;
  std::optional<std::string> set_extension_enabled_at(Session& session, std::size_t index, bool enabled);
  Result<void> set_extension_enabled(Session& session, std::string_view id, bool enabled);
  Result<void> reload_extension(Session& session, std::string_view id);
  Result<ExtensionManifest> install_extension(Session& session, const std::string& source, bool replace);
  Result<ExtensionManifest> install_extension_bytes(Session& session, ByteView bytes, bool replace);
  Result<void> uninstall_extension(Session& session, std::string_view id);
  Json list_extensions() const;

  const std::deque<ExtensionLogEntry>& log() const { return log_; }
  void clear_log() { log_.clear(); }
  void push_log(std::string_view source, bool error, std::string_view text);
  const std::vector<ExtensionRecord>& extensions() const { return extensions_; }
  const std::optional<std::string>& folder() const { return folder_; }

  /// Runs a script command, "ext.{extension}.{command}".
  Result<Json> run_script_command(Session& session, std::string_view name, const Json& arguments);
  /// Evaluates one input of the Script Console.
  Result<Json> eval_console(Session& session, std::string_view code);

 private:
  std::optional<std::string> folder_;
  ScriptLimits limits_;
  std::unique_ptr<ScriptRuntime> console_;
  std::vector<ExtensionRecord> extensions_;
  std::vector<BrokenExtension> broken_;
  std::deque<ExtensionLogEntry> log_;
  /// New whenever an extension starts or stops, the records are reordered or a script has run, which may have
  /// registered a command.
  std::uint64_t commands_mark_ = 0;

  void commands_may_change();
  void start_extension(std::size_t index, Session& session);
  void stop(ExtensionRecord& record, Session& session);
  void add_installed_extension(Session& session, const ExtensionManifest& manifest);
  void sort_records();
  std::set<std::string> read_extension_state() const;
  void write_extension_state();
  void log_output(std::string_view source, ScriptRuntime& runtime);
};

/// Builds the host, loads the extensions folder and installs the host in the session.
ExtensionHost& attach_extension_host(Session& session, std::optional<std::string> folder, ScriptLimits limits);

/// The session's extension host, if it has one and it is not being called.
ExtensionHost* extension_host(Session& session);

/// Gives a session that has no host one without an extensions folder, for the Script Console alone.
void install_console_host(Session& session);

/// What an install through the session's host came to, when the session has one.
struct OtherHost {
  bool operator==(const OtherHost&) const = default;
};
struct InstallFailed {
  std::string error;
  bool operator==(const InstallFailed&) const = default;
};
using HostInstallOutcome = std::variant<OtherHost, InstallFailed, ExtensionManifest>;

/// Installs the folder or ZIP at `path` through the session's host, replacing an installed copy of the same id, and
/// then tells the host what the install changed. None when the session has no host.
std::optional<HostInstallOutcome> install_extension_via_host(Session& session, const std::string& path);

}  // namespace qm::ext
