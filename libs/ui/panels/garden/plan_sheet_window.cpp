// Plan Sheet: the paper, scale, title and author of the garden plan, saved as a PDF page.

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/path_text.h"
#include "base/text.h"
#include "json/json.h"
#include "json/member.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"
#include "ui/panels/garden/garden_windows.h"

namespace qm::ui {
namespace {

// Upper bound for a scale that comes in through the command's parameters: 250'000 is stored as
// 100'000. The entries of kScaleChoices all lie below it.
constexpr std::uint64_t kMaxScale = 100'000;
constexpr std::size_t kMaxTitleChars = 120;
constexpr std::size_t kMaxAuthorChars = 80;
// The entries of the scale list, in the order shown. The leading 0 is the automatic choice, which
// scale_text words differently from the 1:n entries.
constexpr std::uint32_t kScaleChoices[]{0, 50, 100, 200, 250, 500, 1000};

enum class PaperSize : std::uint8_t { A3, A4 };

struct PlanSheetWindow {
  std::string title;
  std::string author;
  std::optional<std::string> error;
  std::uint32_t scale = 0;  ///< The denominator; 0 is the largest that fits.
  bool open = false;
  PaperSize paper = PaperSize::A3;
  /// The document that the title was filled for: another one starts from its own name.
  std::uint64_t document_generation = 0;
  /// The document's name as the title was filled with it; while the title is still that, it follows the name, so that
  /// a garden saved under a name after the window was first opened is not titled "model".
  std::optional<std::string> filled_title;
};

std::string_view paper_word(PaperSize paper) { return paper == PaperSize::A4 ? "a4" : "a3"; }

std::string scale_text(std::uint32_t scale) {
  return scale == 0 ? std::string(tr("plan_sheet.scale_auto")) : fmt::format("1:{}", scale);
}

/// The window of this document, its title emptied when the document was replaced, and renamed with it while it is
/// the name that was filled in.
PlanSheetWindow& plan_sheet(GuiApp& app) {
  // Both the drawing code and the command reach the window through here, so either one sees a
  // title that fits the current document.
  PlanSheetWindow& window = app.state<PlanSheetWindow>();
  if (window.document_generation != app.session.document_generation) {
    // Only the title and the name it was filled with belong to the document; paper, scale and
    // author carry over to the next one. The title stays empty until plan_sheet_window fills it.
    window.title.clear();
    window.filled_title.reset();
    window.document_generation = app.session.document_generation;
  } else if (window.filled_title && window.title == *window.filled_title) {
    // Title and filled_title change together, or the comparison above would fail next time and the
    // title would stop following. If "model" was filled in and the document is saved as
    // "backyard", both become "backyard"; a title the user has edited no longer matches and is
    // left alone.
    if (std::string name = saved_document_stem(app); name != window.title) window.title = *window.filled_title = name;
  }
  return window;
}

/// Today as 21-12-2026, in UTC; none before 1970.
std::optional<std::string> today() {
  // floor rounds towards earlier days, so one hour before 1970 counts as day -1 and is caught
  // below. A truncating cast would make it day 0.
  const auto now = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  if (now.time_since_epoch().count() < 0) return std::nullopt;
  const std::chrono::year_month_day date{now};
  return fmt::format("{:02}-{:02}-{}", static_cast<unsigned>(date.day()), static_cast<unsigned>(date.month()),
                     static_cast<int>(date.year()));
}

// There is no default case: a language added to UiLanguage needs its own line here, or control
// runs into QM_UNREACHABLE.
std::string_view language_word() {
  switch (ui_language()) {
    case UiLanguage::English: return "en";
    case UiLanguage::Dutch: return "nl";
    case UiLanguage::French: return "fr";
  }
  QM_UNREACHABLE();
}

/// A whole number that is not negative, written as 200 or as 200.0 alike.
std::optional<std::uint64_t> whole_count(const Json& value) {
  // Unsigned is tested first because is_number_integer also holds for unsigned values, and one
  // above the int64 range would not survive being read as signed.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number < 0 ? std::nullopt : std::optional<std::uint64_t>(number);
  }
  if (!value.is_number_float()) return std::nullopt;
  const double number = value.get<double>();
  // The comparison is negated as a whole so that NaN, which fails every ordering, is refused too.
  // 200.0 passes, while 200.5 differs from its floor of 200 and gives none.
  if (!(number >= 0 && std::isfinite(number)) || std::floor(number) != number) return std::nullopt;
  // Beyond 2^64 it is too large all the same.
  return saturating_cast<std::uint64_t>(number);
}

// The window's button passes no path, so the user is asked for one; the command passes its own. A
// failed command leaves the window as it was and keeps the error for window_body to show; success
// closes the window and clears the error.
Outcome save_plan_sheet(GuiApp& app, std::optional<std::string> path) {
  PlanSheetWindow& window = plan_sheet(app);
  if (!path)
    path = QM_TRY(choose_file_to_save(app, FileDialogKind::PdfDocument, saved_document_stem(app) + "-plan.pdf"));
  Json params{{"path", *path}, {"paper", paper_word(window.paper)}, {"lang", language_word()}};
  // The automatic scale is sent by leaving the key out, and so are a title or author that is blank
  // after trimming.
  if (window.scale != 0) params["scale"] = window.scale;
  if (const std::string_view title = trim(window.title); !title.empty()) params["title"] = title;
  if (const std::string_view author = trim(window.author); !author.empty()) params["author"] = author;
  if (const auto date = today()) params["date"] = *date;

  Outcome saved = run_command(app, "plan_sheet", params);
  if (!saved) {
    window.error = saved.error();
    return saved;
  }
  window.open = false;
  window.error.reset();
  const auto scale = saved->find("scale");
  // The scale in the status line is taken from the command's answer, since window.scale may be 0
  // and would not tell which scale was used.
  const double denominator = scale != saved->end() && scale->is_number() ? scale->get<double>() : 0;
  set_status_quiet(app, fmt::format("{} ({} 1:{:.0f})", path_display_name(*path), tr("plan_sheet.saved"), denominator));
  return saved;
}

void window_body(GuiApp& app, kit::Ui& ui, PlanSheetWindow& window) {
  kit::label(ui, kit::Text(tr("plan_sheet.intro")).secondary());
  ui.space(4);
  ui.grid("plan_sheet_grid",
          [&](kit::Ui& grid) {
            grid.field(tr("plan_sheet.paper"), [&](kit::Ui& cell) {
              cell.row([&](kit::Ui& row) {
                kit::radio(row, "A3", window.paper, PaperSize::A3);
                kit::radio(row, "A4", window.paper, PaperSize::A4);
              });
            });
            grid.field(tr("plan_sheet.scale"), [&](kit::Ui& cell) {
              cell.scope("plan_sheet_scale", [&](kit::Ui& scope) {
                kit::combo(scope, tr("plan_sheet.scale"), scale_text(window.scale), [&](kit::Ui& list) {
                  for (const std::uint32_t scale : kScaleChoices) {
                    // A scale set through the command, such as 300, need not be among the choices;
                    // the combo then shows 1:300 and no entry is marked as selected.
                    if (kit::selectable(list, scale_text(scale), scale == window.scale)) window.scale = scale;
                  }
                });
              });
            });
            grid.field(tr("plan_sheet.sheet_title"), [&](kit::Ui& cell) {
              kit::text_field(cell, tr("plan_sheet.sheet_title"), window.title, {.width = 220});
            });
            grid.field(tr("plan_sheet.author"), [&](kit::Ui& cell) {
              kit::text_field(cell, tr("plan_sheet.author"), window.author, {.width = 220});
            });
          },
          {8, 6});
  if (window.error) kit::label(ui, kit::Text(*window.error).error());
  ui.space(4);
  if (kit::button(ui, kit::Text(tr("plan_sheet.save")).bold()).clicked) {
    // Saving waits until the frame is drawn, because it opens a dialog and changes the window
    // state that is being drawn here. The result can be dropped, as save_plan_sheet has already
    // stored a failed command's error in the window.
    after_drawing(app, [](GuiApp& later) { (void)save_plan_sheet(later, std::nullopt); });
  }
}

// What the command answers when it is given no path to save to. An error of null means that there
// is none, and a scale of 0 is the automatic one.
Json state_json(const PlanSheetWindow& window) {
  return {{"open", window.open},
          {"paper", paper_word(window.paper)},
          {"scale", window.scale},
          {"title", window.title},
          {"error", window.error ? Json(*window.error) : Json()}};
}

// Each parameter is optional, and one that is missing or of the wrong type leaves its setting as
// it is, except for "open", which then counts as true. The settings are applied before "path" is
// looked at, so a single call can set up the sheet and save it.
Outcome plan_sheet_window(GuiApp& app, const Json& params) {
  PlanSheetWindow& window = plan_sheet(app);
  const auto member = [&](std::string_view key) { return json::member(params, key); };
  const Json* open = member("open");
  window.open = open && open->is_boolean() ? open->get<bool>() : true;
  // Only an empty title is filled, so a title typed earlier survives reopening. Recording the same
  // text in filled_title is what lets plan_sheet rename it later. A "title" parameter, handled
  // below, replaces the filled text.
  if (window.title.empty()) window.filled_title = window.title = saved_document_stem(app);
  if (const Json* paper = member("paper"); paper && paper->is_string()) {
    const std::string& text = paper->get_ref<const std::string&>();
    // Just "a4" and "A4" select A4; any other string means A3.
    window.paper =
        text.size() == 2 && (text[0] == 'a' || text[0] == 'A') && text[1] == '4' ? PaperSize::A4 : PaperSize::A3;
  }
  if (const Json* scale = member("scale"); scale) {
    if (const std::optional<std::uint64_t> number = whole_count(*scale)) {
      // The range is checked on the 64-bit value, before the cast could wrap it. A number that
      // does not fit 32 bits selects 0, the automatic scale; one that fits is capped at kMaxScale.
      window.scale = *number > std::numeric_limits<std::uint32_t>::max()
                         ? 0
                         : static_cast<std::uint32_t>(std::min(*number, kMaxScale));
    }
  }
  if (const Json* title = member("title"); title && title->is_string()) {
    window.title = first_chars(title->get<std::string>(), kMaxTitleChars);
  }
  if (const Json* author = member("author"); author && author->is_string()) {
    window.author = first_chars(author->get<std::string>(), kMaxAuthorChars);
  }
  if (const Json* path = member("path"); path && path->is_string())
    return save_plan_sheet(app, path->get<std::string>());
  return state_json(window);
}

}  // namespace

// Reads the state directly, since plan_sheet needs an app that it may change.
bool plan_sheet_window_open(const GuiApp& app) { return app.state<PlanSheetWindow>().open; }

void draw_plan_sheet_window(GuiApp& app, kit::Context& context) {
  // Fetched before the test for open, so the title keeps up with the document even while the
  // window is closed.
  PlanSheetWindow& window = plan_sheet(app);
  if (!window.open) return;
  kit::window(context, "plan_sheet", tr("plan_sheet.title"), window.open, {.width = 340},
              [&](kit::Ui& ui) { window_body(app, ui, window); });
}

UiActions plan_sheet_actions() {
  // Choosing the action passes an empty object, which opens the window with its settings kept.
  return {{.id = "plan_sheet_window", .run = plan_sheet_window, .chosen = [](GuiApp& app) {
             (void)plan_sheet_window(app, Json::object());
           }}};
}

}  // namespace qm::ui
