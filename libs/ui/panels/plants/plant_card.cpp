/*
 * Shows one plant's facts from a JSON object and lets the user change its planting year and
 * starting size. PlantFacts reads the values with fallbacks, so an incomplete object still gives a
 * card. Edits are not applied in place: a shared lambda adds the plant's id to the changed values
 * and queues an edit_plant command for after the drawing, and the card shows the result when it is
 * next given fresh information.
 */
#include "ui/panels/plants/plant_card.h"

#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/results.h"
#include "json/json.h"
#include "model/garden/plant_growth.h"
#include "ui/app/after_drawing.h"
#include "ui/kit/grid_rows.h"
#include "ui/kit/kit.h"
#include "ui/panels/plants/planting_size.h"

namespace qm::ui {
namespace {

constexpr double kYearSpeed = 0.1;
/// A typed or dragged year that differs by less than this is the one that was shown.
constexpr double kSameYear = 1e-9;

/// The plant's information as the card reads it: a member that is missing or of another type counts as empty.
class PlantFacts {
 public:
  // Keeps a reference, so the JSON object must outlive the reader.
  explicit PlantFacts(const Json& plant) : plant_(plant) {}

  double number(std::string_view key) const {
    const auto found = plant_.find(key);
    return found != plant_.end() && found->is_number() ? found->get<double>() : 0;
  }
  std::string text(std::string_view key) const {
    const auto found = plant_.find(key);
    return found != plant_.end() && found->is_string() ? found->get<std::string>() : "";
  }
  bool flag(std::string_view key) const {
    const auto found = plant_.find(key);
    return found != plant_.end() && found->is_boolean() && found->get<bool>();
  }
  // An array under this key marks a size set for this plant; the card offers the way back to the
  // natural size on that ground.
  bool has_own_size() const {
    const auto found = plant_.find("size");
    return found != plant_.end() && found->is_array();
  }

 private:
  const Json& plant_;
};

/// The new year, when an edit of the field ended on another one.
std::optional<double> year_field(kit::Ui& grid, std::string_view label, double shown, double min,
                                 std::string_view suffix) {
  std::optional<double> edited;
  // The unit follows the field, on a line of its own when the tray is narrow.
  wrapping_field(grid, label, [&](kit::Ui& row) {
    double value = shown;
    const kit::DragValueOptions options{
        .min = min, .max = kMaxPlantedYear, .speed = kYearSpeed, .decimals = 2, .width = 64};
    // Values passed through during a drag are dropped; a committed one counts if it differs, so
    // merely entering and leaving the field queues no edit.
    if (kit::drag_value(row, label, value, options).committed && std::abs(value - shown) > kSameYear) edited = value;
    kit::label(row, kit::Text(suffix).secondary());
  });
  return edited;
}

std::string_view season_state(const PlantFacts& facts) {
  // Flowers win over leaves when both flags are set.
  if (facts.flag("flowers")) return "in flower";
  return facts.flag("leaves") ? "in leaf" : "bare / dormant";
}

}  // namespace

void draw_plant_card(GuiApp& app, kit::Ui& ui, const Json& info) {
  if (!info.is_object()) return;
  const auto plant = info.find("plant");
  if (plant == info.end() || !plant->is_object()) return;
  const PlantFacts facts(*plant);
  // Falls back to a null id when the information has none.
  const Json id = info.value("id", Json());
  // Takes the changes by value, so the id can be added and the whole moved into the queued
  // command.
  const auto edit = [&](Json changes) {
    changes["id"] = id;
    run_after_drawing(app, "edit_plant", std::move(changes));
  };

  kit::label(ui, kit::Text(fmt::format("Plant: {}", facts.text("common"))).bold());
  kit::label(ui, kit::Text(facts.text("botanical")).italic().secondary());
  ui.grid("plant_info_grid", [&](kit::Ui& grid) {
    fact_row(grid, "Type", fmt::format("{} ({}, {})", facts.text("type"), facts.text("habit"), facts.text("foliage")));

    const double planted = facts.number("planted");
    // The sign of one number tells two cases apart: -5 is a plant already 5 years old at the
    // start, while 5 is one planted 5 years after it. Zero counts as planted at the start.
    const bool kept = planted < 0;
    if (kept) {
      if (const auto age = year_field(grid, "Kept", -planted, 1, "years old at the start")) {
        // Ages are stored as whole years: 6.4 becomes -6. The lower limit of 1 keeps the value
        // negative; a zero would turn the plant into the other case.
        edit({{"planted", -std::max(std::round(*age), 1.0)}});
      }
    } else if (const auto year = year_field(grid, "Planted", planted, 0, "y after start")) {
      // The limit of 0 keeps a planted year from becoming negative and being read as an age.
      // Fractions are kept here.
      edit({{"planted", number_to_json(std::max(*year, 0.0))}});
    }

    fact_row(grid, "Age",
             facts.flag("not_planted_yet") ? "not planted yet" : fmt::format("{:.1f} years", facts.number("age")));
    wrapping_field(grid, kept ? "Size at start" : "Size planted", [&](kit::Ui& row) {
      const PlantSize start{facts.number("height_start"), facts.number("spread_start")};
      if (const auto changed = planting_size_editor(row, "plant_size", start)) {
        // Sends just the dimension that was changed, under the key for that field.
        edit({{size_field_key(changed->field), metres_text(changed->value)}});
      }
      if (facts.has_own_size() && kit::button(row, "Natural", {.style = kit::ButtonStyle::Small})
                                      .tooltip("Back to the species' own size (its growth curve)")
                                      .clicked) {
        edit({{"natural_size", true}});
      }
    });
    fact_row(grid, "Size now",
             fmt::format("{:.2f} m high × {:.2f} m", facts.number("height_now"), facts.number("spread_now")));
    fact_row(grid, "Mature",
             fmt::format("{:.1f} m high × {:.1f} m (after {:.0f} y)", facts.number("height_mature"),
                         facts.number("spread_mature"), facts.number("years_to_maturity")));
    fact_row(grid, "Season", fmt::format("{} — {}", facts.text("season"), season_state(facts)));
    fact_row(grid, "Spacing",
             fmt::format("{:.2f} m · {} sun · zone {}", facts.number("spacing"),
                         replace_all(facts.text("sun"), "|", "/"), facts.number("zone")));
  });
}

}  // namespace qm::ui
