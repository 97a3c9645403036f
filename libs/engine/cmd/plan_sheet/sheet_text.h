#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/plan_sheet/sheet_words.h"

// Texts of the plan sheet fitted to the room they have, in millimetres of the page at a size in points.
namespace qm {

/// `text` when it fits `max_mm`; else as much of its first 200 characters as fits with "…" after it, or "…" alone.
std::string fit_text(std::string_view text, bool bold, double max_mm, double size_points);

/// Lines of whole words, each as long as fits `max_mm`; a word wider than that stands alone. The first 500 words are
/// read.
std::vector<std::string> wrap_text(std::string_view text, bool bold, double max_mm, double size_points);

/// "12.5 m²", with a decimal comma in every language but English.
std::string format_area(double square_metres, SheetLanguage language);

/// `value` with one decimal, and a decimal comma in every language but English.
std::string format_one_decimal(double value, SheetLanguage language);

}  // namespace qm
