#pragma once

#include <string_view>

namespace qm::ui {

namespace kit {
class Ui;
}

/// Draws the little of Markdown that the help pages use: headings, fenced code, and a paragraph for each other line.
/// Marks of emphasis and inline code are dropped, and so are lines of HTML and images.
void markdown_lite_ui(kit::Ui& ui, std::string_view text);

}  // namespace qm::ui
