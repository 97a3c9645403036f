/*
 * Draws the "Software Update" window and carries out what the user chooses in it. `update_window`
 * first polls the checker, then has `update_window_body` draw the current state, and acts on the
 * choice only after drawing has ended. The body takes the checker's state as const and reports
 * clicks through `UpdateWindowInput`, so a state is not replaced while its text is being drawn.
 * The rectangles of the drawn buttons are kept for `update_window_json`.
 */
#include "ui/update/update_window.h"

#include <algorithm>

#include "base/number_text.h"
#include "base/overloaded.h"
#include "base/version.h"
#include "json/json.h"
#include "ui/app/params.h"
#include "ui/app/web_links.h"
#include "ui/kit/kit.h"
#include "ui/kit/progress.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/update/feed_fetch.h"
#include "ui/update/releases_page.h"

namespace qm::ui::update {
namespace {

constexpr double kContentWidth = 440;
constexpr double kBarWidth = 420;

// Decimal megabytes of 1,000,000 bytes: 12,300,000 bytes come to 12.3.
std::string megabytes(std::uint64_t bytes) { return fixed_text(static_cast<double>(bytes) / 1e6, 1); }

/// A button that asks for `action`, noted where it is drawn.
void button(kit::Ui& ui, UpdateWindowInput& input, const kit::Text& label, UpdateAction action) {
  const kit::Response response = kit::button(ui, label);
  // Noted whether or not it was clicked, so `update_window_json` can tell where each drawn button
  // is.
  input.buttons.emplace_back(update_action_name(action), response.rect);
  if (response.clicked) input.action = action;
}

/// One row of buttons; the first is strong when `strong_first`.
void buttons(kit::Ui& ui, UpdateWindowInput& input,
             std::initializer_list<std::pair<std::string_view, UpdateAction>> row, bool strong_first) {
  ui.row([&](kit::Ui& line) {
    bool first = true;
    for (const auto& [key, chosen] : row) {
      const kit::Text label(tr(key));
      button(line, input, first && strong_first ? label.bold() : label, chosen);
      first = false;
    }
  });
}

void available_body(kit::Ui& ui, const Checked& checked, const Available& available, UpdateWindowInput& input) {
  kit::label(ui, kit::Text(tr_args("update.available", {{"latest", available.latest}})).bold());
  kit::label(ui, tr_args("update.you_have", {{"version", app_version()}}));
  // The link is drawn only when the feed has notes. It is not noted among the buttons, so its
  // place does not appear in the JSON.
  if (checked.feed.notes && kit::link(ui, tr("update.notes")).clicked) input.action = UpdateAction::Notes;
  ui.space(8);
  // With no package for this installation there is nothing to download, so the releases page is
  // offered and no button is strong.
  if (!checked.package) {
    kit::label(ui, tr("update.no_package"));
    ui.space(4);
    buttons(ui, input,
            {{"update.open_page", UpdateAction::Page},
             {"update.skip", UpdateAction::Skip},
             {"update.later", UpdateAction::Close}},
            false);
    return;
  }
  const std::string size =
      tr_args("update.size", {{"file", checked.package->file}, {"mb", megabytes(checked.package->size)}});
  kit::label(ui, kit::Text(size).secondary());
  ui.space(4);
  // "Later" only closes the window: the version is not marked as skipped, so a later automatic
  // check may show it again.
  buttons(ui, input,
          {{"update.update_now", UpdateAction::Download},
           {"update.skip", UpdateAction::Skip},
           {"update.later", UpdateAction::Close}},
          true);
}

}  // namespace

std::string_view update_action_name(UpdateAction action) {
  constexpr std::string_view kNames[] = {"close", "page", "skip", "check", "cancel", "install", "download", "notes"};
  // The enumerator's value is the index, so the names must keep the enumerators' order. They are
  // also the button keys in the JSON.
  return kNames[static_cast<std::size_t>(action)];
}

UpdateWindowInput update_window_body(kit::Ui& ui, const UpdateUi& update, bool& check_updates) {
  UpdateWindowInput input;
  std::visit(
      Overloaded{
          [&](const Checked& checked) {
            if (const auto* available = std::get_if<Available>(&checked.assessment)) {
              return available_body(ui, checked, *available, input);
            }
            kit::label(ui, tr_args("update.up_to_date", {{"version", app_version()}}));
            ui.space(8);
            button(ui, input, tr("update.close"), UpdateAction::Close);
          },
          [&](const Downloading& downloading) {
            kit::label(ui, tr_args("update.downloading", {{"file", downloading.package.file}}));
            // The download thread shares this object, so the numbers are read once into locals;
            // the bar and its text then agree within a frame.
            const std::uint64_t received = update.progress->received;
            // A total of 0 is raised to 1 to avoid dividing by zero. With 30,000,000 of
            // 120,000,000 bytes the fraction is 0.25; more bytes than the total still give a full
            // bar, as it is capped at 1.
            const std::uint64_t total = std::max<std::uint64_t>(update.progress->total, 1);
            const float fraction = std::min(static_cast<float>(received) / static_cast<float>(total), 1.0F);
            const std::string text = megabytes(received) + " / " + megabytes(total) + " MB";
            kit::progress_bar(ui, fraction, {.width = kBarWidth, .text = text});
            ui.space(4);
            button(ui, input, tr("update.cancel"), UpdateAction::Cancel);
          },
          [&](const Ready& ready) {
            // This only chooses the wording. Both cases send `Install`, and
            // `apply_downloaded_update` looks at the install kind again to decide what to do.
            const bool flatpak = update.install_kind && std::holds_alternative<install::Flatpak>(*update.install_kind);
            kit::label(ui, kit::Text(tr_args("update.ready", {{"latest", ready.feed.version}})).bold());
            kit::label(ui, tr(flatpak ? "update.ready_flatpak" : "update.ready_restart"));
            ui.space(8);
            buttons(ui, input,
                    {{flatpak ? "update.open_installer" : "update.restart", UpdateAction::Install},
                     {"update.later", UpdateAction::Close}},
                    true);
          },
          [&](const Failed& failed) {
            kit::label(ui, tr_args("update.failed", {{"error", failed.message}}));
            ui.space(8);
            buttons(ui, input, {{"update.try_again", UpdateAction::Check}, {"update.open_page", UpdateAction::Page}},
                    false);
          },
          [&](const auto&) {
            // Reached for `Idle` and `Checking`, which have no handler of their own.
            ui.row([&](kit::Ui& line) {
              kit::spinner(line);
              kit::label(line, tr("update.checking"));
            });
          },
      },
      update.state);
  ui.space(6);
  kit::separator(ui);
  // Writes straight through the reference into the preference, so it needs no action.
  kit::checkbox(ui, tr("prefs.check_updates"), check_updates);
  return input;
}

void update_window(GuiApp& app, kit::Context& context) {
  // Polled even while the window is closed: this is what takes the workers' messages, and one of
  // them may open the window for this very frame.
  update_poll(app, context);
  UpdateUi& update = app.state<UpdateUi>();
  // Cleared before the early return, so a closed window leaves no old rectangles behind.
  update.shown_buttons.clear();
  if (!update.window_open) return;

  UpdateWindowInput input;
  bool open = true;
  kit::window(context, "software_update", tr("update.title"), open, {.width = kContentWidth},
              [&](kit::Ui& ui) { input = update_window_body(ui, update, app.ui_state.prefs.check_updates); });
  update.shown_buttons = std::move(input.buttons);
  // Closing the window by its own control counts as `Close` and takes precedence over a button
  // clicked in the same frame.
  std::optional<UpdateAction> action = open ? input.action : UpdateAction::Close;
  if (!action) return;

  switch (*action) {
    case UpdateAction::Close: update.window_open = false; break;
    case UpdateAction::Page:
      // The source's download page is the fallback for when the preferences give no page that can
      // be opened. The window closes either way, and an error goes to the status.
      if (const auto opened = open_releases_page(app, update_source().download_page); !opened) {
        set_status(app, opened.error());
      }
      update.window_open = false;
      break;
    case UpdateAction::Skip:
      if (const auto* checked = std::get_if<Checked>(&update.state)) {
        if (const auto* available = std::get_if<Available>(&checked->assessment)) {
          // Only this version is skipped. `receive` compares it after an automatic check; a manual
          // check still shows the version.
          app.ui_state.prefs.skipped_update = available->latest;
          set_status_quiet(app, tr_args("update.skipped", {{"version", available->latest}}));
        }
      }
      update.window_open = false;
      break;
    case UpdateAction::Notes:
      if (const auto* checked = std::get_if<Checked>(&update.state); checked && checked->feed.notes) {
        if (const auto opened = open_url(app, *checked->feed.notes); !opened) set_status(app, opened.error());
      }
      break;
    case UpdateAction::Check: spawn_update_check(app, true); break;
    // Only raises a flag on the shared progress. The state remains `Downloading` until the
    // worker's message arrives through `update_poll`.
    case UpdateAction::Cancel: update.progress->cancel = true; break;
    case UpdateAction::Install: apply_downloaded_update(app); break;
    case UpdateAction::Download: start_update_download(app); break;
  }
  // The action may have changed the state after this frame was drawn, so another frame is needed
  // to show it.
  context.request_repaint();
}

Json update_window_json(const GuiApp& app) {
  const UpdateUi& update = app.state<UpdateUi>();
  if (!update.window_open) return nullptr;
  Json buttons = Json::object();
  for (const auto& [name, rect] : update.shown_buttons) buttons[std::string(name)] = rect_json(rect);
  return {{"buttons", std::move(buttons)}};
}

}  // namespace qm::ui::update
