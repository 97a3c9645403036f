/*
 * Puts labelled fields into the rows of a form's grid and turns their edits into values that a
 * caller can act on. Most rows that return something edit a copy and give it back just in the
 * frame that commits it, so a caller can run one command per edit.
 */
#include "ui/kit/grid_rows.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "ui/kit/labels.h"

namespace qm::ui::kit {

std::optional<double> slider_row(Ui& grid, std::string_view label, double value, const SliderOptions& options) {
  bool committed = false;
  grid.field(label, [&](Ui& cell) { committed = slider(cell, label, value, options).committed; });
  return committed ? std::optional(value) : std::nullopt;
}

std::optional<std::string> text_row(Ui& grid, std::string_view label, const std::string& text,
                                    const TextFieldOptions& options) {
  std::string typed = text;
  bool committed = false;
  grid.field(label, [&](Ui& cell) { committed = text_field(cell, label, typed, options).committed; });
  // Leaving the field with the same text gives none, so no command runs for it.
  return committed && typed != text ? std::optional(typed) : std::nullopt;
}

void fact_row(Ui& grid, std::string_view label, const std::string& text) {
  kit::label(grid, Text(label).secondary());
  kit::label(grid, text);
  // Ends the row itself, since its two cells are made without `field`.
  grid.end_row();
}

std::optional<std::string> name_row(Ui& grid, std::string_view label, const std::string& name, std::string_view hint) {
  const std::optional<std::string> typed = text_row(grid, label, name, {.hint = hint});
  // " Oak " typed over "Oak" gives none. Blanks typed over it give an empty text, which the caller
  // must expect.
  return typed && trim(*typed) != name ? std::optional(std::string(trim(*typed))) : std::nullopt;
}

void form_row(Ui& grid, std::string_view label, std::string& text, const TextFieldOptions& options) {
  grid.field(label, [&](Ui& cell) { text_field(cell, label, text, options); });
}

void wrapping_field(Ui& grid, std::string_view label, Body body) {
  grid.field(label, [&](Ui& cell) { cell.wrapping_row(body); });
}

void stacked_field(Ui& grid, std::string_view label, Body body) {
  grid.field(label, [&](Ui& cell) {
    cell.set_spacing({8, 0});
    cell.column(body);
  });
}

std::string whole_percent_text(double percent) { return fixed_text(percent, 0) + "%"; }

std::string two_decimals_text(double value) { return fixed_text(value, 2); }

// Blanks around the number are ignored; an infinity or NaN counts as no number.
std::optional<double> parse_form_number(std::string_view text) {
  const auto number = parse_double(trim(text));
  return number && std::isfinite(*number) ? number : std::nullopt;
}

}  // namespace qm::ui::kit
