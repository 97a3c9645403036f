/*
 * Turns the engine's proposal list into cards, draws them and carries out their clicks.
 * proposal_section reads the JSON into a ProposalSection, draw_design_proposals paints from that
 * section and leaves a click as a DesignAction in the caller's optional, and run_design_action
 * runs it as commands and sets the note in the app's DesignWindow state. Texts and sketch colours
 * are fixed when the section is built, so a new language or theme needs a new section. The heights
 * of drawn cards outlast the frame in the UI context's memory, which lets cards out of sight be
 * skipped.
 */
#include "ui/panels/design/proposal_cards.h"

#include <limits>

#include "base/text.h"
#include "engine/cmd/design/plan.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/card.h"
#include "ui/kit/labels.h"
#include "ui/panels/design/design_window.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

std::string text_of(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

/// A whole number in the signed range; anything else counts as the first variant.
std::int64_t seed_of(const Json& value) {
  // Unsigned values are kept for the next test, which compares them with the signed limit before
  // the cast. So -3 stays -3 and 7 stays 7, while 9223372036854775808, 2.5 or a text gives 1.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max()) {
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  return 1;
}

/// The texts of a list member; members that are not texts are passed over.
std::vector<std::string> texts_of(const Json& list) {
  std::vector<std::string> texts;
  if (!list.is_array()) return texts;
  for (const Json& item : list) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

// None when the list is missing, empty or holds no text, so that the card has no warning line with
// nothing in it.
std::optional<std::string> dropped_text(const Json& figures) {
  const std::vector<std::string> what = texts_of(json_member(figures, "dropped"));
  if (what.empty()) return std::nullopt;
  return tr_args("design.dropped", {{"what", join(what, ", ")}});
}

// A missing or mistyped member never rejects the card: it becomes an empty text, seed 1, not
// visible or an absent line. The group is kept as raw JSON because the commands get it back as
// their id.
ProposalCard card_of(const Json& proposal, kit::Theme theme) {
  const Json& figures_member = json_member(proposal, "figures");
  // Anything but an object becomes null here, and the readers below then give zeros or no line.
  const Json figures = figures_member.is_object() ? figures_member : Json();
  ProposalCard card{.group = json_member(proposal, "group"),
                    .name = text_of(json_member(proposal, "name")),
                    .style = text_of(json_member(proposal, "style")),
                    .seed = seed_of(json_member(proposal, "seed")),
                    .visible = json_member(proposal, "visible") == Json(true),
                    .explanation = std::nullopt,
                    .areas = proposal_areas_text(figures),
                    .cost = proposal_cost_texts(figures),
                    .earthworks = proposal_earthworks_text(figures),
                    .dropped = dropped_text(figures),
                    // An area that its command refused is still in the plan's figures: the note says so.
                    .notes = texts_of(json_member(figures, "notes")),
                    .sketch = sketch_picture(json_member(proposal, "sketch"), kSketchSize, theme)};
  if (const Json& explanation = json_member(figures, "explanation"); explanation.is_string()) {
    card.explanation = explanation.get<std::string>();
  }
  // The earthworks line already tells of the ground work, in the user's language.
  if (card.earthworks) {
    // This runs only when that line exists; otherwise the notes stay and still tell of the ground
    // work.
    std::erase_if(card.notes, [](const std::string& note) { return note.starts_with(design::kEarthworksNote); });
  }
  return card;
}

// Leaves `action` alone unless something is clicked. The returned rectangle gives draw_cards the
// height that it needs to pass over this card later.
kit::Rect draw_card(kit::Ui& ui, const ProposalCard& card, const CardButtonTexts& texts,
                    std::optional<DesignAction>& action) {
  const kit::Palette& palette = ui.palette();
  const kit::Stroke border = card.visible ? kit::Stroke{1.5, palette.accent} : kit::Stroke{0.5, palette.border};
  // Shared by the sketch and the show button, so both ask for the same command. The scene is named
  // by the card's name, while the other commands take the group.
  const auto show = [&] { action = DesignAction{"activate_scene", {{"scene", card.name}}}; };
  return kit::card(ui, border, [&](kit::Ui& inside) {
    inside.row([&](kit::Ui& row) {
      if (draw_proposal_sketch(row, card.sketch, card.painted_sketch, kSketchSize).tooltip(texts.show_hint).clicked) {
        show();
      }
      row.column([&](kit::Ui& column) {
        kit::label(column, card.visible ? kit::Text(card.name).bold() : kit::Text(card.name));
        if (card.explanation) kit::label(column, kit::Text(*card.explanation).italic());
        kit::label(column, kit::Text(card.areas).weak());
        if (card.cost) kit::label(column, kit::Text(card.cost->figure).bold()).tooltip(card.cost->details);
        if (card.earthworks) kit::label(column, kit::Text(*card.earthworks).weak());
        if (card.dropped) kit::label(column, kit::Text(*card.dropped).warning());
        for (const std::string& note : card.notes) kit::label(column, kit::Text(note).weak());
        column.wrapping_row([&](kit::Ui& buttons) {
          const kit::ButtonOptions small{.style = kit::ButtonStyle::Small};
          if (kit::button(buttons, texts.show, small).tooltip(texts.show_hint).clicked) show();
          if (kit::button(buttons, texts.again, small).tooltip(texts.again_hint).clicked) {
            // The action carries the old id as well as the new seed: run_design_action removes the
            // one and makes the other.
            action = DesignAction{"again", {{"id", card.group}, {"style", card.style}, {"seed", next_seed(card.seed)}}};
          }
          if (kit::button(buttons, texts.use, small).tooltip(texts.use_hint).clicked) {
            action = DesignAction{"design_use", {{"id", card.group}}};
          }
          if (kit::button(buttons, "\u00d7", small).tooltip(texts.remove_hint).clicked) {
            action = DesignAction{"design_remove", {{"id", card.group}}};
          }
        });
      });
    });
  });
}

/// The heading and the cards in sight.
void draw_cards(kit::Ui& ui, const ProposalSection& section, std::optional<DesignAction>& action) {
  ui.space(8);
  kit::separator(ui);
  kit::label(ui, kit::Text(tr("design.proposals")).bold());
  // A card scrolled out of sight takes the room it took when it was last drawn, and costs nothing more: those in a
  // row are passed over at once.
  constexpr double kGap = 4;
  // One height for each card index, kept between frames. Entries added by the resize are 0, which
  // means not yet measured, so such a card is drawn at least once before it can be skipped.
  std::vector<double>& heights = ui.ctx().memory<std::vector<double>>(ui.id().with(kit::Id("card_heights").value()));
  heights.resize(section.cards.size());
  const double step = kGap + ui.spacing().y;
  double passed = 0;
  const auto pass_over = [&] {
    if (passed == 0) return;
    ui.space(kGap);
    // `passed` counts a step after each card, and the last one is taken off again. With a step of
    // 10, hidden cards of 100 and 80 make 200, and the block is 190 high: both cards and the one
    // step between them.
    ui.allocate({ui.available_width(), passed - step});
    passed = 0;
  };
  for (std::size_t i = 0; i < section.cards.size(); ++i) {
    // The room of the cards passed over is not allocated yet, so it is added here to find where
    // this card would lie.
    const Vec2 at = ui.available().min + Vec2{0, passed + kGap};
    if (heights[i] > 0 && !ui.is_visible({at, at + Vec2{ui.available_width(), heights[i]}})) {
      passed += heights[i] + step;
      continue;
    }
    // The room of the skipped cards must be taken before this card is drawn, or it would move up
    // into their place.
    pass_over();
    ui.space(kGap);
    const ProposalCard& card = section.cards[i];
    ui.scope(kit::Id("card").with(std::uint64_t{i}), [&](kit::Ui& scoped) {
      // The height is recorded while the card is painted, so it is the painting callback that must
      // write it.
      scoped.cached(card.painted_card,
                    [&](kit::Ui& inside) { heights[i] = draw_card(inside, card, section.buttons, action).height(); });
    });
  }
  // Cards skipped at the end of the list still take their room, which keeps the whole height of
  // the section.
  pass_over();
}

}  // namespace

// A list without a `proposals` array gives no cards, but the button texts are filled in all the
// same.
ProposalSection proposal_section(const Json& list, kit::Theme theme) {
  ProposalSection section{.cards = {},
                          .buttons = {.show = tr("design.show"),
                                      .show_hint = tr("design.show_hint"),
                                      .again = tr("design.again"),
                                      .again_hint = tr("design.again_hint"),
                                      .use = tr("design.use"),
                                      .use_hint = tr("design.use_hint"),
                                      .remove_hint = tr("design.remove_hint")},
                          .used = std::nullopt};
  if (const Json& proposals = json_member(list, "proposals"); proposals.is_array()) {
    for (const Json& proposal : proposals) section.cards.push_back(card_of(proposal, theme));
  }
  if (const Json& used = json_member(list, "used"); used.is_string()) section.used = used.get<std::string>();
  return section;
}

Json next_seed(std::int64_t seed) {
  // The model keeps seeds in the signed range, so after the largest one the variants start again.
  return seed == std::numeric_limits<std::int64_t>::max() ? 0 : seed + 1;
}

void draw_design_proposals(kit::Ui& ui, const ProposalSection& section, std::optional<DesignAction>& action) {
  // Without cards there is no heading either: just the line on the style in use, or nothing at
  // all.
  if (section.cards.empty()) {
    if (section.used) {
      ui.space(6);
      kit::label(ui, kit::Text(tr_args("design.used", {{"style", *section.used}})).weak());
    }
    return;
  }
  // The section is shown as it was painted while nothing moves over it, and so is each card that the pointer leaves.
  ui.cached(section.painted, [&](kit::Ui& inside) { draw_cards(inside, section, action); });
}

void run_design_action(GuiApp& app, const DesignAction& action) {
  DesignWindow& window = app.state<DesignWindow>();
  if (action.command == "again") {
    // "again" is no engine command but two in a row. The old proposal goes first, and a failed
    // removal ends the action, so no new variant is made beside one that is still there.
    if (const Outcome removed = run_command(app, "design_remove", {{"id", json_member(action.params, "id")}});
        !removed) {
      window.note = removed.error();
      return;
    }
    const Outcome made =
        run_command(app, "garden_design",
                    {{"style", json_member(action.params, "style")}, {"seed", json_member(action.params, "seed")}});
    // Success clears the note, so an earlier failure does not stay on show.
    window.note = made ? std::nullopt : std::optional(made.error());
    return;
  }
  // Any other action is run as it stands, with the params that the card put in it.
  const Outcome outcome = run_command(app, action.command, action.params);
  window.note = outcome ? std::nullopt : std::optional(outcome.error());
}

}  // namespace qm::ui
