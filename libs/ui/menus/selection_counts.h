#pragma once

#include <cstddef>

// What the selection holds, as far as the entries that act on it ask: the context menu offers them by it, and the menus
// and the ribbon grey them out by it.
namespace qm::ui {

struct GuiApp;

struct SelectionCounts {
  std::size_t edges = 0;
  std::size_t faces = 0;
  std::size_t instances = 0;
  std::size_t locked = 0;
  std::size_t components = 0;
  bool has_curve = false;  ///< An edge of a curve is selected.
};

/// Counted again only when the session's revision has moved.
const SelectionCounts& selection_counts(const GuiApp& app);

}  // namespace qm::ui
