#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/function_ref.h"
#include "engine/error.h"
#include "engine/preview.h"
#include "json/fwd.h"

namespace qm {

struct Session;

struct ModelChanged {
  bool operator==(const ModelChanged&) const = default;
};

struct SelectionChanged {
  bool operator==(const SelectionChanged&) const = default;
};

struct CommandExecuted {
  std::string command;
  bool ok = false;
  bool operator==(const CommandExecuted&) const = default;
};

using EngineEvent = std::variant<ModelChanged, SelectionChanged, CommandExecuted>;

/// A command that a host offers beside those of the registry.
struct HostCommand {
  std::string id;
  std::string label;              ///< Its name, and that of its undo step.
  std::vector<std::string> menu;  ///< The menu path of its entry; empty for none.
  std::string tooltip;
  std::string owner;  ///< Who offers it: an extension's id, or "quillmere".
  bool toolbar = false;
  bool operator==(const HostCommand&) const = default;
};

/// Adds commands to a session and hears what happens in it. What it does while it is called is not reported back.
class EngineHost {
 public:
  virtual ~EngineHost() = default;

  virtual std::vector<HostCommand> commands() const = 0;
  virtual CommandResult run(Session& session, std::string_view command, const Json& arguments) = 0;

  /// Once for each user action, at its end: the model's change, then the selection's, then the commands that ran.
  virtual void notify(Session& session, std::span<const EngineEvent> events) = 0;
};

/// Installs `host` in place of any other. It hears of nothing that happened before.
void attach_host(Session& session, std::unique_ptr<EngineHost> host);

/// Calls the host, which must be there. Meanwhile it is out of the session, so that nothing it does comes back to it.
void call_host(Session& session, FunctionRef<void(EngineHost&)> call);

/// Tells the host what changed since it was last told, unless a command or a tool is still running.
void notify_host(Session& session);

/// Keeps the sound part of `overlay` to be drawn with every tool's preview. An empty one removes the earlier one.
void set_extension_overlay(Session& session, const std::string& extension, ToolPreview overlay);

}  // namespace qm
