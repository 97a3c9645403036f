/*
 * Changes the active tab and defers what the user triggers on the ribbon until it is drawn.
 */
#include "ui/ribbon/state.h"

#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {

void set_ribbon_tab(GuiApp& app, const TabDef& tab) {
  app.state<RibbonState>().context_tab = tab.context ? tab.id : "";
  // A contextual tab leaves the stored main tab alone, so that one is still known when the context
  // ends.
  if (!tab.context) app.ui_state.ribbon.tab = tab.id;
}

void act_from_ribbon(GuiApp& app, std::function<void(GuiApp&)> action) {
  after_drawing(app, [action = std::move(action)](GuiApp& later) {
    // Closed before the action runs, so an action that opens the overlay keeps it open.
    later.state<RibbonState>().overlay = false;
    action(later);
  });
}

void run_from_ribbon(GuiApp& app, std::string command) {
  act_from_ribbon(app, [command = std::move(command)](GuiApp& later) { run_menu_command(later, command); });
}

void set_option_from_ribbon(GuiApp& app, std::string name, Json value) {
  const Json params{{"name", std::move(name)}, {"value", std::move(value)}};
  act_from_ribbon(app, [params](GuiApp& later) { run_command(later, "tool_option", params); });
}

}  // namespace qm::ui
