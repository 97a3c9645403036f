#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/result.h"
#include "design-ai/brief.h"
#include "json/fwd.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/kit/theme.h"
#include "ui/panels/design/design_request.h"
#include "ui/panels/design/proposal_cards.h"
#include "ui/translations/tr.h"

// The "Design Proposals" window: the garden owner's wishes, the styles to propose, the rule-based proposals and the
// request to the AI designer, and the proposals the model holds, to compare, show, vary, keep or remove.
namespace qm::ui {

namespace kit {
class Context;
}

/// The styles' JSON names, in the order in which they are offered and proposed.
inline constexpr std::array<std::string_view, 4> kDesignStyles{"modern", "cottage", "natural", "family"};

struct DesignWindow {
  DesignWindow();

  bool open = false;
  design::Brief brief;  ///< Being edited; the model has it once proposals are made or the AI designer is asked.
  std::array<bool, kDesignStyles.size()> styles{true, true, true, true};
  std::string server;                  ///< Of the AI design service; empty when none is set.
  std::optional<std::string> note;     ///< The last failure or refusal.
  std::optional<std::string> summary;  ///< Of the AI advice last taken.
  std::optional<DesignRequest> pending;

  /// The document that the brief, the note, the summary and the list belong to.
  std::uint64_t document_generation = 0;
  Cached<Json, std::pair<std::uint64_t, std::uint64_t>> list;  ///< By the revision and the model's revision.
  Cached<bool> advice_held;
  /// By the revisions, the language and the theme.
  Cached<ProposalSection, std::tuple<std::uint64_t, std::uint64_t, UiLanguage, kit::Theme>> section;
};

/// Makes one proposal in each chosen style from the window's brief, which it saves first. Gives their names.
Result<std::vector<std::string>, std::string> propose_designs(GuiApp& app);

/// Drawn in every frame, also while closed, so that an answer of the AI designer is taken then too.
void draw_design_window(GuiApp& app, kit::Context& context);

/// The command `design_window`: opens or closes the window, sets its styles, asks the AI designer or proposes.
Outcome design_window_command(GuiApp& app, const Json& params);

}  // namespace qm::ui
