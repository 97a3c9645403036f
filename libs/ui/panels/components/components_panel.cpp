// The Components panel: those in the model, and those in the local library.

#include "base/path_text.h"
#include "base/text.h"
#include "engine/results.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/panels/components/component_dialog.h"
#include "ui/panels/components/library.h"
#include "ui/panels/components/placing.h"
#include "ui/panels/components/thumbnails.h"
#include "ui/panels/instance_count.h"
#include "ui/panels/list_parts.h"

namespace qm::ui {
namespace {

constexpr double kComponentRowHeight = 52;
constexpr double kFileRowHeight = 26;

// The values are the indexes of the names in components_panel, so the two must keep the same
// order.
enum class ComponentsView : std::uint8_t { InModel, LocalLibrary };

// What the panel remembers between frames. It is kept with the app and not with a document, unlike
// the list of matching components.
struct ComponentsPanel {
  ComponentsView view = ComponentsView::InModel;
  std::string search;
  std::string library_folder = library_default_folder().value_or("");
  std::optional<std::vector<std::string>> library_files;  ///< None until the folder is next listed.
};

// The ids found for one document, kept under the geometry revision and the search text.
struct ListedComponents {
  Cached<std::vector<DefinitionId>, std::pair<std::uint64_t, std::string>> ids;
};

std::vector<DefinitionId> matching_components(const Model& model, std::string_view search) {
  // Case and outer spaces do not count: " Door" finds "front door". An empty search finds every
  // component, since any name contains the empty text.
  const std::string wanted = to_lower(trim(search));
  std::vector<DefinitionId> ids;
  for (const auto& [id, definition] : model.definitions) {
    if (!definition.is_group && to_lower(definition.name).contains(wanted)) ids.push_back(id);
  }
  return ids;
}

void place(GuiApp& app, DefinitionId id) {
  // Waits until the frame is drawn, as the rows still being drawn read the same model and state.
  after_drawing(app, [id](GuiApp& later) { start_placing_component(later, id); });
}

void select_instances(GuiApp& app, DefinitionId id) {
  run_after_drawing(app, "select_instances", {{"definition", id}});
}

void purge_unused(GuiApp& app) {
  if (const Outcome done = run_command(app, "purge_components")) {
    set_status_quiet(app, fmt::format("Purged {} unused component(s)", done->at("removed").get<std::size_t>()));
  }
}

void save_to_library(GuiApp& app, DefinitionId id) {
  ComponentsPanel& panel = app.state<ComponentsPanel>();
  const Result<std::string> path = save_component_to_library(app.session.model, id, panel.library_folder);
  if (!path) return set_status(app, path.error());
  // Drops the list, so that the folder is read again and the new file appears when the library is
  // next drawn.
  panel.library_files.reset();
  set_status_quiet(app, "Saved " + lossy_utf8(*path));
}

void load_and_place(GuiApp& app, const std::string& path) {
  const Result<DefinitionId> loaded = load_library_component(app.session, path);
  // Comes before the result is looked at, so the view is refreshed after a failed load as well.
  refresh_model_view(app);
  if (!loaded) return set_status(app, loaded.error());
  start_placing_component(app, *loaded);
}

void row_menu(GuiApp& app, kit::Ui& menu, DefinitionId id) {
  if (kit::menu_item(menu, "Select Instances")) select_instances(app, id);
  if (kit::menu_item(menu, "Component Options…")) open_component_options(app, id);
  // The id is captured by value, because the menu's own parameters are gone when this runs.
  if (kit::menu_item(menu, "Save to Library")) after_drawing(app, [id](GuiApp& later) { save_to_library(later, id); });
}

// A drag that begins on a row is meant to end in the viewport, but the row keeps receiving it. Its
// movements are therefore handed on as pointer moves, and its release as a press, so that one drag
// does the work of a click on the row and a second in the viewport.
void pass_drag_on(GuiApp& app, const kit::Input& input, const kit::Response& row) {
  // A drag held still sends nothing on; its first frame counts as movement even without a delta.
  const bool moved = row.drag_started || (row.dragged && input.pointer_delta != Vec2{});
  if (!input.pointer || !(moved || row.drag_stopped)) return;
  const PointerKind kind = row.drag_stopped ? PointerKind::Down : PointerKind::Move;
  // The position is copied now, since the input may have changed by the time this runs.
  after_drawing(app, [kind, at = *input.pointer](GuiApp& later) { panel_pointer_to_viewport(later, kind, at); });
}

void paint_thumbnail(const kit::Painter& painter, const kit::Rect& square, const kit::Texture& texture) {
  if (texture) painter.rounded_image(texture, square, 3);
  // Without a texture the square is filled in the control's colour, so the row keeps its layout.
  // With one the fill is transparent and only the border is drawn over the image.
  painter.rect(square, 3, texture ? kit::kTransparent : painter.palette().control, {1, painter.palette().border});
}

std::string usage_text(std::size_t instances, std::string_view description) {
  if (description.empty()) return fmt::format("{} in model", instances);
  // A row has space for one line, so the lines of the description are joined by spaces: two
  // instances described as "Oak" and "door" on two lines give "2 in model — Oak door".
  return fmt::format("{} in model — {}", instances, join(split_lines(description), " "));
}

void draw_component(GuiApp& app, kit::Ui& ui, DefinitionId id) {
  const ComponentDefinition& definition = app.session.model.definitions.at(id);
  const kit::Response row =
      ui.allocate("component", {ui.available_width(), kComponentRowHeight}, kit::Sense::ClickAndDrag);
  row.describe(kit::WidgetKind::Button, definition.name);
  kit::paint_flat_background(ui, row, chosen_component(app) == id, 4);

  // What is left of the row as pieces are cut from its left: first a square as wide as the row is
  // high, then a gap of 8. The rest holds the two lines of text, with the name in the upper part
  // and the usage below it.
  kit::Rect rest = row.rect.shrunk(2);
  paint_thumbnail(ui.painter(), take_left(rest, rest.height()), component_thumbnail(app, ui.ctx(), id));
  take_left(rest, 8);
  row_text(ui, rest.shrunk({.top = 4, .bottom = 24}), definition.name);
  const std::string usage = usage_text(instance_count(app, id), definition.description);
  row_text(ui, rest.shrunk({.top = 24, .bottom = 6}), kit::Text(usage).sized(11).weak());

  // A drag starts the placing just as a click does. It is queued before the pointer's movement is
  // passed on, so that the viewport has something to place when the movement arrives.
  if (row.clicked || row.drag_started) place(app, id);
  pass_drag_on(app, ui.input(), row);
  kit::context_menu(row, [&](kit::Ui& menu) { row_menu(app, menu, id); });
}

void draw_choice_buttons(GuiApp& app, kit::Ui& row, DefinitionId id) {
  row.set_spacing({4, 4});
  if (kit::button(row, "Place")) place(app, id);
  if (kit::button(row, "Select Instances")) select_instances(app, id);
  if (kit::button(row, "Options…")) open_component_options(app, id);
}

void draw_in_model(GuiApp& app, kit::Ui& ui, std::string& search) {
  ui.row([&](kit::Ui& row) {
    // The button is laid out from the right first, and the search field then fills the width that
    // remains.
    row.right([&](kit::Ui& end) {
      if (kit::button(end, "Purge Unused").tooltip("Remove components that are not placed in the model")) {
        after_drawing(app, purge_unused);
      }
    });
    kit::text_field(row, "Search", search, {.hint = "Search", .width = kit::kFill});
  });

  // Searched again only when the geometry revision or the search text differs from the last time,
  // not on each frame.
  const auto& ids = app.document_state<ListedComponents>().ids.get(
      {app.session.geometry_revision, search}, [&] { return matching_components(app.session.model, search); });
  if (ids.empty()) {
    kit::note(ui, "No components in the model yet — select geometry and use Make Component (G)");
    return;
  }
  scrolling_rows(ui, "component_rows", ids.size(), kComponentRowHeight,
                 [&](kit::Ui& place, std::size_t index) { draw_component(app, place, ids[index]); });
  // The buttons act on the chosen component, which need not be among the rows that the search
  // leaves.
  if (const auto chosen = chosen_component(app)) {
    ui.wrapping_row([&](kit::Ui& row) { draw_choice_buttons(app, row, *chosen); });
  }
}

void draw_library(GuiApp& app, kit::Ui& ui, ComponentsPanel& panel) {
  ui.row([&](kit::Ui& row) {
    row.right([&](kit::Ui& end) {
      // Only drops the list; it is read again further down in the same call.
      if (kit::button(end, "Refresh")) panel.library_files.reset();
    });
    const kit::TextFieldOptions options{.hint = "Folder of .qmo files", .width = kit::kFill};
    // The default folder comes back only once the field is left, so that the user can empty it and
    // type another path.
    if (kit::text_field(row, "Folder", panel.library_folder, options).lost_focus && panel.library_folder.empty()) {
      panel.library_folder = library_default_folder().value_or("");
    }
  });

  // Reading the folder on each frame would be wasteful, so the list is kept until Refresh or a
  // save drops it. An empty result is kept too, and is not the same as none.
  if (!panel.library_files) panel.library_files = list_library_files(panel.library_folder);
  const std::vector<std::string>& files = *panel.library_files;
  if (files.empty()) {
    kit::note(ui, "No .qmo files in this folder. Right-click a component under In Model ▸ Save to Library.");
    return;
  }
  scrolling_rows(ui, "library_rows", files.size(), kFileRowHeight, [&](kit::Ui& place, std::size_t index) {
    const std::string& path = files[index];
    if (kit::selectable(place, lossy_utf8(file_stem_or_model(path)), false).tooltip(lossy_utf8(path))) {
      // The path is captured by value, because the list it comes from may be dropped before this
      // runs.
      after_drawing(app, [path](GuiApp& later) { load_and_place(later, path); });
    }
  });
}

}  // namespace

void components_panel(GuiApp& app, kit::Ui& ui) {
  static constexpr std::string_view kViews[]{"In Model", "Local Library"};
  ComponentsPanel& panel = app.state<ComponentsPanel>();
  // Gives a value only when the user picks a view; otherwise the panel stays on the one it has.
  if (const auto view = kit::segmented(ui, kViews, static_cast<std::size_t>(panel.view))) {
    panel.view = static_cast<ComponentsView>(*view);
  }
  if (panel.view == ComponentsView::InModel) {
    draw_in_model(app, ui, panel.search);
  } else {
    draw_library(app, ui, panel);
  }
}

}  // namespace qm::ui
