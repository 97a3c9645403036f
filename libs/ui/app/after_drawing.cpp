/*
 * Holds two queues of callbacks in the app's state, one for the frame being drawn and one for
 * actions that must wait until a later frame has been shown. `finish_drawing` moves the due
 * entries of the second queue behind those of the first, then runs them in that order.
 */
#include "ui/app/after_drawing.h"

#include <utility>
#include <vector>

#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

using Action = std::function<void(GuiApp&)>;

struct PendingActions {
  std::vector<Action> actions;
  /// With the frame in which each was asked for; it is due once a later one has been shown.
  std::vector<std::pair<std::uint64_t, Action>> later;
};

}  // namespace

void after_drawing(GuiApp& app, std::function<void(GuiApp&)> action) {
  app.state<PendingActions>().actions.push_back(std::move(action));
}

void after_next_frame(GuiApp& app, std::function<void(GuiApp&)> action) {
  app.state<PendingActions>().later.emplace_back(app.frame_count, std::move(action));
}

void run_after_drawing(GuiApp& app, std::string command, Json params) {
  after_drawing(app, [command = std::move(command), params = std::move(params)](GuiApp& later) {
    run_command(later, command, params);
  });
}

bool actions_waiting(GuiApp& app) { return !app.state<PendingActions>().later.empty(); }

bool finish_drawing(GuiApp& app) {
  PendingActions& pending = app.state<PendingActions>();
  // Emptied before anything runs, so an action that notes another adds to the fresh queue, not to
  // the vector being walked; the new one runs at the next call.
  auto actions = std::exchange(pending.actions, {});
  for (auto due = pending.later.begin(); due != pending.later.end();) {
    // Asked for in frame 7, an action stays while `shown_frame` is 7 or less and is due from 8 on.
    if (app.shown_frame <= due->first) {
      ++due;
      continue;
    }
    actions.push_back(std::move(due->second));
    due = pending.later.erase(due);
  }
  const bool waiting = !pending.later.empty();
  for (const auto& action : actions) action(app);
  return !actions.empty() || waiting;
}

}  // namespace qm::ui
