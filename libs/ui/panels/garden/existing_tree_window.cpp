// Tree to Keep: an existing tree, shrub or hedge of the plot, of a species and an age, so that it grows on with the
// garden.

#include <cmath>

#include <fmt/format.h>

#include "base/check.h"
#include "base/text.h"
#include "json/json.h"
#include "model/garden/plant_growth.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/garden/garden_windows.h"
#include "ui/panels/plants/planting_size.h"

namespace qm::ui {
namespace {

// These limits hold for the fields in the window and for values given to the command.
constexpr double kMinAge = 1, kMaxAge = 200;
constexpr double kMinHeight = 0.1, kMaxHeight = 60;
constexpr std::size_t kMaxEchoedSpeciesChars = 64;

/// How the tree's present size is known.
enum class SizeFrom : std::uint8_t { Crown, Height, Age };

std::string_view size_from_word(SizeFrom from) {
  switch (from) {
    case SizeFrom::Crown: return "crown";
    case SizeFrom::Height: return "height";
    case SizeFrom::Age: return "age";
  }
  QM_UNREACHABLE();
}

// The choices stay in the app's state when the window closes, so it opens again with the last
// species and size.
struct ExistingTreeWindow {
  std::string species;
  std::optional<std::string> error;
  double age = 15;
  double height = 8;
  bool open = false;
  SizeFrom size_from = SizeFrom::Crown;
};

bool is_listed(const PlantRecord& plant) {
  return plant.type == PlantType::Tree || plant.type == PlantType::Shrub || plant.type == PlantType::Hedge;
}

/// The tree, shrub or hedge of that id; a plant of another type is no tree to keep.
const PlantRecord* listed_plant(std::string_view id) {
  for (const PlantRecord& plant : plant_library()) {
    if (is_listed(plant) && plant.id == id) return &plant;
  }
  return nullptr;
}

std::string plant_label(const PlantRecord& plant) { return fmt::format("{} ({})", plant.common, plant.botanical); }

/// The tree's age in whole years, at least one; none when its size does not tell it.
std::optional<double> whole_age(const ExistingTreeWindow& window, const PlantRecord* plant) {
  // A size known by the crown gives no age, and neither does a height without a plant. Otherwise
  // the age is rounded and raised to at least one: 12.4 gives 12, and 0.3 gives 1 instead of 0.
  std::optional<double> age;
  if (window.size_from == SizeFrom::Age) age = window.age;
  if (window.size_from == SizeFrom::Height && plant) age = age_at_height(*plant, window.height);
  if (!age || !std::isfinite(*age)) return std::nullopt;
  return std::max(std::round(*age), 1.0);
}

std::optional<std::string> summary(const ExistingTreeWindow& window) {
  const PlantRecord* plant = listed_plant(window.species);
  if (!plant) return std::nullopt;
  const auto age = whole_age(window, plant);
  if (!age) return std::nullopt;
  // A tree known by its height is placed at that height, so the summary shows it, and the width that goes with it.
  const std::optional<PlantSize> typed =
      window.size_from == SizeFrom::Height ? complete_plant_size(*plant, window.height, std::nullopt) : std::nullopt;
  // Falls back to the species' size at that age when the user chose the age, or when no size could
  // be completed from the height.
  const auto [height, spread] = typed.value_or(species_size_at_age(*plant, *age));
  return tr_args("existing_tree.summary", {{"age", fmt::format("{:.0f}", *age)},
                                           {"h", fmt::format("{:.1f}", height)},
                                           {"s", fmt::format("{:.1f}", spread)},
                                           {"mh", fmt::format("{:.0f}", plant->height_m)}});
}

// Chooses the plant with its age, then starts the command that places it. Failures are not
// returned but left in window.error, where both the window and the command's answer show them; the
// window then stays as it was.
void place_existing_tree(GuiApp& app) {
  ExistingTreeWindow& window = app.state<ExistingTreeWindow>();
  const PlantRecord* plant = listed_plant(window.species);
  if (!plant) {
    window.error = std::string(tr("existing_tree.choose"));
    return;
  }
  const auto age = whole_age(window, plant);
  // The age is passed as a negative planting time: a tree of 15 years gets -15. Without a known
  // age, as with the crown, it is 0.
  Json params{{"species", plant->id}, {"planted", age ? -*age : 0.0}};
  if (window.size_from == SizeFrom::Height) params["height"] = metres_text(window.height);
  if (Outcome chosen = run_command(app, "choose_plant", params); !chosen) {
    window.error = chosen.error();
    return;
  }
  // The placement has worked, so an earlier failure no longer holds.
  window.error.reset();
  window.open = false;
  // Runs only after choose_plant has succeeded, so the tool does not start with an earlier plant.
  run_menu_command(app, "existing_tree");
}

void species_choice(kit::Ui& ui, ExistingTreeWindow& window) {
  const PlantRecord* chosen = listed_plant(window.species);
  const std::string shown = chosen ? plant_label(*chosen) : std::string(tr("existing_tree.choose"));
  ui.scope("existing_tree_species", [&](kit::Ui& scope) {
    kit::combo(scope, tr("existing_tree.title"), shown,
               [&](kit::Ui& list) {
                 for (const PlantRecord& plant : plant_library()) {
                   // Comparing addresses is enough to mark the chosen entry, because listed_plant
                   // returns a pointer into the same library.
                   if (is_listed(plant) && kit::selectable(list, plant_label(plant), &plant == chosen))
                     window.species = plant.id;
                 }
               },
               {.width = 330});
  });
}

void window_body(GuiApp& app, kit::Ui& ui, ExistingTreeWindow& window) {
  kit::label(ui, kit::Text(tr("existing_tree.intro")).secondary());
  ui.space(4);
  species_choice(ui, window);
  ui.space(4);
  // The three radio buttons share size_from, and each number field is enabled only while its own
  // way is selected. A disabled field keeps its number for when the user comes back to it.
  kit::radio(ui, tr("existing_tree.by_crown"), window.size_from, SizeFrom::Crown);
  ui.wrapping_row([&](kit::Ui& row) {
    kit::radio(row, tr("existing_tree.by_height"), window.size_from, SizeFrom::Height);
    row.enabled_if(window.size_from == SizeFrom::Height, [&](kit::Ui& field) {
      kit::drag_value(field, "existing_tree_height", window.height,
                      {.min = kMinHeight, .max = kMaxHeight, .speed = 0.1, .decimals = 1, .suffix = " m"});
    });
  });
  ui.wrapping_row([&](kit::Ui& row) {
    kit::radio(row, tr("existing_tree.by_age"), window.size_from, SizeFrom::Age);
    const std::string suffix = fmt::format(" {}", tr("existing_tree.years"));
    row.enabled_if(window.size_from == SizeFrom::Age, [&](kit::Ui& field) {
      kit::drag_value(field, "existing_tree_age", window.age,
                      {.min = kMinAge, .max = kMaxAge, .speed = 0.2, .decimals = 1, .suffix = suffix});
    });
  });
  // The crown gives no age to sum up, so a fixed note stands in its place. The other two ways show
  // the computed size, or nothing while no species is chosen.
  if (window.size_from == SizeFrom::Crown) {
    kit::label(ui, kit::Text(tr("existing_tree.crown_note")).small().weak());
  } else if (const auto text = summary(window)) {
    kit::label(ui, kit::Text(*text).small().weak());
  }
  if (window.error) kit::label(ui, kit::Text(*window.error).error());
  ui.space(4);
  const bool ready = listed_plant(window.species) != nullptr;
  if (kit::button(ui, kit::Text(tr("existing_tree.place")).bold(), {.enabled = ready}).clicked) {
    // Queued because placing closes the window and runs other commands, which must not happen in
    // the middle of drawing it.
    after_drawing(app, place_existing_tree);
  }
}

Json state_json(const ExistingTreeWindow& window) {
  const auto age = window.size_from == SizeFrom::Crown ? std::nullopt : whole_age(window, listed_plant(window.species));
  return {{"open", window.open},
          {"species", window.species},
          {"age", age ? Json(*age) : Json()},
          {"size_from", size_from_word(window.size_from)},
          {"error", window.error ? Json(*window.error) : Json()}};
}

// A missing key, a value of another type and a number that is not finite are all treated as not
// given, without an error.
std::optional<double> finite_number(const Json& params, std::string_view key) {
  const auto found = params.find(key);
  if (found == params.end() || !found->is_number()) return std::nullopt;
  const double number = found->get<double>();
  return std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// Applies the parameters in a fixed order and places last, so a placement uses the values of the
// same call. Where several ways to know the size are given, the last one handled wins: age 20 with
// height 5 stores both numbers, but size_from becomes Height. The answer is the resulting state,
// including any error from the placement.
Outcome existing_tree_window(GuiApp& app, const Json& params) {
  ExistingTreeWindow& window = app.state<ExistingTreeWindow>();
  if (!params.is_object()) {
    window.open = true;
    return state_json(window);
  }
  const auto open = params.find("open");
  // Calling the command opens the window unless `open` is explicitly false.
  window.open = open != params.end() && open->is_boolean() ? open->get<bool>() : true;
  if (const auto species = params.find("species"); species != params.end() && species->is_string()) {
    const std::string& text = species->get_ref<const std::string&>();
    const PlantRecord* found = find_plant(text);
    // The echoed text is cut to a limit, so a long value cannot fill the message.
    if (!found) return fail(fmt::format("unknown species `{}`", first_chars(text, kMaxEchoedSpeciesChars)));
    // The id is looked up again through listed_plant wherever it is used, so a plant that is no
    // tree, shrub or hedge counts there as no choice.
    window.species = found->id;
  }
  if (const auto crown = params.find("crown"); crown != params.end() && *crown == true) {
    window.size_from = SizeFrom::Crown;
  }
  if (const auto age = finite_number(params, "age")) {
    window.size_from = SizeFrom::Age;
    // Out-of-range values are moved to the nearest limit instead of refused: 500 becomes 200, and
    // 0 becomes 1.
    window.age = std::clamp(*age, kMinAge, kMaxAge);
  }
  if (const auto height = finite_number(params, "height")) {
    window.size_from = SizeFrom::Height;
    window.height = std::clamp(*height, kMinHeight, kMaxHeight);
  }
  // After a successful placement the answer reports the window as closed, even if this call asked
  // for it to be open.
  if (const auto place = params.find("place"); place != params.end() && *place == true) place_existing_tree(app);
  return state_json(window);
}

}  // namespace

bool existing_tree_window_open(const GuiApp& app) { return app.state<ExistingTreeWindow>().open; }

void draw_existing_tree_window(GuiApp& app, kit::Context& context) {
  ExistingTreeWindow& window = app.state<ExistingTreeWindow>();
  if (!window.open) return;
  kit::window(context, "existing_tree", tr("existing_tree.title"), window.open, {.width = 360},
              [&](kit::Ui& ui) { window_body(app, ui, window); });
}

UiActions existing_tree_actions() {
  // With parameters, the command can fill in and place the tree; chosen by the user, it only opens
  // the window with the choices it already holds.
  return {{.id = "existing_tree_window", .run = existing_tree_window, .chosen = [](GuiApp& app) {
             app.state<ExistingTreeWindow>().open = true;
           }}};
}

}  // namespace qm::ui
