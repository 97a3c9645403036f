/*
 * Draws text line by line as labels, carrying nothing from one line to the next but whether a code
 * fence is open. Outside a fence each line is judged by its first characters alone.
 */
#include "ui/help/markup.h"

#include <algorithm>
#include <ranges>

#include "base/text.h"
#include "ui/kit/labels.h"

namespace qm::ui {
namespace {

// Lines after this many are not drawn, which bounds the labels of one frame.
constexpr std::size_t kMaxLines = 4000;
constexpr kit::Font kProseFont{kit::kBodyFont.size, kit::Face::Regular};
constexpr double kTitleSize = 17;
constexpr double kHeadingSize = 14.5;
constexpr double kCodeSize = 11.5;

void heading_line(kit::Ui& ui, std::string_view line) {
  // A line of nothing but '#' finds no other character, so the minimum keeps `substr` within the
  // line and the title is empty.
  const std::size_t level = std::min(line.find_first_not_of('#'), line.size());
  ui.space(4);
  kit::label(ui, kit::Text(trim(line.substr(level))).bold().sized(level == 1 ? kTitleSize : kHeadingSize));
}

void prose_line(kit::Ui& ui, std::string_view line) {
  const std::string_view content = trim_start(line);
  if (content.empty()) {
    ui.space(2);
  } else if (content.starts_with('#')) {
    heading_line(ui, content);
  } else if (!content.starts_with('<') && !content.starts_with("![")) {
    kit::label(ui, kit::Text(replace_all(replace_all(line, "**", ""), "`", "")).in(kProseFont));
  }
}

}  // namespace

void markdown_lite_ui(kit::Ui& ui, std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  bool in_code = false;
  for (const std::string_view line : lines | std::views::take(kMaxLines)) {
    // The fence line itself is not drawn, nor a language named on it. A fence that is never closed
    // makes code of all the rest.
    if (trim(line).starts_with("```")) {
      in_code = !in_code;
    } else if (in_code) {
      kit::label(ui, kit::Text(trim_end(line)).mono().sized(kCodeSize));
    } else {
      prose_line(ui, trim_end(line));
    }
  }
}

}  // namespace qm::ui
