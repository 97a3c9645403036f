#pragma once

#include <string_view>
#include <vector>

#include "ui/kit/ui.h"

// The menu of a secondary click in the viewport. It is in English in every language.
namespace qm::ui {

struct GuiApp;

/// A command, a submenu or, with neither a command nor a label, a separator.
struct ContextEntry {
  std::string_view command{};
  std::string_view label{};
  std::vector<ContextEntry> entries{};  ///< Of a submenu.

  bool is_separator() const { return label.empty(); }
};

/// What the menu offers for the selection.
std::vector<ContextEntry> context_menu_entries(const GuiApp& app);

/// The body for `kit::context_menu`.
void viewport_context_menu(GuiApp& app, kit::Ui& ui);

}  // namespace qm::ui
