#pragma once

#include <span>
#include <string_view>

#include "ui/icons/canvas.h"
#include "ui/icons/icon.h"

namespace qm::ui {

/// An icon, how it is drawn, and the ids of the commands that show it, separated by spaces.
///
/// The family has flat shapes with an ink outline: paper for neutral surfaces, accent for the active or moving part,
/// muted for guides and hidden edges, the three shades for solids, and handles for picked points.
struct IconDrawing {
  Icon icon;
  void (*draw)(IconCanvas&);
  std::string_view commands;
};

std::span<const IconDrawing> drawing_tool_icons();
std::span<const IconDrawing> editing_icons();
std::span<const IconDrawing> view_icons();
std::span<const IconDrawing> document_icons();
std::span<const IconDrawing> garden_icons();

}  // namespace qm::ui
