/*
 * Measures, draws and activates a ribbon item of whatever kind. draw_ribbon_item builds an
 * ItemView for that one call, records the item's rectangle and visits the item's kind. The view's
 * overloads share sense_command for buttons that run a command and draw_list for those that open a
 * list. Keytips meet this code through RibbonState::requested_item: activate_ribbon_item sets it,
 * and when the item with that key is drawn it opens its list or passes the request on to its
 * control.
 */
#include "ui/ribbon/items.h"

#include <algorithm>

#include "base/overloaded.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/popups.h"
#include "ui/ribbon/faces.h"
#include "ui/ribbon/options.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

constexpr double kSplitMainHeight = 42;
constexpr double kMinListLabelWidth = 120;

/// Draws one item of whatever kind.
struct ItemView {
  void operator()(const ButtonItem& button) {
    const kit::Response response = sense_command(button.command, rect);
    kit::paint_flat_background(ui, response, button.command.lit());
    paint_button_face(ui.painter(), rect, button.command, size, Arrow::Without);
    response.describe(kit::WidgetKind::Button, item.label, button.command.lit());
  }

  void operator()(const CheckItem& check) {
    const kit::Response response = sense_command(check.command, rect);
    kit::paint_flat_background(ui, response, false);
    const Rgba8 colour = response.enabled ? ui.palette().text : ui.palette().text_weak;
    paint_check_face(ui, response, item.label, colour, check.command.checked == true);
  }

  void operator()(const SplitItem& split) {
    const bool upright = size == ItemSize::Large;
    // The seam is the top left corner of the arrow part. A large split is cut across: of 64 in
    // height the command gets the upper 42 and the arrow the lower 22. A flat one is cut
    // kArrowWidth from its right edge.
    const Vec2 seam = upright ? rect.min + Vec2{0, kSplitMainHeight} : rect.at(kit::kTopRight) - Vec2{kArrowWidth, 0};
    const Vec2 main_corner = upright ? Vec2{rect.max.x, seam.y} : Vec2{seam.x, rect.max.y};
    const kit::Response main = sense_command(split.main, {rect.min, main_corner});
    const kit::Response arrow = ui.interact("arrow", {seam, rect.max}, kit::Sense::Click);

    // The halves sense input apart but are painted as one button. The copy keeps the arrow's id
    // and click, so the main part doesn't open the list, while the widened rect makes the entire
    // item the list's opener.
    kit::Response whole = arrow;
    whole.rect = rect;
    whole.hovered |= main.hovered;
    whole.held |= main.held;
    whole.focused |= main.focused;
    kit::paint_flat_background(ui, whole, split.main.lit() || kit::is_popup_open(ui.ctx(), arrow.id));
    if (whole.hovered && upright) ui.painter().hline(rect.min.x + 6, rect.max.x - 6, seam.y, ui.palette().border);
    if (whole.hovered && !upright) ui.painter().vline(seam.x, rect.min.y + 6, rect.max.y - 6, ui.palette().border);
    paint_button_face(ui.painter(), rect, split.main, size, Arrow::With);
    main.describe(kit::WidgetKind::Button, item.label, split.main.lit());
    arrow.describe(kit::WidgetKind::Button, item.label + " ▾");
    // Only a choice from the list is remembered under the item's id. A click on the main part runs
    // its command and stores nothing here.
    if (const auto chosen = draw_list(whole, split.children)) state.split_choices[item.id] = *chosen;
  }

  void operator()(const MenuItem& menu) {
    CommandState face{.id = key, .label = item.label, .icon = menu.icon};
    // With no child to run, the menu takes over the first child's reason. The list must have an
    // entry, as none_of also holds for an empty one and front() would have nothing to return.
    if (std::ranges::none_of(menu.children, &CommandState::enabled)) face.reason = menu.children.front().reason;
    const bool lit = size == ItemSize::Large && std::ranges::any_of(menu.children, &CommandState::lit);
    const kit::Response response = sense_button(ui, "main", rect, face.enabled());
    kit::paint_flat_background(ui, response, lit || kit::is_popup_open(ui.ctx(), response.id));
    paint_button_face(ui.painter(), rect, face, size, Arrow::With);
    response.tooltip(command_tooltip(face)).describe(kit::WidgetKind::Button, item.label, lit);
    draw_list(response, menu.children);
  }

  void operator()(const ControlItem& control) {
    ui.place(paint_caption(ui.painter(), rect, item.label), kit::Flow::Column, [&](kit::Ui& field) {
      field.enabled_if(control.enabled, [&](kit::Ui& body) { control.control->body(app, body, requested()); });
    });
  }

  void operator()(const ToolOption& option) { draw_tool_option(app, ui, option, item.label, rect, requested()); }

  bool requested() const { return state.requested_item == key; }

  // Popups close first, so neither a list nor the popup of a collapsed group is still open when
  // the command runs.
  void run(const CommandState& command) {
    kit::close_popups(ui.ctx());
    run_from_ribbon(app, command.id);
  }

  /// All that a command's button does, apart from being painted.
  kit::Response sense_command(const CommandState& command, const kit::Rect& area) {
    const kit::Response response = sense_button(ui, "main", area, command.enabled()).tooltip(command_tooltip(command));
    if (response.clicked) run(command);
    // The button itself would not answer while its command is unavailable.
    kit::context_menu(ui.interact("menu", area, kit::Sense::Hover), [&](kit::Ui& menu) {
      // Both entries are put off until after drawing, as they change the very ribbon that is being
      // drawn here.
      if (kit::menu_item(menu, tr("ribbon.qat_add")))
        run_after_drawing(app, "ribbon_quick_access", {{"add", command.id}});
      if (kit::menu_item(menu, tr("ribbon.collapse"))) run_after_drawing(app, "toggle_ribbon", {{"on", true}});
    });
    return response;
  }

  /// Says whether it was clicked.
  bool draw_list_entry(kit::Ui& list, const CommandState& entry, double width) {
    const kit::Rect row = list.allocate({width, kItemRowHeight});
    const kit::Response response = sense_button(list, entry.id, row, entry.enabled());
    kit::paint_flat_background(list, response, entry.lit());
    paint_button_face(list.painter(), row, entry, ItemSize::Small, Arrow::Without);
    response.tooltip(command_tooltip(entry)).describe(kit::WidgetKind::MenuItem, entry.label, entry.lit());
    state.item_rects.emplace_back(key + "/" + entry.id, row);
    return response.clicked;
  }

  /// The list below a split or a menu. Runs the entry that is chosen, and gives its id.
  std::optional<std::string> draw_list(const kit::Response& opener, const std::vector<CommandState>& entries) {
    if (requested()) kit::open_popup(ui.ctx(), opener.id);
    // A click is only noted while the list is drawn. run closes the popups, so it waits until
    // popup_on_click has returned.
    const CommandState* chosen = nullptr;
    kit::popup_on_click(opener, [&](kit::Ui& list) {
      // All rows share one width, that of the widest label but at least 120. A widest label of
      // 130.4 gives 131 + kRowLabelInset + 16.
      double widest = kMinListLabelWidth;
      for (const CommandState& entry : entries)
        widest = std::max(widest, list.painter().text_size(entry.label, kit::kBodyFont).x);
      for (const CommandState& entry : entries) {
        if (draw_list_entry(list, entry, std::ceil(widest) + kRowLabelInset + 16)) chosen = &entry;
      }
    });
    if (!chosen) return std::nullopt;
    run(*chosen);
    return chosen->id;
  }

  GuiApp& app;
  kit::Ui& ui;
  const RibbonItem& item;
  ItemSize size;
  kit::Rect rect;
  // state and key are derived from app and item, so they must stay declared after them.
  // draw_ribbon_item fills in only the five fields above.
  RibbonState& state = app.state<RibbonState>();
  std::string key = item_key(item);
};

}  // namespace

ItemMeasure measure_ribbon_item(const kit::Painter& painter, const RibbonItem& item) {
  const double label = painter.text_size(item.label, item.size == ItemSize::Large ? kit::kSmallFont : kit::kBodyFont).x;
  return match(
      item.kind,
      [&](const ButtonItem&) {
        return ItemMeasure{label, item.size};
      },
      [&](const SplitItem&) {
        // The true goes with the kinds whose face is painted with an arrow.
        return ItemMeasure{label, item.size, true};
      },
      [&](const MenuItem&) {
        return ItemMeasure{label, item.size, true};
      },
      [&](const CheckItem&) { return ItemMeasure{kRowLabelInset + label + 8}; },
      [&](const ControlItem& control) { return ItemMeasure{control.control->width}; },
      [&](const ToolOption& option) { return ItemMeasure{tool_option_width(painter, option, item.label)}; });
}

void draw_ribbon_item(GuiApp& app, kit::Ui& ui, const RibbonItem& item, ItemSize size, const kit::Rect& rect) {
  ItemView view{app, ui, item, size, rect};
  view.state.item_rects.emplace_back(view.key, rect);
  // Ids such as "main", "arrow" and "menu" are the same from item to item, and the scope under the
  // item's key keeps them apart.
  ui.scope(view.key, [&](kit::Ui&) { std::visit(view, item.kind); });
}

// Buttons and checks run at once. A tool option is first offered a step. If step_tool_option
// declines, or the item is a split, menu or control, the request is left in requested_item for the
// drawing code to answer.
void activate_ribbon_item(GuiApp& app, const RibbonItem& item) {
  const auto* option = std::get_if<ToolOption>(&item.kind);
  if (std::holds_alternative<ButtonItem>(item.kind) || std::holds_alternative<CheckItem>(item.kind)) {
    run_from_ribbon(app, item.id);
  } else if (!option || !step_tool_option(app, *option)) {
    app.state<RibbonState>().requested_item = item_key(item);
  }
}

}  // namespace qm::ui
