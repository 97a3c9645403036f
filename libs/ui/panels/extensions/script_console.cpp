/*
 * Runs script text typed into a console window and keeps a bounded scroll-back of what was
 * entered, printed and returned. Drawing collects the input to run, and run_console_input then
 * evaluates it after drawing, adding its lines to the ExtensionUiState that the next drawing
 * reads. The extension manager is drawn from here too, before the console.
 */
#include <algorithm>

#include "base/text.h"
#include "engine/execute.h"
#include "engine/params.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/kit/kit.h"
#include "ui/panels/extensions/extension_windows.h"

namespace qm::ui {
namespace {

// The separator, the two rows of the input field and the row of buttons.
constexpr double kRoomBelowOutput = 96;
/// Down and to the right of the Extension Manager, so that both can be seen when both are open.
constexpr kit::Anchor kConsoleAnchor{0.75, 0.75};
constexpr double kLeastOutputHeight = 80;

constexpr std::string_view kIntroduction =
    "Rhai scripts with the extension API: run(\"select_all\"), selection(), model_info(), entity(\"i3\") … Enter "
    "runs, Shift+Enter adds a line.";

// Drops the oldest lines once the limit is passed: with 501 lines the first one goes and 500 stay.
void append_line(ExtensionUiState& state, bool is_error, std::string text) {
  state.console_lines.push_back({is_error, std::move(text)});
  if (state.console_lines.size() > kMaxConsoleLines)
    state.console_lines.erase(state.console_lines.begin(),
                              state.console_lines.end() - static_cast<std::ptrdiff_t>(kMaxConsoleLines));
}

void console_output(kit::Ui& ui, const ExtensionUiState& state) {
  // The output takes what the controls below leave, but never less than the minimum: 300 available
  // gives 204, while 150 would give 54 and so becomes 80.
  const double height = std::max(ui.available().height() - kRoomBelowOutput, kLeastOutputHeight);
  const kit::Rect rect = ui.allocate({ui.available_width(), height});
  ui.place(rect, kit::Flow::Column, [&](kit::Ui& area) {
    kit::scroll_area(area, "hxd_console_out", {.stick_to_end = true}, [&](kit::Ui& out) {
      for (const ConsoleLine& line : state.console_lines) {
        const kit::Text text = kit::Text(line.text).mono();
        kit::label(out, line.is_error ? text.error() : text);
      }
    });
  });
}

/// The input that the user asked to run, taken out of the field.
std::optional<std::string> console_input(kit::Ui& ui, ExtensionUiState& state) {
  const kit::Response field =
      kit::text_field(ui, "hxd_console_in", state.console_input, {.width = kit::kFill, .lines = 2});
  state.console_input_rect = field.rect;
  bool run = false;
  // The keys count only while the field has the focus, so Enter pressed elsewhere does not run the
  // script; the Run button works either way.
  if (field.focused) {
    run = ui.input().key_pressed(kit::Key::Enter);
    if (ui.input().key_pressed(kit::Key::Up, kit::kCtrl) && !state.console_history.empty())
      state.console_input = state.console_history.back();
  }
  ui.row([&](kit::Ui& row) {
    if (kit::button(row, "Run").clicked) run = true;
    if (kit::button(row, "Clear").clicked) state.console_lines.clear();
  });
  if (!run) return std::nullopt;
  // Hands the text over and leaves the field empty in one step, so the same input is not returned
  // twice.
  return std::exchange(state.console_input, {});
}

}  // namespace

void run_console_input(GuiApp& app, std::string_view input) {
  const std::string text(trim_end(input));
  // Blank input leaves no trace in the scroll-back or the history.
  if (trim(text).empty()) return;
  ExtensionUiState& state = extension_ui(app);
  append_line(state, false, "> " + text);
  // Only a direct repeat is left out: a, a, b, a is kept as a, b, a.
  if (state.console_history.empty() || state.console_history.back() != text) state.console_history.push_back(text);

  auto result = execute_command(app.session, "script_console.eval", {{"code", text}});
  // Comes before the result is checked, so the view is refreshed after a failed script as well.
  refresh_model_view(app);
  if (!result) {
    append_line(state, true, result.error().message());
    return;
  }
  if (const Json* output = find_param(*result, "output"); output && output->is_array()) {
    for (const Json& line : *output) {
      if (line.is_string()) append_line(state, false, line.get<std::string>());
    }
  }
  if (const auto shown = param_text(*result, "result")) append_line(state, false, "= " + *shown);
}

void draw_script_console(GuiApp& app, kit::Context& context) {
  ExtensionUiState& state = extension_ui(app);
  // Cleared before the test for an open window, so a closed console leaves no old rectangle
  // behind.
  state.console_input_rect.reset();
  if (!state.show_script_console) return;
  std::optional<std::string> to_run;
  kit::window(context, "hxd_script_console", "Script Console", state.show_script_console,
              {.width = 560, .height = 360, .anchor = kConsoleAnchor}, [&](kit::Ui& ui) {
                kit::label(ui, kit::Text(kIntroduction).small().weak());
                console_output(ui, state);
                kit::separator(ui);
                to_run = console_input(ui, state);
              });
  if (to_run) after_drawing(app, [code = *std::move(to_run)](GuiApp& later) { run_console_input(later, code); });
}

void extension_windows(GuiApp& app, kit::Context& context) {
  draw_extension_manager(app, context);
  draw_script_console(app, context);
}

}  // namespace qm::ui
