/*
 * Draws a window full of kit widgets, rebuilt from the members on each call to draw: bars and tray
 * along the edges, then the centre, then the windows above them. Widgets take their state from the
 * members and their results are written back, so a change shows at once in widgets drawn later and
 * in earlier ones on the next frame. Some members tie widgets together: shadows_ is behind a menu
 * item, a checkbox and a toggle button, while the menus set the flags that draw_windows reads.
 */
#include "ui/tests/gallery.h"

#include <fmt/format.h>

namespace qm::ui {

using namespace kit;

void Gallery::draw(Ui& ui) {
  panel(ui, "menu bar", Side::Top, {.margin = Margin::symmetric(6, 3)},
        [&](Ui& bar) { menu_bar(bar, [&](Ui& menus) { draw_menus(menus); }); });
  panel(ui, "status", Side::Bottom, {.margin = Margin::symmetric(12, 3)}, [&](Ui& bar) {
    bar.row([&](Ui& row) {
      row.right([&](Ui& right) {
        label(right, Text("Search").weak());
        text_field(right, "Search", search_, {.hint = "Type a name", .width = 160, .height = 24});
      });
      label(row, Text("Click to select objects. Shift adds to the selection.").secondary());
    });
  });
  panel(ui, "tray", Side::Right, {.size = 270, .min_size = 200, .max_size = 520, .fill = ui.palette().tray},
        [&](Ui& tray) { scroll_area(tray, "panels", {}, [&](Ui& panels) { draw_tray(panels); }); });
  ui.frame({.margin = Margin::all(16)}, [&](Ui& centre) { draw_centre(centre); });
  // Takes the context rather than this Ui, since the windows float over the layout instead of
  // having a place in it.
  draw_windows(ui.ctx());
}

void Gallery::draw_menus(Ui& ui) {
  menu(ui, "File", [&](Ui& items) {
    menu_item(items, "New", {.shortcut = "Ctrl+N"});
    menu_item(items, "Open…", {.shortcut = "Ctrl+O"});
    submenu(items, "Recent Files", [](Ui& files) {
      menu_item(files, "courtyard.qmo");
      menu_item(files, "orchard.qmo");
    });
    separator(items);
    menu_item(items, "Revert", {.enabled = false});
    // Exclusive or flips the flag on a click and leaves it alone otherwise: true ^ true is false,
    // true ^ false stays true. The tick was passed before the flip, so it changes on the next
    // frame.
    shadows_ ^= menu_item(items, "Shadows", {.checked = shadows_}).clicked;
    // Only ever sets the flag. A plain assignment would clear it on the next frame without a click
    // and close the question; draw_windows is what resets it.
    asking_ |= menu_item(items, "Exit", {.shortcut = "Ctrl+Q"}).clicked;
  });
  menu(ui, "Edit", [](Ui& items) { menu_item(items, "Undo", {.shortcut = "Ctrl+Z"}); });
  menu(ui, "Window", [&](Ui& items) { window_open_ |= menu_item(items, "Preferences").clicked; });
}

void Gallery::draw_tray(Ui& ui) {
  const Frame body{.margin = {12, 4, 12, 10}};
  section_header(ui, "Entity Info", form_open_);
  // Tested after the header is drawn, so the body follows whatever state the header leaves in this
  // same frame.
  if (form_open_) ui.frame(body, [&](Ui& inner) { draw_form(inner); });
  // This section has a header only; its open state decides nothing else here.
  section_header(ui, "Styles", styles_open_);
  section_header(ui, "Tags", list_open_);
  if (list_open_) ui.frame(body, [&](Ui& inner) { draw_list(inner); });
}

void Gallery::draw_form(Ui& ui) {
  // Static, so the strings are built once and not on every frame. tag_ is an index into this array
  // and must stay below its length.
  static const std::string kTags[] = {"Untagged", "Planting", "Hardscape"};
  ui.grid("form", [&](Ui& grid) {
    grid.field("Name", [&](Ui& cell) { text_field(cell, "Name", name_); });
    // The combo gives an index only in a frame where something is picked; value_or keeps the
    // present tag in the others.
    grid.field("Tag", [&](Ui& cell) { tag_ = combo(cell, "Tag", kTags, tag_).value_or(tag_); });
    grid.field("Area", [&](Ui& cell) { label(cell, "12.35 m²"); });
    grid.field("Colour", [&](Ui& cell) { colour_button(cell, "Colour", colour_); });
    grid.field("Opacity", [&](Ui& cell) {
      // The value runs on a scale up to 100, not 1, so 65 is written as 65% without multiplying.
      slider(cell, "Opacity", opacity_, {.max = 100, .format = [](double v) { return fmt::format("{:.0f}%", v); }});
    });
    grid.field("Tile size", [&](Ui& cell) {
      drag_value(cell, "Tile size", tile_, {.min = 0, .speed = 0.01, .decimals = 2, .suffix = " m"});
    });
  });
  ui.wrapping_row([&](Ui& row) {
    checkbox(row, "Cast shadows", shadows_);
    checkbox(row, "Locked", locked_);
  });
}

void Gallery::draw_cards(Ui& ui) {
  for (const auto& [name, latin, chosen] :
       {std::tuple{"Field maple", "Acer campestre", true}, {"Common beech", "Fagus sylvatica", false}}) {
    const Stroke border = chosen ? Stroke{1.5, ui.palette().accent} : Stroke{0.5, ui.palette().border};
    card(ui, border, [&](Ui& inside) {
      label(inside, Text(name).bold());
      label(inside, Text(latin).italic().weak());
    });
  }
  ui.row([&](Ui& row) {
    spinner(row);
    label(row, Text("Asking for a design…").weak());
  });
  label(ui, Text("Step 3 of 5").bold());
  progress_bar(ui, 0.6);
  // The fraction and the text are given separately and must agree: 12.5 / 50.0 is 0.25, just as
  // step 3 of 5 is 0.6 above.
  progress_bar(ui, 0.25, {.width = 200, .text = "12.5 / 50.0 MB"});
}

void Gallery::draw_list(Ui& ui) {
  // Seven rows of 22 fill the height of 154 exactly.
  scroll_area(ui, "rows", {.max_height = 154}, [&](Ui& list) {
    // A row is worked out from its index alone, so it doesn't rely on other rows having been drawn
    // before it.
    visible_rows(list, 50'000, 22, [&](Ui& place, std::size_t i) {
      const std::string name = fmt::format("Border {}", i);
      // Every fourth row is an open folder at depth 0, and the three after it are its children at
      // depth 1. The depth test asks whether open holds a value, not whether that value is true,
      // so a closed folder would also get depth 0.
      const auto open = i % 4 == 0 ? std::optional(true) : std::nullopt;
      const TreeRow row = tree_row(place, name, name, {.depth = open ? 0 : 1, .selected = i == row_, .open = open});
      // The row's name is painted here, 4 units in from the left of the content area that tree_row
      // gives back.
      place.painter().text(row.content.at(kLeftCentre) + Vec2{4, 0}, kLeftCentre, name, kBodyFont,
                           place.palette().text);
      // The row was drawn with the old selection, so the new one shows from the next frame.
      if (row.response.clicked) row_ = i;
      drag_source(row.response, "row", name, name);
      context_menu(row.response, [](Ui& items) { menu_item(items, "Rename"); });
    });
  });
  note(ui, "Double-click to rename, drag onto a folder, right-click for more");
}

void Gallery::draw_centre(Ui& ui) {
  ui.set_spacing({8, 8});
  heading(ui, "A garden in three dimensions");
  label(ui, "Choose File ▸ New, type 3.5m and press Enter. ✔ ▾ ▲ ▼ × ≈ € “quotes” « guillemets »");
  ui.wrapping_row([&](Ui& row) {
    button(row, "Save", {.style = ButtonStyle::Primary});
    button(row, "Import…").tooltip("Bring another model into this one");
    button(row, "Delete", {.enabled = false});
    button(row, "Flat", {.style = ButtonStyle::Flat});
    shadows_ ^= button(row, "Toggle", {.selected = shadows_}).clicked;
    button(row, "Small", {.style = ButtonStyle::Small});
    separator(row);
    constexpr std::string_view kModes[] = {"In Model", "Library"};
    // Like the tag combo, this keeps the old index unless a segment was picked in this frame.
    mode_ = segmented(row, kModes, mode_).value_or(mode_);
    link(row, "Getting started");
  });
  ui.row([&](Ui& row) {
    label(row, Text("A warning").warning());
    label(row, Text("An error").error());
    label(row, Text("pushpull --distance 12").mono());
  });
  ui.column(280, [&](Ui& cards) { draw_cards(cards); });
}

void Gallery::draw_windows(Context& context) {
  window(context, "preferences", "Preferences", window_open_, {.width = 460, .height = 230, .anchor = {0.1, 0.9}},
         [&](Ui& ui) {
           ui.row([&](Ui& panes) {
             panes.column(120, [](Ui& pages) {
               // The pages are for show: General is selected in each frame and a click's result
               // isn't used.
               for (const std::string_view page : {"General", "Drawing", "Graphics"})
                 selectable(pages, page, page == "General");
             });
             separator(panes);
             scroll_area(panes, "page", {}, [&](Ui& page) {
               radio(page, "Metres", units_, 0);
               radio(page, "Feet and inches", units_, 1);
               collapsing(page, "Notes", Initially::Open,
                          [&](Ui& inner) { text_field(inner, "Notes", notes_, {.lines = 3}); });
               note(page, "Anti-aliasing and the texture size take effect the next time Quillmere starts.");
             });
           });
         });
  if (!asking_) return;
  modal(context, "question", "Save changes?", 380, [&](Ui& ui) {
    label(ui, "“Sample House” has unsaved changes. Save them before continuing?");
    // Which button was pressed is not looked at: whatever counts as an answer closes the question.
    // Escape is consumed only if the buttons gave no answer in this frame.
    if (dialog_buttons(ui, {{"Save"}, {"Don't Save"}, {"Cancel"}}) || ui.input().consume_key(Key::Escape))
      asking_ = false;
  });
}

}  // namespace qm::ui
