/*
 * Draws the form for a design brief and edits the brief in place. Tables pair values with
 * translation keys: one row template turns such a table into a label and a drop-down, and a table
 * of member pointers yields the checkboxes. The form keeps no state of its own, so each draw shows
 * what the brief holds at that moment and a click writes straight into it. Storing the brief in
 * the model is left to the caller.
 */
#include "ui/panels/design/brief_form.h"

#include <span>
#include <string_view>

#include "ui/kit/buttons.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

// `key` is a translation key and not the text shown. It is looked up at each draw, so the form
// follows a change of language.
template <class Choice>
struct Option {
  Choice value;
  std::string_view key;
};

using design::Kitchen;
using design::Lawn;
using design::Level;
using design::Pets;
using design::Play;
using design::Size;
using design::Water;

// In these tables the order is that of the drop-down list. Values are matched by equality and not
// by position, so rows can be moved without changing what a brief means.
constexpr Option<Size> kTerrace[] = {{Size::Small, "design.terrace_small"},
                                     {Size::Medium, "design.terrace_medium"},
                                     {Size::Large, "design.terrace_large"}};
/// From the largest lawn to none.
constexpr Option<Lawn> kLawn[] = {{Lawn::Auto, "design.lawn_auto"},
                                  {Lawn::Play, "design.lawn_play"},
                                  {Lawn::Small, "design.lawn_small"},
                                  {Lawn::None, "design.none"}};
constexpr Option<Kitchen> kKitchen[] = {{Kitchen::None, "design.none"},
                                        {Kitchen::Ground, "design.kitchen_ground"},
                                        {Kitchen::Raised, "design.kitchen_raised"}};
constexpr Option<Play> kPlay[] = {
    {Play::None, "design.none"}, {Play::Toddler, "design.play_toddler"}, {Play::Older, "design.play_older"}};
constexpr Option<Water> kWater[] = {{Water::None, "design.none"},
                                    {Water::Pond, "design.water_pond"},
                                    {Water::Pool, "design.water_pool"},
                                    {Water::SwimmingPond, "design.water_swimming_pond"}};
// Shared by the privacy, maintenance and budget rows, so a change here alters all three.
constexpr Option<Level> kLevels[] = {
    {Level::Low, "design.low"}, {Level::Medium, "design.medium"}, {Level::High, "design.high"}};
constexpr Option<Pets> kPets[] = {{Pets::None, "design.none"}, {Pets::Dog, "design.pets_dog"}};

// Adds one row to the grid. `id` sets the drop-down apart from the others, which matters where
// several rows share one table. A value that is missing from `options` shows as an empty text and
// stays in the field until the user picks another.
template <class Choice>
void choice_row(kit::Ui& grid, std::string_view label, std::string_view id, Choice& field,
                std::span<const Option<Choice>> options) {
  kit::label(grid, tr(label));
  std::string_view shown;
  for (const Option<Choice>& option : options) {
    if (option.value == field) shown = tr(option.key);
  }
  kit::combo(grid, id, shown, [&](kit::Ui& list) {
    for (const Option<Choice>& option : options) {
      // `shown` was looked up before this click, so the closed box shows the new choice from the
      // next draw.
      if (kit::selectable(list, tr(option.key), option.value == field).clicked) field = option.value;
    }
  });
  grid.end_row();
}

// The member pointer names a field without tying it to one brief, so a single loop can draw and
// edit all the flags. A further yes-or-no wish needs its bool in the brief and a row in the table.
struct Flag {
  std::string_view key;
  bool design::Brief::*member;
};

constexpr Flag kFlags[] = {
    {"design.evening_seat", &design::Brief::evening_seat},
    {"design.fruit_trees", &design::Brief::fruit_trees},
    {"design.shed", &design::Brief::shed},
    {"design.compost", &design::Brief::compost},
    {"design.greenhouse", &design::Brief::greenhouse},
    {"design.outdoor_kitchen", &design::Brief::outdoor_kitchen},
    {"design.fire_pit", &design::Brief::fire_pit},
    {"design.washing_line", &design::Brief::washing_line},
    {"design.keep_trees", &design::Brief::keep_trees},
};

}  // namespace

// `ui` must be the inside of a grid, since each row closes itself with end_row.
void brief_choices_grid(kit::Ui& ui, design::Brief& brief) {
  // The type is spelled out because the compiler cannot deduce it from a plain array where the
  // parameter is a span.
  choice_row<Size>(ui, "design.terrace", "d_terrace", brief.terrace, kTerrace);
  choice_row<Lawn>(ui, "design.lawn", "d_lawn", brief.lawn, kLawn);
  choice_row<Kitchen>(ui, "design.kitchen", "d_kitchen", brief.kitchen, kKitchen);
  choice_row<Play>(ui, "design.play", "d_play", brief.play, kPlay);
  choice_row<Water>(ui, "design.water", "d_water", brief.water, kWater);
  choice_row<Level>(ui, "design.privacy", "d_privacy", brief.privacy, kLevels);
  choice_row<Level>(ui, "design.maintenance", "d_maintenance", brief.maintenance, kLevels);
  choice_row<Level>(ui, "design.budget", "d_budget", brief.budget, kLevels);
  choice_row<Pets>(ui, "design.pets", "d_pets", brief.pets, kPets);
}

void brief_form(kit::Ui& ui, design::Brief& brief) {
  ui.grid("design_wishes", [&](kit::Ui& grid) { brief_choices_grid(grid, brief); });
  ui.space(4);
  ui.wrapping_row([&](kit::Ui& row) {
    // The member access binds first, so this reads as brief.*(flag.member) and hands the checkbox
    // the brief's own bool.
    for (const Flag& flag : kFlags) kit::checkbox(row, tr(flag.key), brief.*flag.member);
  });
  ui.space(4);
  kit::label(ui, tr("design.wishes"));
  kit::text_field(ui, "design_wishes_text", brief.wishes,
                  {.hint = tr("design.wishes_hint"), .width = ui.available_width(), .lines = 2});
}

}  // namespace qm::ui
