/*
 * Runs a command by name: the registry is asked first, then the host's own commands. Both ways
 * lead through `guarded`, and what may change the model also goes through `transact` inside it.
 * Handlers can come back in here, so the session counts how deep the calls are nested. Once the
 * outermost command has returned, whether it succeeded or not, an event is queued and the host is
 * notified.
 */
#include "engine/execute.h"

#include "base/scope_exit.h"
#include "base/text.h"
#include "engine/guard.h"
#include "engine/history.h"
#include "engine/registry.h"
#include "engine/session.h"

namespace qm {
namespace {

constexpr std::size_t kNameLengthInErrors = 64;
constexpr std::size_t kNameLengthInEvents = 128;

// The handler's own result, failure included, travels out through the captured variable. A failure
// that `guarded` itself reports is returned by `QM_TRY` instead, and `result` is then dropped.
CommandResult run_guarded(Session& session, std::string_view id, FunctionRef<CommandResult()> handler) {
  CommandResult result;
  QM_TRY(guarded(session, id, [&] { result = handler(); }));
  return result;
}

/// A drag of a match-photo line moves the view in every frame; the window records the view once, when it ends.
bool walks_view_history(const CommandSpec& spec) {
  return spec.id == "camera_previous" || spec.id == "camera_next" || spec.id == "match_photo_set_lines";
}

CommandResult run_registered(Session& session, const CommandSpec& spec, const Json& arguments) {
  const Camera view_before = session.model.camera;
  const std::uint64_t document = session.document_generation;

  CommandResult result = run_guarded(session, spec.id, [&]() -> CommandResult {
    // Comes before the arguments are wrapped and before a transaction begins, so an unavailable
    // command reaches neither.
    QM_TRY(require_available(spec, session));
    const auto handler = [&] { return spec.run(session, Args(spec.id, arguments, session.model.units.length)); };
    return spec.changes_model ? transact(session, spec.label, handler) : handler();
  });

  // A view is recorded only within one document: after a change of generation `view_before`
  // belongs to a model that is gone. Both ends are pushed, the view left and the view reached. The
  // commands that walk the history are left out, or stepping back would itself add entries.
  if (session.document_generation == document && session.model.camera != view_before && !walks_view_history(spec)) {
    camera_history_push(session.camera_history, view_before);
    camera_history_push(session.camera_history, session.model.camera);
  }
  return result;
}

CommandResult run_host_command(Session& session, const HostCommand& command, const Json& arguments) {
  CommandResult result;
  call_host(session, [&](EngineHost& host) {
    result = run_guarded(session, command.id, [&] {
      return transact(session, command.label, [&] { return host.run(session, command.id, arguments); });
    });
  });
  return result;
}

// Matches the full name against the host's commands, while errors show at most its first 64
// characters. During a notification the host's commands are not looked up at all.
CommandResult run_unregistered(Session& session, std::string_view name, const Json& arguments) {
  const std::string_view shown = first_chars(name, kNameLengthInErrors);
  if (session.notifying && session.host_attached) return failed("`{}` cannot run while an extension is running", shown);
  if (session.host && !session.notifying) {
    for (const HostCommand& command : session.host->commands()) {
      if (command.id == name) return run_host_command(session, command, arguments);
    }
  }
  return fail(CommandError(CommandError::Kind::UnknownCommand, {}, shown));
}

CommandResult run_nested(Session& session, const std::string& id, std::string_view name, const Json& arguments) {
  ++session.depth;
  // Lowers the depth on every way out, so that after this call `execute_command` sees the value
  // from before it: 0 for an outermost command, at least 1 for one that a handler started.
  const ScopeExit leave([&] { --session.depth; });
  const CommandSpec* spec = find_command(id);
  return spec ? run_registered(session, *spec, arguments) : run_unregistered(session, trim(name), arguments);
}

}  // namespace

CommandResult execute_command(Session& session, std::string_view name, const Json& arguments) {
  const std::string id = resolve_command(name);
  CommandResult result = run_nested(session, id, name, arguments);
  if (session.depth == 0 && session.host && !session.notifying) {
    session.pending_events.push_back(
        CommandExecuted{std::string(first_chars(id, kNameLengthInEvents)), result.has_value()});
    notify_host(session);
  }
  return result;
}

}  // namespace qm
