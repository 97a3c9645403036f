/*
 * Fetches the host's commands into per-application state and returns a reference to it, using a
 * change mark to avoid repeated queries where the host provides one.
 */
#include "ui/app/host_commands.h"

#include <cstdint>

#include "engine/session.h"
#include "ext/host.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct OfferedCommands {
  Cached<std::vector<HostCommand>> marked;
  std::vector<HostCommand> unmarked;  ///< From another kind of host, which cannot tell when they change.
};

}  // namespace

const std::vector<HostCommand>& host_commands(const GuiApp& app) {
  // Static, so that the returned reference stays valid.
  static const std::vector<HostCommand> none;
  if (!app.session.host) return none;
  const EngineHost& host = *app.session.host;
  OfferedCommands& offered = app.state<OfferedCommands>();
  const auto* extensions = dynamic_cast<const ext::ExtensionHost*>(&host);
  // Without a mark the list is fetched anew on each call, which overwrites what an earlier
  // reference points to.
  if (!extensions) return offered.unmarked = host.commands();
  return offered.marked.get(extensions->commands_mark(), [&] { return host.commands(); });
}

}  // namespace qm::ui
