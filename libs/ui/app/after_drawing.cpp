#include "ui/app/after_drawing.h"

#include <utility>
#include <vector>

#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct PendingActions {
  std::vector<std::function<void(GuiApp&)>> actions;
};

}  // namespace

void after_drawing(GuiApp& app, std::function<void(GuiApp&)> action) {
  app.state<PendingActions>().actions.push_back(std::move(action));
}

void run_after_drawing(GuiApp& app, std::string command, Json params) {
  after_drawing(app, [command = std::move(command), params = std::move(params)](GuiApp& later) {
    run_command(later, command, params);
  });
}

bool finish_drawing(GuiApp& app) {
  const auto actions = std::exchange(app.state<PendingActions>().actions, {});
  for (const auto& action : actions) action(app);
  return !actions.empty();
}

}  // namespace qm::ui
