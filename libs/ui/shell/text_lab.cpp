/*
 * Shows one sample text in a grid, a row for each hinting mode and a column for each font, and
 * lets the "text_lab" command try out text transfer curves. The command changes the TextLab state,
 * and draw_text_lab reads it in each frame, handing the curve to the whole context and the open
 * flag to the window.
 */
#include "ui/shell/text_lab.h"

#include <fmt/format.h>

#include "base/number_text.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/kit.h"

namespace qm::ui {
namespace {

using Curve = kit::TextTransfer::Curve;

constexpr std::string_view kSample = "Entity Info · 12.35 m²";
constexpr double kCaptionSize = 11;

constexpr std::pair<std::string_view, kit::Hinting> kRows[]{
    {"no hinting", kit::Hinting::Off},     {"FreeType default", kit::Hinting::Default},
    {"smooth light", kit::Hinting::Light}, {"smooth strong", kit::Hinting::Strong},
    {"mono", kit::Hinting::Mono},
};

constexpr std::pair<std::string_view, kit::Font> kColumns[]{
    {"Regular 13", {13, kit::Face::Regular}},
    {"Regular 14", {14, kit::Face::Regular}},
    {"Medium 13", {13, kit::Face::Medium}},
    {"Medium 14", {14, kit::Face::Medium}},
};

struct TextLab {
  bool open = false;
  std::optional<kit::TextTransfer> transfer;  ///< None leaves it to the theme.
};

// Two levels of result: an error for text it can't read, and a successful nullopt for "theme".
Result<std::optional<kit::TextTransfer>> parse_transfer(std::string_view text) {
  constexpr std::string_view kGamma = "gamma";
  if (text == "theme") return std::nullopt;
  if (text == "off") return kit::TextTransfer{Curve::Off};
  if (text == "2c") return kit::TextTransfer{Curve::TwoCoverageMinusCoverageSq};
  const auto gamma = text.starts_with(kGamma) ? parse_double(text.substr(kGamma.size())) : std::nullopt;
  // "gamma1.8" gives a curve with 1.8, while "gamma5" is out of range and ends in the error below.
  // NaN fails both comparisons and is refused too.
  if (gamma && *gamma >= 0.2 && *gamma <= 3) return kit::TextTransfer{Curve::Gamma, *gamma};
  return fail("`transfer` is off, gammaN (0.2…3), 2c or theme");
}

std::string transfer_text(const std::optional<kit::TextTransfer>& transfer) {
  if (!transfer) return "None";
  if (transfer->curve == Curve::Gamma) return fmt::format("Some(Gamma({}))", float_text(transfer->gamma));
  return transfer->curve == Curve::Off ? "Some(Off)" : "Some(TwoCoverageMinusCoverageSq)";
}

Outcome text_lab(GuiApp& app, const Json& params) {
  TextLab& lab = app.state<TextLab>();
  // An explicit `open` wins. Without it, a call that has `transfer` leaves the window as it is,
  // and a bare call toggles it.
  lab.open = param_flag(params, "open").value_or(find_param(params, "transfer") ? lab.open : !lab.open);
  if (const auto transfer = param_text(params, "transfer")) lab.transfer = QM_TRY(parse_transfer(*transfer));
  return Json{{"open", lab.open}, {"transfer", transfer_text(lab.transfer)}};
}

void text_lab_rows(kit::Ui& ui) {
  const auto caption = [&](std::string_view text) { kit::label(ui, kit::Text(text).sized(kCaptionSize).weak()); };
  // The empty caption fills the corner above the row names, so that the headings stand over their
  // samples.
  caption("");
  for (const auto& column : kColumns) caption(column.first);
  ui.end_row();
  for (const auto& [name, hinting] : kRows) {
    caption(name);
    for (const auto& [heading, font] : kColumns) {
      // The column gives size and face, the row gives the hinting.
      kit::label(ui, kit::Text(kSample).in(kit::Font{font.size, font.face, hinting}));
    }
    ui.end_row();
  }
}

}  // namespace

void draw_text_lab(GuiApp& app, kit::Context& context) {
  TextLab& lab = app.state<TextLab>();
  // Set whether or not the window is open, so a chosen curve stays in force after closing it,
  // until "theme" clears it.
  context.set_text_transfer(lab.transfer);
  kit::window(context, "hxd_text_lab", "Text rendering", lab.open, {.width = 740}, [](kit::Ui& ui) {
    ui.grid("text_lab_grid", text_lab_rows, {14, 2});
  });
}

UiActions text_lab_actions() { return {{.id = "text_lab", .run = text_lab}}; }

}  // namespace qm::ui
