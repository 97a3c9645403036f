/*
 * Draws one row of buttons for the extension commands that ask for a toolbar place, and no panel
 * at all when the toolbar is hidden or no command asks for one. A click is only noted while the
 * row is being drawn; the command's id goes to choose_after_drawing once the panel call has
 * returned.
 */
#include <algorithm>
#include <optional>
#include <ranges>

#include "ui/app/after_drawing.h"
#include "ui/app/host_commands.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/extensions/extension_windows.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr kit::Margin kStripMargin = kit::Margin::symmetric(6, 3);

std::string hover_text(const HostCommand& command) {
  return command.tooltip.empty() ? command.label : command.label + "\n" + command.tooltip;
}

}  // namespace

void extension_toolbar(GuiApp& app, kit::Ui& ui) {
  if (!app.ui_state.show_toolbar) return;
  const std::vector<HostCommand>& offered = host_commands(app);
  if (std::ranges::none_of(offered, &HostCommand::toolbar)) return;
  // Filled inside the nested callbacks, so it has to outlive them.
  std::optional<std::string> clicked;
  kit::panel(ui, "hxd_ext_toolbar", kit::Side::Top, {.margin = kStripMargin}, [&](kit::Ui& strip) {
    strip.row([&](kit::Ui& row) {
      kit::label(row, kit::Text("Extensions").small().weak());
      for (const HostCommand& command : offered) {
        if (command.toolbar && kit::button(row, command.label).tooltip(hover_text(command)).clicked)
          clicked = command.id;
      }
    });
  });
  if (clicked) choose_after_drawing(app, *clicked);
}

}  // namespace qm::ui
