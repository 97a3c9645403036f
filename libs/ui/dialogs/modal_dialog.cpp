/*
 * Draws the one dialog that `app.modal` holds and carries out what the user chose. Each kind has a
 * `draw` overload, which returns an empty `Answer` until a choice is made and then a function to
 * run on the app. `draw_modal_dialog` clears the dialog before it runs that function. The `view`
 * overloads describe the same dialogs as JSON for `modal_dialog_json`.
 */
#include "ui/dialogs/modal_dialog.h"

#include <ranges>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "ui/app/documents.h"
#include "ui/app/recovery.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

constexpr double kWidth = 380;
constexpr double kRecoverWidth = 420;
constexpr double kSpaceAboveButtons = 10;
constexpr std::size_t kMaxListedFiles = 5;

/// What is to happen once the dialog has been drawn and closed. Empty while it is unanswered.
using Answer = std::function<void(GuiApp&)>;

// The default answer does nothing but is not empty, so a choice such as Cancel still closes the
// dialog.
struct Choice {
  std::string_view text_key;
  Answer answer = [](GuiApp&) {};
  bool enabled = true;
};

/// The row of buttons.
Answer offer(kit::Ui& ui, const std::vector<Choice>& choices) {
  std::vector<kit::DialogButton> buttons;
  for (const Choice& choice : choices) buttons.push_back({tr(choice.text_key), choice.enabled});
  ui.space(kSpaceAboveButtons);
  const auto clicked = kit::dialog_buttons(ui, buttons);
  // Buttons were added in the order of the choices, so the clicked index fits both.
  return clicked ? choices[*clicked].answer : Answer();
}

/// The same, with Escape for the last of them.
Answer offer_or_escape(kit::Ui& ui, const std::vector<Choice>& choices) {
  // The buttons are drawn first, and Escape is consumed only if none was clicked. The list must
  // not be empty, and its order decides what Escape means.
  if (Answer answer = offer(ui, choices)) return answer;
  return ui.input().consume_key(kit::Key::Escape) ? choices.back().answer : Answer();
}

Answer show(kit::Context& context, kit::Id id, std::string_view title, double width,
            FunctionRef<Answer(kit::Ui&)> body) {
  Answer answer;
  kit::modal(context, id, title, width, [&](kit::Ui& ui) { answer = body(ui); });
  return answer;
}

Answer draw(kit::Context& context, const SaveChangesDialog& dialog) {
  // The action is copied because the dialog is already destroyed when the answer runs.
  const auto go_on = [action = dialog.action](GuiApp& app) { run_pending_action(app, action); };
  // If saving does not succeed, the pending action is dropped; the dialog is closed by then.
  const auto save_first = [go_on](GuiApp& app) {
    if (save_document(app)) go_on(app);
  };
  return show(context, "hxd_confirm", tr("dialog.save_changes_title"), kWidth, [&](kit::Ui& ui) {
    kit::label(ui, tr_args("dialog.save_changes_text", {{"name", dialog.name}}));
    return offer_or_escape(ui, {{"dialog.save", save_first}, {"dialog.dont_save", go_on}, {"dialog.cancel"}});
  });
}

Answer draw(kit::Context& context, const RevertDialog& dialog) {
  return show(context, "hxd_revert", tr("dialog.revert_title"), kWidth, [&](kit::Ui& ui) {
    kit::label(ui, tr_args("dialog.revert_text", {{"name", dialog.name}}));
    return offer_or_escape(ui, {{"dialog.revert", revert_to_saved}, {"dialog.cancel"}});
  });
}

// The name is passed on as typed and trimmed only for the status text.
void save_template(GuiApp& app, const std::string& name) {
  if (reported(app, "Save As Template", try_engine_command(app, "save_as_template", {{"name", name}}))) {
    set_status_quiet(app, fmt::format("Saved the template {}", trim(name)));
  }
}

// The dialog is mutable here because the text field edits its name in place, which keeps the
// typing from frame to frame.
Answer draw(kit::Context& context, TemplateNameDialog& dialog) {
  return show(context, "hxd_template", tr("dialog.template_title"), kWidth, [&](kit::Ui& ui) {
    kit::label(ui, tr("dialog.template_text"));
    kit::Response field;
    ui.row([&](kit::Ui& row) {
      kit::label(row, tr("dialog.name"));
      field = kit::text_field(row, tr("dialog.name"), dialog.name, {.width = kit::kFill, .autofocus = true});
    });
    // Built after the field, so it takes the name as it stands in this frame. A name of spaces
    // alone disables the button.
    const Choice save{"dialog.save", [name = dialog.name](GuiApp& app) { save_template(app, name); },
                      !trim(dialog.name).empty()};
    const Answer answer = offer_or_escape(ui, {save, {"dialog.cancel"}});
    // Enter in the field counts as Save, but only with a usable name. The buttons are drawn before
    // this test, so they appear in that frame as well.
    return field.entered && save.enabled ? save.answer : answer;
  });
}

Answer draw(kit::Context& context, const RecoverDialog& dialog) {
  // Only the first file is recovered, while `discard` hands over the whole list. Both hold copies,
  // as the dialog is gone when they run.
  const auto recover = [files = dialog.files](GuiApp& app) {
    if (files.empty()) return;
    if (const auto done = recover_file(app, files.front()); !done) {
      set_status(app, "Recover: " + done.error());
    } else {
      // The recovered work is what the user starts from, as a choice of the Welcome window would be.
      run_command(app, "welcome", {{"open", false}});
    }
  };
  const auto discard = [files = dialog.files](GuiApp&) { discard_recovery_files(files); };
  return show(context, "hxd_recover", tr("dialog.recover_title"), kRecoverWidth, [&](kit::Ui& ui) {
    kit::label(ui, tr_args("dialog.recover_text", {{"n", dialog.files.size()}}));
    // The text above gives the full count and the list stops early: for 8 files it says 8 and
    // names 5.
    for (const std::string& file : dialog.files | std::views::take(kMaxListedFiles)) {
      kit::truncated_label(ui, kit::Text(path_display_name(file)).weak());
    }
    return offer_or_escape(ui, {{"dialog.recover", recover}, {"dialog.discard", discard}, {"dialog.later"}});
  });
}

Answer draw(kit::Context& context, const NoticeDialog& dialog) {
  return show(context, "hxd_notice", dialog.title, kWidth, [&](kit::Ui& ui) {
    kit::label(ui, dialog.text);
    // Enter presses OK, the only button; Escape is taken so that nothing behind the notice reacts, and the notice
    // stays.
    if (Answer answer = offer(ui, {{"dialog.ok"}})) return answer;
    ui.input().consume_key(kit::Key::Escape);
    return ui.input().consume_key(kit::Key::Enter) ? Answer([](GuiApp&) {}) : Answer();
  });
}

// Names the action for the JSON, with the quoted path for the two kinds that use one.
std::string action_text(const PendingAction& action) {
  using enum PendingAction::Kind;
  switch (action.kind) {
    case New: return "New";
    case NewGarden: return "NewGarden";
    case Open: return "Open";
    case OpenPath: return fmt::format("OpenPath({})", quoted_text(action.path));
    case Quit: return "Quit";
    case NewFromTemplate: return fmt::format("NewFromTemplate({})", quoted_text(action.path));
  }
  QM_UNREACHABLE();
}

Json view(const SaveChangesDialog& dialog) {
  return {{"kind", "confirm_discard"}, {"then", action_text(dialog.action)}, {"name", dialog.name}};
}
Json view(const RecoverDialog& dialog) { return {{"kind", "recover"}, {"files", dialog.files}}; }
Json view(const NoticeDialog& dialog) { return {{"kind", "notice"}, {"title", dialog.title}, {"text", dialog.text}}; }
Json view(const RevertDialog& dialog) { return {{"kind", "confirm_revert"}, {"name", dialog.name}}; }
Json view(const TemplateNameDialog& dialog) { return {{"kind", "template_name"}, {"name", dialog.name}}; }

}  // namespace

void draw_modal_dialog(GuiApp& app, kit::Context& context) {
  if (!app.modal) return;
  // The document has changed since the dialog was opened, so it closes without running any answer.
  if (asks_about_another_document(*app.modal, app.session.document_generation)) return app.modal.reset();
  if (const Answer answer = std::visit([&](auto& dialog) { return draw(context, dialog); }, *app.modal)) {
    // The order matters: an answer may open a dialog of its own, which a later reset would throw
    // away. `answer` is a separate object, so it survives the reset.
    app.modal.reset();
    answer(app);
  }
}

Json modal_dialog_json(const GuiApp& app) {
  // The file chooser stands over any other dialog.
  if (app.file_dialog_open) return Json{{"kind", "file_chooser"}};
  // Without a dialog the result is a default `Json`.
  return app.modal ? std::visit([](const auto& dialog) { return view(dialog); }, *app.modal) : Json();
}

}  // namespace qm::ui
