/*
 * Lists contributors either as names run together or as a table, under controls for naming, order
 * and layout. The caller owns the `CreditsView`, which the controls and the table's headings
 * change in place. `contributors_view` draws the controls, sorts a copy of the list by the view
 * and hands that copy to one of the two layouts. `sort_key` serves both the sorting and the
 * table's cells, so a column is ordered by the value it shows.
 */
#include "ui/dialogs/credits.h"

#include <algorithm>
#include <variant>

#include <fmt/format.h>

#include "base/text.h"
#include "ui/app/gui_app.h"
#include "ui/app/web_links.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

using enum CreditSort;

// `name` is the text in the sort list and the heading's tooltip, `heading` the short one above the
// table.
struct Column {
  CreditSort sort;
  std::string_view name;
  std::string_view heading;
};

// Must keep the order of `CreditSort`, since `credits_controls` finds the current column by the
// enum's value. `Name` must stay first too, since `credits_table` draws it as a link and passes
// only the rest to `cell_text`.
constexpr Column kColumns[]{
    {Name, "Name (A–Z)", "Name"},
    {MergedPrs, "Merged PRs", "PRs"},
    {Commits, "Commits", "Commits"},
    {LinesAdded, "Lines added", "+LOC"},
    {LinesDeleted, "Lines deleted", "−LOC"},
    {LineDelta, "Line delta", "ΔLOC"},
    {AssetsAdded, "Binary assets added", "+Bin"},
    {AssetsDeleted, "Binary assets removed", "−Bin"},
    {FirstCommit, "First commit", "First"},
    {LastCommit, "Last commit", "Last"},
};

constexpr std::pair<NameMode, std::string_view> kNameModes[]{
    {NameMode::Username, "Username"}, {NameMode::DisplayName, "Display name"}, {NameMode::RealName, "Real name"}};

std::string format_grouped(std::int64_t count) { return fmt::format("{}", fmt::group_digits(count)); }
// The sign is set apart from the digits: -1234 gives "−1,234", and 0 gives "+0".
std::string format_grouped_signed(std::int64_t n) { return (n < 0 ? "−" : "+") + format_grouped(std::abs(n)); }

// Ten characters hold the day of an ISO date, so "2024-05-01T12:00:00Z" becomes "2024-05-01".
std::string date_text(std::string_view iso) {
  constexpr std::size_t kDateChars = 10;
  return std::string(iso.empty() ? "—" : first_chars(iso, kDateChars));
}

// Falls back to the username when the wanted name is empty; the "@" marks it as one.
std::string shown_name(const Contributor& person, NameMode mode) {
  if (mode == NameMode::DisplayName && !person.display_name.empty()) return std::string(person.display_name);
  if (mode == NameMode::RealName && !person.real_name.empty()) return std::string(person.real_name);
  return fmt::format("@{}", person.username);
}

std::string credit_line_counts(const Contributor& person) {
  // `count_text` takes an unsigned number, so a negative count is raised to 0 first instead of
  // wrapping to a huge one.
  const auto count = [](std::int64_t n, std::string_view one, std::string_view other) {
    return count_text(static_cast<std::uint64_t>(std::max<std::int64_t>(n, 0)), one, other);
  };
  return fmt::format("@{}: {}, {}, +{} / −{} lines (Δ {}), +{} / −{} binary assets, {} – {}", person.username,
                     count(person.merged_prs, "PR", "PRs"), count(person.commits, "commit", "commits"),
                     format_grouped(person.lines_added), format_grouped(person.lines_deleted),
                     format_grouped_signed(person.lines_added - person.lines_deleted), person.assets_added,
                     person.assets_deleted, date_text(person.first_date), date_text(person.last_date));
}

// A column yields the same alternative for every person. That matters because variants compare by
// alternative before value.
std::variant<std::int64_t, std::string> sort_key(const Contributor& person, CreditSort column, NameMode mode) {
  switch (column) {
    // Without the "@", a fallback to "@ann" sorts among the display names under "ann", not apart
    // from them.
    case Name: return to_lower(replace_all(shown_name(person, mode), "@", ""));
    case MergedPrs: return person.merged_prs;
    case Commits: return person.commits;
    case LinesAdded: return person.lines_added;
    case LinesDeleted: return person.lines_deleted;
    case LineDelta: return person.lines_added - person.lines_deleted;
    case AssetsAdded: return person.assets_added;
    case AssetsDeleted: return person.assets_deleted;
    // ISO dates sort by time when compared as text. An empty date comes before all others when
    // ascending.
    case FirstCommit: return std::string(person.first_date);
    case LastCommit: return std::string(person.last_date);
  }
  QM_UNREACHABLE();
}

/// Of any column but the name.
std::string cell_text(const Contributor& person, CreditSort column) {
  // The name mode has no effect here, as it matters only to the `Name` column.
  const auto key = sort_key(person, column, NameMode::Username);
  if (const auto* date = std::get_if<std::string>(&key)) return date_text(*date);
  return (column == LineDelta ? format_grouped_signed : format_grouped)(std::get<std::int64_t>(key));
}

// Copies the entries, so the caller's order stays as it was. Their texts are views and must
// outlive the result.
std::vector<Contributor> sorted(std::span<const Contributor> contributors, const CreditsView& view) {
  std::vector<Contributor> list(contributors.begin(), contributors.end());
  // Descending swaps the operands instead of reversing the list, so equal keys keep their given
  // order both ways. With A, B and C at 5, 7 and 5, ascending gives A, C, B and descending B, A,
  // C.
  std::ranges::stable_sort(
      list, [&](const auto& a, const auto& b) { return view.ascending ? a < b : b < a; },
      [&](const Contributor& person) { return sort_key(person, view.sort, view.name_mode); });
  return list;
}

/// Names and dates start ascending, counts with the largest.
void sort_by(CreditsView& view, CreditSort sort) {
  view.sort = sort;
  view.ascending = sort == Name || sort == FirstCommit || sort == LastCommit;
}

std::string_view arrow(const CreditsView& view) { return view.ascending ? "▲" : "▼"; }

void credits_controls(kit::Ui& ui, CreditsView& view) {
  kit::label(ui, "Show");
  for (const auto& [mode, name] : kNameModes) {
    if (kit::selectable(ui, name, mode == view.name_mode)) view.name_mode = mode;
  }
  kit::separator(ui);
  kit::label(ui, "Sort");
  kit::combo(ui, "credits_sort", kColumns[std::to_underlying(view.sort)].name, [&](kit::Ui& list) {
    for (const Column& column : kColumns) {
      // Picking the current column again returns it to its starting direction, whereas a click on
      // its table heading reverses it.
      if (kit::selectable(list, column.name, column.sort == view.sort)) sort_by(view, column.sort);
    }
  });
  if (kit::button(ui, arrow(view)).tooltip("Reverse the order")) view.ascending = !view.ascending;
  kit::separator(ui);
  // Both entries show one flag, so a click on the chosen one changes nothing.
  if (kit::selectable(ui, "Grab bag", !view.table)) view.table = false;
  if (kit::selectable(ui, "Table", view.table)) view.table = true;
}

// Only a count of exactly 1 is singular: "1 contributor · 1,200 commits", but "0 commits".
std::string summary_text(std::span<const Contributor> contributors) {
  const auto counted = [](std::int64_t count, std::string_view noun) {
    return fmt::format("{} {}{}", format_grouped(count), noun, count == 1 ? "" : "s");
  };
  std::int64_t commits = 0;
  for (const Contributor& person : contributors) commits += person.commits;
  return counted(std::ssize(contributors), "contributor") + " · " + counted(commits, "commit");
}

void name_link(GuiApp& app, kit::Ui& ui, const Contributor& person, NameMode mode) {
  if (!kit::link(ui, shown_name(person, mode)).tooltip(credit_line_counts(person))) return;
  // The profile address may be empty, and then the name is drawn as a link but a click does
  // nothing.
  if (!is_openable_url(person.profile_url)) return;
  if (const auto opened = open_url(app, person.profile_url); !opened) set_status(app, opened.error());
}

// The button is drawn on every call; the lines after it run only on a click.
void column_heading(kit::Ui& ui, const Column& column, CreditsView& view) {
  const bool current = column.sort == view.sort;
  const std::string text = current ? fmt::format("{} {}", column.heading, arrow(view)) : std::string(column.heading);
  if (!kit::button(ui, kit::Text(text).bold(), {.style = kit::ButtonStyle::Flat}).tooltip(column.name)) return;
  if (current) {
    view.ascending = !view.ascending;
  } else {
    sort_by(view, column.sort);
  }
}

void credits_table(GuiApp& app, kit::Ui& grid, std::span<const Contributor> contributors, CreditsView& view) {
  for (const Column& column : kColumns) column_heading(grid, column, view);
  grid.end_row();
  for (const Contributor& person : contributors) {
    name_link(app, grid, person, view.name_mode);
    for (const Column& column : std::span(kColumns).subspan(1)) kit::label(grid, cell_text(person, column.sort));
    grid.end_row();
  }
}

void credits_grab_bag(GuiApp& app, kit::Ui& row, std::span<const Contributor> contributors, NameMode mode) {
  for (const Contributor& person : contributors) {
    // Comparing addresses finds the first entry, so that dots stand between names and not before
    // them. It needs the loop to go by reference.
    if (&person != contributors.data()) kit::label(row, "·");
    name_link(app, row, person, mode);
  }
}

}  // namespace

// With nothing in the list, `contributors_view` shows its notice in place of names.
std::span<const Contributor> built_in_contributors() { return {}; }

void contributors_view(GuiApp& app, kit::Ui& ui, std::span<const Contributor> contributors, CreditsView& view) {
  const CreditsView before = view;
  ui.wrapping_row([&](kit::Ui& row) { credits_controls(row, view); });
  kit::label(ui, summary_text(contributors));
  kit::separator(ui);
  // Sorted after the controls, so a change made there already counts in this frame.
  const std::vector<Contributor> list = sorted(contributors, view);
  kit::scroll_area(ui, "credits_list", {.horizontal = view.table}, [&](kit::Ui& area) {
    if (list.empty()) {
      kit::label(area, "No contributor data was built into this copy.");
    } else if (view.table) {
      area.grid("credits_table", [&](kit::Ui& grid) { credits_table(app, grid, list, view); });
    } else {
      area.wrapping_row([&](kit::Ui& row) { credits_grab_bag(app, row, list, view.name_mode); });
    }
  });
  // A click on a table heading comes after the list was sorted, so its new order shows only in
  // another frame, which is requested here.
  if (view != before) ui.ctx().request_repaint();
}

}  // namespace qm::ui
