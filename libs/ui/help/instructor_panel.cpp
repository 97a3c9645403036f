// The tray's panel that explains the active tool.

#include <fmt/format.h>

#include "base/text.h"
#include "engine/tool_input.h"
#include "ui/app/bindings.h"
#include "ui/app/gui_app.h"
#include "ui/kit/labels.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kTitleSize = 14;

// Every tool whose id starts with "solid_" shares the key "instructor.solid"; another id has a key
// of its own. An id with no text under its key gets the general text.
std::string_view instructor_text(std::string_view tool) {
  const std::string key = fmt::format("instructor.{}", tool.starts_with("solid_") ? "solid" : tool);
  return tr_opt(key).value_or(tr("instructor.general"));
}

}  // namespace

void instructor_panel(GuiApp& app, kit::Ui& ui) {
  const std::string_view tool = active_tool_id(app.session);
  kit::label(ui, kit::Text(command_label(tool)).bold().sized(kTitleSize));
  for (const std::string_view paragraph : split_lines(instructor_text(tool))) {
    // Empty lines only part the paragraphs in the text; the gap on the screen comes from the space
    // after each label.
    if (paragraph.empty()) continue;
    kit::label(ui, paragraph);
    ui.space(2);
  }
  // The hint follows the tool's present status, so this line vanishes whenever the status is
  // empty.
  if (const std::string& hint = app.tool_snapshot.status; !hint.empty()) {
    kit::label(ui, kit::Text(tr_args("instructor.now", {{"hint", hint}})).secondary());
  }
  if (const auto shortcut = command_shortcut(app.ui_state.prefs, tool)) {
    kit::label(ui, kit::Text(tr_args("instructor.shortcut", {{"key", *shortcut}})).weak());
  }
}

}  // namespace qm::ui
