// Sun Hours: the day, or the days, on which the hours of direct sun on the garden are measured.

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "json/json.h"
#include "model/view/sun.h"
#include "ui/app/after_drawing.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"
#include "ui/panels/garden/garden_windows.h"

namespace qm::ui {
namespace {

constexpr int kMonths = 12;

/// The days of the command's `when`: its day sets, or one day chosen by month and day.
enum class Days : std::uint8_t { Season, Spring, Summer, Autumn, Winter, OneDay };

struct DaysChoice {
  Days days;
  std::string_view when;  ///< The command's word; none for one day.
  std::string_view label_key;
};

// Every value of Days needs a row: when_text uses the row it finds without checking for the end.
// The order is also that of the radio buttons.
constexpr std::array<DaysChoice, 6> kChoices{{
    {Days::Season, "season", "sun_hours.season"},
    {Days::Spring, "spring", "sun_hours.spring"},
    {Days::Summer, "summer", "sun_hours.summer"},
    {Days::Autumn, "autumn", "sun_hours.autumn"},
    {Days::Winter, "winter", "sun_hours.winter"},
    {Days::OneDay, "", "sun_hours.one_day"},
}};

struct SunHoursWindow {
  bool open = false;
  Days days = Days::Season;
  int month = 6;
  int day = 21;
  std::optional<std::string> error;
};

// One day is written month first, so the initial choice of month 6 and day 21 would give "06-21".
// It is handled before the lookup because its row has no word; the other choices give theirs, such
// as "season".
std::string when_text(const SunHoursWindow& window) {
  if (window.days == Days::OneDay) return fmt::format("{:02}-{:02}", window.month, window.day);
  return std::string(std::ranges::find(kChoices, window.days, &DaysChoice::days)->when);
}

// The window stays open with the error when the command fails, so that other days can be tried,
// and closes once it succeeds.
void measure(GuiApp& app) {
  SunHoursWindow& window = app.state<SunHoursWindow>();
  const Outcome measured = run_engine_command_in_dialog(app, "sun_hours", {{"when", when_text(window)}});
  if (!measured) {
    window.error = measured.error();
    return;
  }
  window.open = false;
  window.error.reset();
}

/// The month by its name and the day within it.
void day_row(kit::Ui& ui, SunHoursWindow& window) {
  ui.row([&](kit::Ui& row) {
    std::vector<std::string> months;
    for (int month = 1; month <= kMonths; ++month) months.emplace_back(tr(fmt::format("month.{}", month)));
    // The combo counts from 0 and months from 1, hence the shift by one in both directions; the
    // day's combo does the same.
    if (const auto chosen = kit::combo(row, tr("sun_hours.month"), months, window.month - 1, {.width = 130})) {
      window.month = static_cast<int>(*chosen) + 1;
      // Going from 31 January to April makes the day 30. Without this, window.day - 1 would point
      // past the end of the list of days built below.
      window.day = std::min(window.day, days_in_month(window.month));
    }
    // Built after the month's combo, so a newly chosen month has its own number of days in the
    // same frame.
    std::vector<std::string> days;
    for (int day = 1; day <= days_in_month(window.month); ++day) days.push_back(fmt::format("{}", day));
    if (const auto chosen = kit::combo(row, tr("sun_hours.day"), days, window.day - 1, {.width = 60})) {
      window.day = static_cast<int>(*chosen) + 1;
    }
  });
}

void window_body(GuiApp& app, kit::Ui& ui, SunHoursWindow& window) {
  kit::label(ui, kit::Text(tr("sun_hours.intro")).secondary());
  ui.space(4);
  for (const DaysChoice& choice : kChoices) {
    // An error tells of the days measured before, so clicking a choice removes it.
    if (kit::radio(ui, tr(choice.label_key), window.days, choice.days).clicked) window.error.reset();
  }
  if (window.days == Days::OneDay) day_row(ui, window);
  if (window.error) kit::label(ui, kit::Text(*window.error).error());
  ui.space(4);
  // measure runs after drawing because it may close the window and change the error while this
  // body still uses them.
  if (kit::button(ui, kit::Text(tr("sun_hours.measure")).bold()).clicked) after_drawing(app, measure);
}

// Opening drops the old error but keeps the days chosen last time.
void open_sun_hours_window(GuiApp& app) {
  SunHoursWindow& window = app.state<SunHoursWindow>();
  window.open = true;
  window.error.reset();
}

}  // namespace

void draw_sun_hours_window(GuiApp& app, kit::Context& context) {
  SunHoursWindow& window = app.state<SunHoursWindow>();
  if (!window.open) return;
  kit::window(context, "sun_hours", tr_label("sun_hours", "Sun Hours"), window.open, {.width = 340},
              [&](kit::Ui& ui) { window_body(app, ui, window); });
}

UiActions sun_hours_actions() { return {{.id = "sun_hours", .chosen = open_sun_hours_window}}; }

}  // namespace qm::ui
