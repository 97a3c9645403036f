#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/icons/icon.h"
#include "ui/kit/kit.h"

// What the lists of the panels are made of.
namespace qm::ui {

/// The rows that are in view, in an area of their own that scrolls once it would push the other panels far down.
void scrolling_rows(kit::Ui& ui, kit::Id key, std::size_t count, double row_height,
                    FunctionRef<void(kit::Ui&, std::size_t)> row);

/// A row of a tree whose indent stops growing where less than `min_content` would be left of its width.
kit::TreeRow indented_row(kit::Ui& ui, kit::Id key, std::string_view name, kit::TreeRowOptions options,
                          double min_content);

/// Each cuts a cell of `width` off one end of `rest`.
kit::Rect take_left(kit::Rect& rest, double width);
kit::Rect take_right(kit::Rect& rest, double width);

inline constexpr double kRowButtonSize = 18;

kit::Response row_button(kit::Ui& ui, const kit::Rect& cell, Icon icon, std::string_view name);
void row_icon(kit::Ui& ui, const kit::Rect& cell, Icon icon);

/// One line, cut short where it must be and then shown whole in a tooltip.
void row_text(kit::Ui& ui, const kit::Rect& cell, const kit::Text& text);

/// Outlines `row` while something of that kind is dragged over it, and says when it is let go there.
bool takes_drop(kit::Ui& ui, const kit::Response& row, kit::Id kind);

struct RenameOutcome {
  bool over = false;
  std::optional<std::string> name{};  ///< Trimmed; only when it ended with Enter.
};

/// A field in place of a row's name, which takes the keyboard as it appears.
RenameOutcome rename_field(kit::Ui& ui, const kit::Rect& cell, std::string name);

}  // namespace qm::ui
