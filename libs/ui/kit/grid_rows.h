#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/kit/fields.h"

namespace qm::ui::kit {

/// A row of a grid with a slider. Gives the new value in the frame in which the user has settled on one.
std::optional<double> slider_row(Ui& grid, std::string_view label, double value, const SliderOptions& options);

/// A row of a grid with a field for a text of the model. Gives what is in it when it is left with another text.
std::optional<std::string> text_row(Ui& grid, std::string_view label, const std::string& text,
                                    const TextFieldOptions& options = {});

/// The same for a name, around which blanks do not count. It comes trimmed, and may be empty.
std::optional<std::string> name_row(Ui& grid, std::string_view label, const std::string& name,
                                    std::string_view hint = {});

/// A row of a grid that only shows a text, beside its label, dimmed.
void fact_row(Ui& grid, std::string_view label, const std::string& text);

/// A row of a grid with a field that edits `text` in place, for a form that is sent as a whole.
void form_row(Ui& grid, std::string_view label, std::string& text, const TextFieldOptions& options = {});

/// A row of a grid whose widgets go on in further lines when the tray is narrow.
void wrapping_field(Ui& grid, std::string_view label, Body body);

/// A row of a grid whose widgets stand close below each other, their texts wrapping.
void stacked_field(Ui& grid, std::string_view label, Body body);

/// For `SliderOptions::format`.
std::string whole_percent_text(double percent);
std::string two_decimals_text(double value);

/// A finite decimal number, with or without blanks around it, as typed into a form's row.
std::optional<double> parse_form_number(std::string_view text);

}  // namespace qm::ui::kit
