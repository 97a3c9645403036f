#include "engine/execute.h"

#include "base/text.h"
#include "engine/guard.h"
#include "engine/history.h"
#include "engine/registry.h"
#include "engine/session.h"

namespace qm {
namespace {

constexpr std::size_t kNameLengthInErrors = 64;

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
    QM_TRY(require_available(spec, session));
    const auto handler = [&] { return spec.run(session, Args(spec.id, arguments, session.model.units.length)); };
    return spec.changes_model ? transact(session, spec.label, handler) : handler();
  });

  if (session.document_generation == document && session.model.camera != view_before && !walks_view_history(spec)) {
    camera_history_push(session.camera_history, view_before);
    camera_history_push(session.camera_history, session.model.camera);
  }
  return result;
}

}  // namespace

CommandResult execute_command(Session& session, std::string_view name, const Json& arguments) {
  if (const CommandSpec* spec = find_command(resolve_command(name))) return run_registered(session, *spec, arguments);
  return fail(CommandError(CommandError::Kind::UnknownCommand, {}, first_chars(trim(name), kNameLengthInErrors)));
}

}  // namespace qm
