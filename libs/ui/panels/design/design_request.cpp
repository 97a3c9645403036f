/*
 * Carries a brief to the design service and its advice back into the model. The request is built
 * on the calling side by commands, and the worker then gets its own copies and touches no
 * application state. The window's `pending` holds the running request and bars a second one. The
 * answer comes back with the generation of the document it was asked for, and is turned into
 * proposals only if that document is still open.
 */
#include "ui/panels/design/design_request.h"

#include <cstdlib>

#include "base/text.h"
#include "base/version.h"
#include "design-ai/advice.h"
#include "engine/cmd/design/dictionary.h"
#include "json/json.h"
#include "ui/app/gui_app.h"
#include "ui/panels/design/design_window.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/translations/tr.h"

namespace qm::ui {

std::string design_server_address() {
  const char* value = std::getenv("QUILLMERE_DESIGN_SERVER");
  if (value && is_valid_utf8(value) && !trim(value).empty()) return value;
  return std::string(design::kDefaultServiceAddress);
}

// An empty result means that a request is on its way, whether this call started it or an earlier
// one did. A text is the reason for a refusal, ready to be shown.
std::optional<std::string> spawn_design_request(GuiApp& app) {
  DesignWindow& window = app.state<DesignWindow>();
  if (!app.ui_state.prefs.online_ai) return std::string(tr("design.ai_off"));
  if (window.pending) return std::nullopt;
  // The brief has to be stored before the request is built: the second command is given only the
  // language and the styles, not the brief.
  if (const Outcome saved = run_command(app, "garden_brief", design::brief_to_value(window.brief)); !saved) {
    return saved.error();
  }
  Json styles = Json::array();
  for (std::size_t i = 0; i < kDesignStyles.size(); ++i) {
    if (window.styles[i]) styles.push_back(kDesignStyles[i]);
  }
  const Outcome built =
      run_command(app, "design_ai_request", {{"locale", language_code(ui_language())}, {"styles", std::move(styles)}});
  if (!built) return built.error();
  auto request = design::read_design_request(*built);
  if (!request) return request.error();

  // The task owns the address and the request, so later edits in the window cannot reach a request
  // that is already running.
  auto answer = start_background_task<DesignAnswer>(
      "quillmere-design-ai", [server = window.server, request = *std::move(request)](TaskSender<DesignAnswer>& out) {
        out.send(design_advice_worker(server, request));
      });
  if (!answer) return std::string(kTaskNotStarted);
  window.pending.emplace(DesignRequest{*std::move(answer), app.session.document_generation});
  window.note.reset();
  set_status_quiet(app, std::string(tr("design.ai_asking")));
  return std::nullopt;
}

DesignAnswer design_advice_worker(const std::string& server, const design::Request& request) {
  return design::request_design_advice(server, app_version(), request);
}

void handle_design_answer(GuiApp& app, DesignAnswer answer, std::uint64_t document_generation) {
  DesignWindow& window = app.state<DesignWindow>();
  // The advice was asked for another document's garden: neither it nor its failure concerns this one.
  if (document_generation != app.session.document_generation) {
    window.note = std::string(tr("design.ai_dropped"));
    return;
  }
  if (!answer) {
    window.note = tr_args("design.ai_failed", {{"why", answer.error()}});
    return;
  }
  // A failed command ends here, before the window's brief and summary are touched.
  const Outcome taken = run_command(app, "design_advice", {{"advice", design::advice_to_value(answer->advice)}});
  if (!taken) {
    window.note = tr_args("design.ai_failed", {{"why", taken.error()}});
    return;
  }
  // Read back before the proposals are made, because propose_designs writes the window's brief
  // into the model again. A stale copy would overwrite whatever the advice changed there.
  window.brief = design::stored_brief(app.session.model);
  // An empty summary becomes none, so that the window draws no blank label. It is set before the
  // proposals, so it shows even if one of them fails.
  window.summary = answer->advice.summary.empty() ? std::nullopt : std::optional(answer->advice.summary);
  const auto made = propose_designs(app);
  if (!made) {
    window.note = made.error();
    return;
  }
  window.note.reset();
  const std::string left = answer->remaining ? tr_args("design.ai_left", {{"n", *answer->remaining}}) : "";
  set_status_quiet(app, tr_args("design.made", {{"n", made->size()}}) + " " + left);
}

}  // namespace qm::ui
