/*
 * Draws the design window from a state record and turns its clicks into commands. Each frame first
 * resets the state for a new document, then polls the worker, and only then draws. Clicks are
 * collected during drawing and carried out after it, because the commands change the very state
 * and model that the drawing reads. The proposal list, its section and the advice flag are cached
 * under revision numbers. A command with JSON parameters drives the same window and actions, but
 * acts at once.
 */
#include "ui/panels/design/design_window.h"

#include "engine/cmd/design/ai.h"
#include "engine/cmd/design/dictionary.h"
#include "engine/execute.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/kit/progress.h"
#include "ui/kit/scroll_area.h"
#include "ui/kit/windows.h"
#include "ui/panels/design/brief_form.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kWindowWidth = 460;
constexpr double kRepaintWhileAsking = 0.2;  ///< Seconds.

bool any_style(const DesignWindow& window) { return std::ranges::find(window.styles, true) != window.styles.end(); }

/// Back to the defaults, but for a running request, which is dropped when it comes back.
void forget_document(DesignWindow& window, std::uint64_t generation) {
  // The ticked styles, the server address and whether the window is open carry over to the new
  // document. The request stays in `pending` with its old generation, by which its answer is
  // recognised as foreign.
  window.document_generation = generation;
  window.brief = {};
  window.note.reset();
  window.summary.reset();
  window.list.forget();
  window.section.forget();
}

void take_answer(GuiApp& app, kit::Context& context) {
  DesignWindow& window = app.state<DesignWindow>();
  if (!window.pending) return;
  auto polled = window.pending->answer.poll();
  if (std::holds_alternative<StillRunning>(polled)) {
    // The worker is polled only when a frame is drawn, so an idle window has to ask for the next
    // frame itself.
    context.request_repaint(kRepaintWhileAsking);
    return;
  }
  // Copied out first, because the reset destroys the record that holds it. Resetting before the
  // answer is handled frees the window for a new request on every path, failures included.
  const std::uint64_t generation = window.pending->document_generation;
  window.pending.reset();
  if (auto* answer = std::get_if<DesignAnswer>(&polled)) {
    handle_design_answer(app, std::move(*answer), generation);
  } else {
    // The worker ended without sending anything. This goes the same way as an ordinary failure, so
    // the check of the document applies here too.
    handle_design_answer(app, fail(std::string(kTaskStopped)), generation);
  }
}

// A failed command gives a null value, which is cached like a real list. It is therefore not run
// again in every frame, only when one of the two revisions moves.
const Json& proposal_list(GuiApp& app) {
  DesignWindow& window = app.state<DesignWindow>();
  return window.list.get({app.session.revision, app.session.model_revision}, [&] {
    auto listed = execute_command(app.session, "design_list", Json::object());
    return listed ? *std::move(listed) : Json();
  });
}

// What the user clicked in one frame. It is filled while drawing and read by carry_out once the
// drawing is done.
struct Requests {
  bool propose = false;
  bool ask = false;
  bool forget = false;
  std::optional<DesignAction> action;

  bool any() const { return propose || ask || forget || action; }
};

void draw_buttons(GuiApp& app, kit::Ui& ui, Requests& requests) {
  DesignWindow& window = app.state<DesignWindow>();
  const bool ai_enabled = app.ui_state.prefs.online_ai;
  const bool can_propose = any_style(window);
  // Looking for stored advice is repeated only when the session's revision changes, not in every
  // frame.
  const bool advice_held = window.advice_held.get(
      app.session.revision, [&] { return design::stored_design_advice(app.session).has_value(); });
  ui.wrapping_row([&](kit::Ui& row) {
    const kit::Response propose = kit::button(row, kit::Text(tr("design.propose")).bold(), {.enabled = can_propose});
    if (can_propose) propose.tooltip(tr("design.propose_hint"));
    requests.propose |= propose.clicked;
    // Needs the online preference, at least one style and no running request. spawn_design_request
    // tests the preference and the running request again, since the command reaches it without
    // this button.
    requests.ask |= kit::button(row, tr("design.ai_ask"), {.enabled = ai_enabled && can_propose && !window.pending})
                        .tooltip(tr(ai_enabled ? "design.ai_hint" : "design.ai_off"))
                        .clicked;
    // While a request runs, the spinner takes the place of the forget button, so held advice
    // cannot be discarded from here in the meantime.
    if (window.pending) {
      kit::spinner(row);
      kit::label(row, kit::Text(tr("design.ai_thinking")).weak());
    } else if (advice_held) {
      requests.forget |= kit::button(row, tr("design.ai_forget"), {.style = kit::ButtonStyle::Small})
                             .tooltip(tr("design.ai_forget_hint"))
                             .clicked;
    }
  });
}

void draw_content(GuiApp& app, kit::Ui& ui, Requests& requests) {
  DesignWindow& window = app.state<DesignWindow>();
  kit::label(ui, kit::Text(tr("design.intro")).weak());
  ui.space(6);
  kit::collapsing(ui, tr("design.wishes_title"), kit::Initially::Open,
                  [&](kit::Ui& wishes) { brief_form(wishes, window.brief); });
  ui.space(6);
  kit::label(ui, kit::Text(tr("design.styles")).bold());
  ui.wrapping_row([&](kit::Ui& row) {
    for (std::size_t i = 0; i < kDesignStyles.size(); ++i) {
      kit::checkbox(row, tr(fmt::format("design.style_{}", kDesignStyles[i])), window.styles[i]);
    }
  });
  if (window.note) kit::label(ui, kit::Text(*window.note).error());
  ui.space(4);
  draw_buttons(app, ui, requests);
  if (window.summary) kit::label(ui, kit::Text(*window.summary).italic().weak());

  const Json& list = proposal_list(app);
  // The section has language and theme in its key as well, since they change how it looks but not
  // the list. Switching the theme rebuilds the section without running the list command again.
  const ProposalSection& section =
      window.section.get({app.session.revision, app.session.model_revision, ui_language(), app.theme},
                         [&] { return proposal_section(list, app.theme); });
  draw_design_proposals(ui, section, requests.action);
}

// Requests of the same frame run in a fixed order: ask, forget, propose, then the action on a
// proposal. The note is shared, so a later step can replace what an earlier one wrote.
void carry_out(GuiApp& app, const Requests& requests) {
  DesignWindow& window = app.state<DesignWindow>();
  if (requests.ask) {
    if (auto refused = spawn_design_request(app)) window.note = std::move(refused);
  }
  if (requests.forget) {
    window.summary.reset();
    const Outcome forgotten = run_command(app, "design_advice", {{"clear", true}});
    window.note = forgotten ? std::nullopt : std::optional(forgotten.error());
  }
  if (requests.propose) {
    const auto made = propose_designs(app);
    if (!made) {
      window.note = made.error();
    } else {
      window.note.reset();
      set_status_quiet(app, tr_args("design.made", {{"n", made->size()}}));
    }
  }
  if (requests.action) run_design_action(app, *requests.action);
}

Json chosen_styles(const DesignWindow& window) {
  Json styles = Json::array();
  for (std::size_t i = 0; i < kDesignStyles.size(); ++i) {
    if (window.styles[i]) styles.push_back(kDesignStyles[i]);
  }
  return styles;
}

// Replaces the edits in the window by the brief stored in the model, so it is meant for the moment
// of opening and not for a window in use.
void load_brief(GuiApp& app) {
  DesignWindow& window = app.state<DesignWindow>();
  window.brief = design::stored_brief(app.session.model);
  window.note.reset();
}

// Null parameters are read as an empty object, and an absent "open" means open.
void open_design_window(GuiApp& app) { (void)design_window_command(app, Json()); }

}  // namespace

// The address is read once, when the state is created; a later change of the environment variable
// does not reach this window.
DesignWindow::DesignWindow() : server(design_server_address()) {}

// Stores the brief and then makes one design for each ticked style, in table order. The first
// failure ends the run with its error, and nothing here takes back designs made before it. With no
// style ticked the brief is still stored and the list is empty.
Result<std::vector<std::string>, std::string> propose_designs(GuiApp& app) {
  DesignWindow& window = app.state<DesignWindow>();
  QM_TRY(run_command(app, "garden_brief", design::brief_to_value(window.brief)));
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kDesignStyles.size(); ++i) {
    if (!window.styles[i]) continue;
    const Json made = QM_TRY(run_command(app, "garden_design", {{"style", kDesignStyles[i]}}));
    const Json* name = made.is_object() && made.contains("name") ? &made.at("name") : nullptr;
    // A design without a usable name still adds an empty string, because callers report the length
    // of the list as the number of designs made.
    names.push_back(name && name->is_string() ? name->get<std::string>() : std::string());
  }
  return names;
}

void draw_design_window(GuiApp& app, kit::Context& context) {
  DesignWindow& window = app.state<DesignWindow>();
  // Must come before the answer is taken: handling a foreign answer leaves a note, which this
  // reset would otherwise wipe out.
  if (window.document_generation != app.session.document_generation) {
    forget_document(window, app.session.document_generation);
  }
  // Done before the test for an open window, so that an answer is also taken while the window is
  // closed.
  take_answer(app, context);
  if (!window.open) return;

  Requests requests;
  bool open = true;
  const double screen_height = context.screen().height();
  // The content gets a little less height than the window: on a screen 1000 high it scrolls within
  // 800 of 850, which leaves 50 for the rest of the window.
  kit::window(context, "design_window", tr("design.title"), open,
              {.width = kWindowWidth, .height = 0.85 * screen_height}, [&](kit::Ui& ui) {
                kit::scroll_area(ui, "design_scroll", {.max_height = 0.8 * screen_height},
                                 [&](kit::Ui& content) { draw_content(app, content, requests); });
              });
  if (!open) window.open = false;
  // Captured by value, since the local record is gone by the time the callback runs.
  if (requests.any()) after_drawing(app, [requests](GuiApp& app) { carry_out(app, requests); });
}

// Applies the parameters in order: open state, styles, then at most one action. Without an action
// it reports the resulting state, so an empty call opens the window and tells which styles are
// ticked.
Outcome design_window_command(GuiApp& app, const Json& params) {
  DesignWindow& window = app.state<DesignWindow>();
  const Json args = params.is_object() ? params : Json::object();
  // Gives a value only for a real boolean, so a missing key and one of another type are treated
  // alike.
  const auto flag = [&](std::string_view key) -> std::optional<bool> {
    const auto found = args.find(key);
    if (found == args.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
  };
  const std::optional<bool> open = flag("open");
  // Has to run before the open state is set. The stored brief is loaded only on the change from
  // closed to open, so a repeated call does not wipe out edits in an open window.
  if (open.value_or(true) && !window.open) load_brief(app);
  window.open = open.value_or(true);

  if (const auto styles = args.find("styles"); styles != args.end() && styles->is_array()) {
    for (std::size_t i = 0; i < kDesignStyles.size(); ++i) {
      // The given list replaces the whole selection: styles that it leaves out are unticked,
      // unknown names match nothing, and an empty list clears them all.
      window.styles[i] = std::ranges::any_of(*styles, [&](const Json& name) { return name == kDesignStyles[i]; });
    }
  }
  // Comparing the optional with true makes an absent flag count as no. Asking returns first, so
  // "propose" has no effect in the same call. The answer is also "asking" when an earlier request
  // is still running.
  if (flag("ask_ai") == true) {
    if (auto refused = spawn_design_request(app)) return fail(*std::move(refused));
    return Json{{"asking", true}};
  }
  if (flag("propose") == true) {
    const std::vector<std::string> made = QM_TRY(propose_designs(app));
    return Json{{"made", made}};
  }
  return Json{{"open", window.open}, {"styles", chosen_styles(window)}};
}

UiActions design_actions() {
  return {{.id = "design_window", .run = design_window_command, .chosen = open_design_window}};
}

}  // namespace qm::ui
