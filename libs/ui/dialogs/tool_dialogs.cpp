/*
 * Shows a tool's question, its text editor or the 3D text form, at most one of them in a frame.
 * The tool's request is read from the app's snapshot on each draw, while `ToolDialogs` keeps what
 * has to outlast a frame: the last request, with any typed text, and the form. Answers are queued
 * to be carried out after drawing, because they reset the state that the dialogs are drawn from.
 */
#include "ui/dialogs/tool_dialogs.h"

#include "engine/tool_input.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

constexpr double kTextDialogWidth = 360;
constexpr double kQuestionWidth = 380;
constexpr kit::TextFieldOptions kTextBox{.lines = 3, .autofocus = true};

/// The lengths stay as they were typed: the command reads their units.
struct Text3dForm {
  std::string text = "Enter text";
  std::string height = "300mm";
  std::string depth = "50mm";
  bool filled = true;
  bool extruded = true;

  // Without both boxes ticked the command is sent a depth of 0, while `depth` keeps what was typed
  // for when they are ticked again.
  bool has_depth() const { return filled && extruded; }
};

struct ToolDialogs {
  /// The tool's request as of the last frame, with what the user has typed since.
  std::optional<ToolRequest> request;
  std::optional<Text3dForm> text3d;
};

/// Either answer ends the tool's operation, and with it the request.
void answer_tool(GuiApp& app, kit::DialogAnswer answer, const std::string& command, const Json& params) {
  // Accept queues the command ahead of the escape that ends the operation; any other answer queues
  // the escape alone.
  if (answer == kit::DialogAnswer::Accept) run_after_drawing(app, command, params);
  after_drawing(app, [](GuiApp& later) {
    later.state<ToolDialogs>().request.reset();
    escape_tool(later.session);
    refresh_model_view(later);
  });
}

void draw_request(GuiApp& app, kit::Context& context, const ConfirmRequest& request) {
  ToolDialogs& dialogs = app.state<ToolDialogs>();
  // The Enter that made the tool ask is not also the answer.
  const bool was_shown = std::exchange(dialogs.request, request).has_value();
  kit::modal(context, "hxd_tool_confirm", request.title, kQuestionWidth, [&](kit::Ui& ui) {
    kit::label(ui, request.message);
    std::optional<kit::DialogAnswer> answer = kit::answer_row(ui, {"Yes"}, "No");
    // In the first frame `was_shown` is false, so Enter is not even consumed; from the second
    // frame on it means Yes.
    if (!answer && was_shown && ui.input().consume_key(kit::Key::Enter)) answer = kit::DialogAnswer::Accept;
    if (answer) answer_tool(app, *answer, request.command, request.params);
  });
}

void draw_request(GuiApp& app, kit::Context& context, const EditTextRequest& request) {
  std::optional<ToolRequest>& kept = app.state<ToolDialogs>().request;
  const EditTextRequest* earlier = kept ? std::get_if<EditTextRequest>(&*kept) : nullptr;
  // The same request arrives again in each frame, so it replaces the kept one only when the id
  // differs; otherwise it would wipe out the typing.
  if (!earlier || earlier->id != request.id) kept = request;
  // Taken after the assignment above, so that it refers to the request now kept; the text field
  // writes straight into it.
  std::string& text = std::get<EditTextRequest>(*kept).text;

  kit::modal(context, "hxd_edit_text", "Edit Text", kTextDialogWidth, [&](kit::Ui& ui) {
    ui.scope(request.id, [&](kit::Ui&) { kit::text_field(ui, "Text", text, kTextBox); });
    kit::note(ui, "For dimensions, <> stands for the measured value.");
    if (const auto answer = kit::answer_row(ui, {"OK"}, "Cancel")) {
      answer_tool(app, *answer, "edit_text", {{"id", request.id}, {"text", text}});
    }
  });
}

void close_text3d(GuiApp& app) { app.state<ToolDialogs>().text3d.reset(); }

void place_text3d(GuiApp& app, const Text3dForm& form) {
  const Json options{{"text", form.text},
                     {"height", form.height},
                     {"depth", form.has_depth() ? Json(form.depth) : Json(0)},
                     {"filled", form.filled}};
  // When the command is refused the form stays open with its entries, and the tool does not start.
  if (!run_command(app, "text3d_options", options)) return;
  close_text3d(app);
  start_tool(app, "text3d");
}

void text3d_rows(kit::Ui& grid, Text3dForm& form) {
  form_row(grid, "Height", form.height);
  kit::checkbox(grid, "Filled", form.filled);
  grid.end_row();
  kit::checkbox(grid, "Extruded", form.extruded);
  // Comes after both checkboxes, so a click on either one enables or disables the depth in the
  // same frame.
  grid.enabled_if(form.has_depth(), [&](kit::Ui& cell) { kit::text_field(cell, "Depth", form.depth); });
}

void draw_text3d(GuiApp& app, kit::Context& context, Text3dForm& form) {
  kit::modal(context, "hxd_text3d", "3D Text", kTextDialogWidth, [&](kit::Ui& ui) {
    kit::text_field(ui, "Text", form.text, kTextBox);
    ui.grid("text3d_grid", [&](kit::Ui& grid) { text3d_rows(grid, form); });
    const std::optional<kit::DialogAnswer> answer = kit::answer_row(ui, {"Place"}, "Cancel");
    // The form is copied into the queued call, since `place_text3d` resets the stored one.
    if (answer == kit::DialogAnswer::Accept) after_drawing(app, [form](GuiApp& later) { place_text3d(later, form); });
    if (answer == kit::DialogAnswer::Decline) after_drawing(app, close_text3d);
  });
}

void open_text3d(GuiApp& app) {
  // Choosing the action again while the form is open keeps what was typed.
  if (auto& form = app.state<ToolDialogs>().text3d; !form) form.emplace();
}

}  // namespace

void draw_tool_dialogs(GuiApp& app, kit::Context& context) {
  ToolDialogs& dialogs = app.state<ToolDialogs>();
  const std::optional<ToolRequest>& request = app.tool_snapshot.request;
  // Done even while another modal is open, so that a later request counts as new.
  if (!request) dialogs.request.reset();
  // One dialog at a time has the keyboard; the others wait, with what was typed in them.
  if (app.modal) return;
  // A request goes before the 3D text form, which stays stored and is drawn again once the request
  // is gone.
  if (request) {
    std::visit([&](const auto& asked) { draw_request(app, context, asked); }, *request);
  } else if (dialogs.text3d) {
    draw_text3d(app, context, *dialogs.text3d);
  }
}

bool text_dialog_open(const GuiApp& app) {
  const std::optional<ToolRequest>& request = app.tool_snapshot.request;
  // Also true while `app.modal` keeps the dialog from being drawn.
  return app.state<ToolDialogs>().text3d || (request && std::holds_alternative<EditTextRequest>(*request));
}

UiActions tool_dialog_actions() { return {{.id = "text3d", .chosen = open_text3d}}; }

}  // namespace qm::ui
