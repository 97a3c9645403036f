#pragma once

#include <string_view>

#include "ui/menus/command_state.h"
#include "ui/ribbon/layout.h"

// The looks that the ribbon's items share.
namespace qm::ui {

/// Where the label of a small button or a check box begins.
inline constexpr double kRowLabelInset = 28;

enum class Arrow : bool { Without, With };

/// A button's icon and label, and its arrow if it opens a list.
void paint_button_face(const kit::Painter& painter, const kit::Rect& rect, const CommandState& command, ItemSize size,
                       Arrow arrow);

void paint_check_face(kit::Ui& ui, const kit::Response& response, std::string_view label, Rgba8 label_colour,
                      bool checked);

/// The width that a field's caption takes.
double caption_width(const kit::Painter& painter, std::string_view caption);

/// Paints a caption at the left of `rect`, and gives the place for its field.
kit::Rect paint_caption(const kit::Painter& painter, const kit::Rect& rect, std::string_view caption);

}  // namespace qm::ui
