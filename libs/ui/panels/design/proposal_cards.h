#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "ui/kit/block_cache.h"
#include "ui/kit/ui.h"
#include "ui/panels/design/proposal_figures.h"
#include "ui/panels/design/proposal_sketch.h"

// The proposals of the design window, one card each, from the list that the design engine gives.
namespace qm::ui {

struct GuiApp;

/// Points along a side of a card's plan.
inline constexpr double kSketchSize = 132;

/// What a card shows, read once from the proposal list.
struct ProposalCard {
  Json group;  ///< The proposal's id for the commands, as the list gives it.
  std::string name;
  std::string style;
  std::int64_t seed = 1;
  bool visible = false;  ///< It is the proposal shown.
  std::optional<std::string> explanation;
  std::string areas;
  std::optional<CostTexts> cost;
  std::optional<std::string> earthworks;
  std::optional<std::string> dropped;
  std::vector<std::string> notes;  ///< The design's remarks and what its building could not make, one line each.
  SketchPicture sketch;
  kit::PaintedPicture painted_sketch;  ///< The sketch's card as last painted.
  kit::BlockCache painted_card;        ///< The whole card as last painted.
};

/// What every card's buttons say.
struct CardButtonTexts {
  std::string_view show, show_hint, again, again_hint, use, use_hint, remove_hint;
};

struct ProposalSection {
  std::vector<ProposalCard> cards;
  CardButtonTexts buttons;
  std::optional<std::string> used;  ///< With no cards: the style of the proposal that became the design.
  kit::BlockCache painted;          ///< The heading and the cards as last painted.
};

/// The section in the current language and theme. A list of another form shows nothing.
ProposalSection proposal_section(const Json& list, kit::Theme theme);

/// What a click on a card asks for: an engine command, or "again", which makes another variant in its place.
struct DesignAction {
  std::string command;
  Json params;

  bool operator==(const DesignAction&) const = default;
};

/// The next variant's seed, which stays in the range that the model keeps: after the largest seed comes 0.
Json next_seed(std::int64_t seed);

/// The cards; a click leaves its action in `action`, replacing one of earlier in the frame.
void draw_design_proposals(kit::Ui& ui, const ProposalSection& section, std::optional<DesignAction>& action);

/// Runs the action; its failure becomes the design window's note.
void run_design_action(GuiApp& app, const DesignAction& action);

}  // namespace qm::ui
