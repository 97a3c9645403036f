#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "ui/kit/rect.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/fitting.h"

namespace qm::ui {

struct GuiApp;

struct KeyTipState {
  enum class Level : std::uint8_t { Off, Tabs, Items };

  Level level = Level::Off;
  std::string tab{};    ///< Whose items have the badges.
  std::string typed{};  ///< The beginning of a keytip of several keys.

  bool on() const { return level != Level::Off; }
};

/// Rectangles under their names, in the order drawn.
using NamedRects = std::vector<std::pair<std::string, kit::Rect>>;

/// What the ribbon keeps while the program runs. What outlasts that is in `RibbonPrefs`.
struct RibbonState {
  bool overlay = false;     ///< The groups of a collapsed ribbon lie over the view.
  std::string context_tab;  ///< The contextual tab that was chosen after the last main tab, if any.
  std::map<std::string, std::string> split_choices;  ///< The child that was chosen last, by the split's id.
  KeyTipState keytips;
  /// The key of an item that a keytip has reached. When it is drawn it opens its list or takes the keyboard.
  std::string requested_item;

  // As last drawn.
  NamedRects tab_rects;
  NamedRects item_rects;
  std::vector<std::pair<std::string, GroupMode>> levels;
};

void set_ribbon_tab(GuiApp& app, const TabDef& tab);

/// Carries out what the user asked of the ribbon once it is drawn. A collapsed ribbon then folds away again.
void act_from_ribbon(GuiApp& app, std::function<void(GuiApp&)> action);
void run_from_ribbon(GuiApp& app, std::string command);
void set_option_from_ribbon(GuiApp& app, std::string name, Json value);

}  // namespace qm::ui
