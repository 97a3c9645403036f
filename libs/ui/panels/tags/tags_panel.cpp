// The Tags panel.

#include "engine/results.h"
#include "engine/tool_input.h"
#include "model/core/tags.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/menus/dispatch.h"
#include "ui/panels/list_parts.h"
#include "ui/panels/setting_controls.h"
#include "ui/panels/tags/dash_button.h"
#include "ui/panels/tags/tag_tree.h"

namespace qm::ui {
namespace {

constexpr double kRowHeight = 22;
constexpr double kMinRowContent = 130;
constexpr double kToolButtonSize = 24;
// The last number that `unused_tag_name` tries.
constexpr int kLastNumberedTag = 9999;
// Ties the rows that can be dragged to the rows that take a drop; both sides must use the same id.
constexpr kit::Id kDraggedRow = "tag row";

// Kept for each document. A node held here may have been deleted since, so it has to be checked
// with `node_exists` before its name or folder is looked up.
struct TagsPanel {
  std::optional<TagNode> selection;
  std::optional<TagNode> renaming;
  // Keeps its value after a drag is over, so it does not tell whether one is going on;
  // `takes_drop` decides that.
  TagNode dragged;
  std::set<TagFolderId> collapsed;
  // Depends on the tags and on `collapsed`. The geometry revision covers the first, and
  // `toggle_collapsed` drops the rows by hand for the second.
  Cached<std::vector<TagTreeRow>> rows;
};

/// How commands and controls name each kind of row, in the order of `TagNode`.
struct NodeKind {
  // The key under which a command gets the id.
  const char* argument;
  const char* rename;
  const char* remove;
  const char* visibility;
  const char* delete_label;
  const char* hide_label;
  const char* show_label;
};

constexpr NodeKind kNodeKinds[]{
    {"tag", "tag_rename", "tag_remove", "tag_visibility", "Delete Tag", "Hide tag", "Show tag"},
    {"folder", "tag_folder_rename", "tag_folder_remove", "tag_folder_visibility", "Delete Folder (keep its tags)",
     "Hide folder", "Show folder"},
};

// The index is 0 for a `TagId` and 1 for a `TagFolderId`, which gives the "tag" or the "folder"
// entry.
const NodeKind& kind_of(TagNode node) { return kNodeKinds[node.index()]; }

// Adds the id to `params` under the key for its kind and queues the command. Renaming a folder,
// for instance, sends its id as "folder" next to the "name" given by the caller.
void run_on(GuiApp& app, TagNode node, const char* command, Json params = Json::object()) {
  params[kind_of(node).argument] = std::visit([](auto id) { return id_text(id); }, node);
  run_after_drawing(app, command, std::move(params));
}

void move_into(GuiApp& app, TagNode node, std::optional<TagFolderId> folder) {
  // One command moves both kinds; the key of the id tells them apart. No folder means the top
  // level.
  run_on(app, node, "tag_move", {{"to", or_null(folder)}});
}

/// Every row of a frame is drawn from the same state, so this too waits until they are.
void set_marked(GuiApp& app, std::optional<TagNode> TagsPanel::*mark, std::optional<TagNode> node) {
  // Looks the panel's state up again when it runs, and captures the mark as a pointer to member,
  // so that the one function serves both `selection` and `renaming`.
  after_drawing(app, [=](GuiApp& later) { later.document_state<TagsPanel>().*mark = node; });
}

void toggle_collapsed(GuiApp& app, TagFolderId folder) {
  after_drawing(app, [folder](GuiApp& later) {
    TagsPanel& panel = later.document_state<TagsPanel>();
    // `erase` gives the number removed. Zero means that the folder was open, so it is now put in
    // the set.
    if (!panel.collapsed.erase(folder)) panel.collapsed.insert(folder);
    // Collapsing leaves the geometry revision as it was, so the cached rows would otherwise stay
    // on screen unchanged.
    panel.rows.forget();
  });
}

std::string unused_tag_name(const Tags& tags) {
  for (int number = 1; number <= kLastNumberedTag; ++number) {
    // The lowest free number wins: with "Tag 1" and "Tag 3" taken, this gives "Tag 2".
    if (std::string name = fmt::format("Tag {}", number); !find_tag(tags, name)) return name;
  }
  return "Tag";
}

/// A selected tag goes into the new folder; a selected folder holds it.
Json new_folder_params(std::optional<TagNode> selected) {
  // With no selection, or with the untagged row selected, these go out unchanged: an empty folder
  // at the top level.
  Json params{{"tags", Json::array()}, {"parent", nullptr}};
  if (!selected || selected == kUntaggedNode) return params;
  if (const TagId* tag = std::get_if<TagId>(&*selected)) {
    // "parent" stays null in this case, even when the tag lies in a folder.
    params["tags"].push_back(*tag);
  } else {
    params["parent"] = std::get<TagFolderId>(*selected);
  }
  return params;
}

void draw_buttons(GuiApp& app, kit::Ui& row) {
  const Tags& tags = app.session.model.tags;
  std::optional<TagNode> selected = app.document_state<TagsPanel>().selection;
  // Drops a selection that has been deleted, in this copy only. Without it `folder_at` could look
  // up a missing tag and throw.
  if (selected && !node_exists(tags, *selected)) selected.reset();

  row.set_spacing({2, 0});
  if (icon_button(row, Icon::Plus, "Add Tag", {.width = kToolButtonSize})) {
    // A new tag goes into the selected folder, beside the selected tag, or to the top level when
    // nothing is selected.
    const std::optional<TagFolderId> folder = selected ? folder_at(tags, *selected) : std::nullopt;
    run_after_drawing(app, "tag_add", {{"name", unused_tag_name(tags)}, {"folder", or_null(folder)}});
  }
  if (icon_button(row, Icon::TagFolder, "Add Folder", {.width = kToolButtonSize})) {
    run_after_drawing(app, "tag_folder_add", new_folder_params(selected));
  }
  const bool deletable = selected && selected != kUntaggedNode;
  if (icon_button(row, Icon::Minus, "Delete", {.enabled = deletable, .width = kToolButtonSize})) {
    // `*selected` relies on the disabled button giving no click, as `deletable` is true only with
    // a selection.
    run_on(app, *selected, kind_of(*selected).remove);
    set_marked(app, &TagsPanel::selection, std::nullopt);
  }
  row.space(6);
  if (icon_button(row, Icon::TagTool, "Tag tool: click entities to put them on a tag",
                  {.selected = active_tool_id(app.session) == "tag_tool", .width = kToolButtonSize})) {
    after_drawing(app, [](GuiApp& later) { run_menu_command(later, "tag_tool"); });
  }
}

void draw_style_boxes(GuiApp& app, kit::Ui& row) {
  const Style& style = app.session.model.rendering.style;
  // Each box has a command of its own, with the new state under "on", unlike the settings of the
  // Styles panel, which share one.
  SettingControls(app, "toggle_color_by_tag")
      .checkbox(row, "Color by tag", "on", style.color_by_tag)
      .tooltip("Faces and edges in their tag's colour (a style setting)");
  SettingControls(app, "toggle_tag_dashes")
      .checkbox(row, "Dashes", "on", style.tag_dashes)
      .tooltip("Edges in their tag's line pattern (a style setting)");
}

void move_to_folder_menu(GuiApp& app, kit::Ui& menu, TagNode node) {
  const Tags& tags = app.session.model.tags;
  const std::optional<TagFolderId> present = node_parent(tags, node);
  // Offered only to something that lies in a folder now.
  if (present && kit::menu_item(menu, "Top level")) move_into(app, node, std::nullopt);
  // The empty set means that nothing is collapsed, so folders that are closed in the panel can be
  // chosen too.
  for (const auto& [choice, depth] : tag_tree_rows(tags, {})) {
    const TagFolderId* folder = std::get_if<TagFolderId>(&choice);
    // Leaves out the tags, the folder that the node already lies in and, for a folder, the places
    // that would put it inside itself.
    if (!folder || *folder == present || !can_move_into(tags, node, *folder)) continue;
    // Three blanks for each level stand in for the tree: a folder at depth 2 is indented by six.
    if (kit::menu_item(menu, std::string(3 * depth, ' ') + node_name(tags, choice))) move_into(app, node, *folder);
  }
}

void row_menu(GuiApp& app, kit::Ui& menu, TagNode node) {
  if (const TagFolderId* folder = std::get_if<TagFolderId>(&node)) {
    if (kit::menu_item(menu, "Add Folder Inside")) run_after_drawing(app, "tag_folder_add", {{"parent", *folder}});
  } else if (node != TagNode(app.session.model.tags.active) && kit::menu_item(menu, "Make Active")) {
    run_on(app, node, "tag_active");
  }
  // The untagged row gets at most "Make Active"; what follows would rename, move or delete it.
  if (node == kUntaggedNode) return;
  kit::submenu(menu, "Move to Folder", [&](kit::Ui& folders) { move_to_folder_menu(app, folders, node); });
  if (kit::menu_item(menu, "Rename")) set_marked(app, &TagsPanel::renaming, node);
  if (kit::menu_item(menu, kind_of(node).delete_label)) run_on(app, node, kind_of(node).remove);
}

void draw_eye(GuiApp& app, kit::Ui& ui, kit::Rect& rest, TagNode node, bool visible) {
  const NodeKind& kind = kind_of(node);
  // The room is taken before the test below, so that the untagged row, which has no eye, still
  // lines up with the others.
  const kit::Rect cell = take_left(rest, kRowButtonSize);
  if (node == kUntaggedNode) return;
  if (row_button(ui, cell, visible ? Icon::Show : Icon::Hide, visible ? kind.hide_label : kind.show_label)) {
    run_on(app, node, kind.visibility, {{"visible", !visible}});
  }
}

// Draws a ring, with a dot in it for the active tag. A click is reported for the active tag as
// well, so the caller has to sort that out.
bool active_mark(kit::Ui& ui, const kit::Rect& cell, bool active) {
  const kit::Palette& palette = ui.palette();
  const kit::Response mark = ui.interact("tag_active", cell, kit::Sense::Click);
  ui.painter().circle(cell.centre(), 5, kit::kTransparent,
                      {1, active || mark.hovered ? palette.accent : palette.text_weak});
  if (active) ui.painter().circle(cell.centre(), 2.75, palette.accent);
  return mark.tooltip(active ? "The active tag: new geometry goes on it" : "Make this the active tag")
      .describe(kit::WidgetKind::RadioButton, "Active tag", active)
      .clicked;
}

Rgba8 name_colour(const kit::Ui& ui, bool shown) { return shown ? ui.palette().text : ui.palette().text_weak; }

// These two draw a row's controls, leave in `rest` the room for its name, and give the colour for that.

Rgba8 draw_controls(GuiApp& app, kit::Ui& ui, kit::Rect& rest, TagId id) {
  const Tags& tags = app.session.model.tags;
  const Tag& tag = tags.tags.at(id);
  // The ink follows `tag_visible`, which is given all of `tags`, while the eye below shows the
  // tag's own flag; the two need not agree.
  const Rgba8 ink = name_colour(ui, tag_visible(tags, id));

  draw_eye(app, ui, rest, id, tag.visible);
  // `active_mark` stands first because it draws the mark as well. The second test keeps a click on
  // the active tag from sending a command.
  if (active_mark(ui, take_left(rest, 18), id == tags.active) && id != tags.active) run_on(app, id, "tag_active");
  take_left(rest, 2);
  ui.place(take_left(rest, 20), kit::Flow::Row, [&](kit::Ui& cell) {
    // A local copy, made opaque, for the button to edit. The model changes only through the
    // command, once the edit is committed.
    Rgba8 colour = tag.color.with_alpha(255);
    if (kit::colour_button(cell, "Tag colour", colour, {14, 14}).tooltip("Tag colour").committed) {
      run_on(app, id, "tag_set", {{"color", hex_colour_text(colour)}});
    }
  });
  // Taken from the right, so that the name gets what lies between this and the controls on the
  // left.
  if (const auto dash = dash_button(ui, take_right(rest, 38).shrunk({2, 3, 2, 3}), tag.dash, ink)) {
    run_on(app, id, "tag_set", {{"dash", word_of(*dash)}});
  }
  return ink;
}

// A folder has an icon where a tag has its mark and colour, and no line pattern.
Rgba8 draw_controls(GuiApp& app, kit::Ui& ui, kit::Rect& rest, TagFolderId id) {
  const Tags& tags = app.session.model.tags;
  draw_eye(app, ui, rest, id, tags.folders.at(id).visible);
  row_icon(ui, take_left(rest, 20), Icon::TagFolder);
  take_left(rest, 4);
  return name_colour(ui, tag_folder_visible(tags, id));
}

void draw_rename(GuiApp& app, kit::Ui& ui, const kit::Rect& cell, TagNode node) {
  const std::string& old_name = node_name(app.session.model.tags, node);
  const auto [over, name] = rename_field(ui, cell, old_name);
  // An empty or unchanged name sends nothing, but renaming still ends below.
  if (name && !name->empty() && *name != old_name) run_on(app, node, kind_of(node).rename, {{"name", *name}});
  if (over) set_marked(app, &TagsPanel::renaming, std::nullopt);
}

void drag_and_drop(GuiApp& app, kit::Ui& ui, const kit::Response& row, TagNode node) {
  const Tags& tags = app.session.model.tags;
  // A reference to stored state, because a drag starts in one frame on one row and ends in a later
  // frame on another.
  TagNode& dragged = app.document_state<TagsPanel>().dragged;
  // The untagged row cannot be dragged, but it still takes drops below.
  if (node != kUntaggedNode) {
    if (row.drag_started) dragged = node;
    kit::drag_source(row, kDraggedRow, {}, node_name(tags, node));
  }
  const std::optional<TagFolderId> target = folder_at(tags, node);
  // The order matters: the dragged node may have been deleted since, so it must be known to exist
  // before it is asked where it can go.
  const bool can_land = dragged != node && node_exists(tags, dragged) && can_move_into(tags, dragged, target);
  if (can_land && takes_drop(ui, row, kDraggedRow)) move_into(app, dragged, target);
}

void draw_row(GuiApp& app, kit::Ui& ui, const TagTreeRow& row) {
  const TagsPanel& panel = app.document_state<TagsPanel>();
  const Tags& tags = app.session.model.tags;
  const TagNode node = row.node;
  const TagFolderId* folder = std::get_if<TagFolderId>(&node);

  kit::TreeRowOptions options{.depth = row.depth, .selected = panel.selection == node, .height = kRowHeight};
  // Set for folders only, which is what makes them rows that open and close. The `*folder` below
  // relies on a tag's row never being reported as toggled.
  if (folder) options.open = !panel.collapsed.contains(*folder);
  kit::TreeRow drawn = indented_row(ui, "tag", node_name(tags, node), options, kMinRowContent);
  if (drawn.toggled) toggle_collapsed(app, *folder);

  // The type of the id picks the overload. The controls cut their room off `drawn.content`, so
  // they must come before the name, which gets the rest.
  const Rgba8 ink = std::visit([&](auto id) { return draw_controls(app, ui, drawn.content, id); }, node);
  // A row being renamed shows the field in place of its name and takes no click, drag or menu of
  // its own.
  if (panel.renaming == node) return draw_rename(app, ui, drawn.content, node);
  row_text(ui, drawn.content, kit::Text(node_name(tags, node)).in(ink));

  if (drawn.response.clicked) {
    // The untagged row cannot be renamed, so a double click there only selects it.
    const bool renames = drawn.response.double_clicked && node != kUntaggedNode;
    set_marked(app, renames ? &TagsPanel::renaming : &TagsPanel::selection, node);
  }
  drag_and_drop(app, ui, drawn.response, node);
  // For the untagged row the menu would be empty while it is the active tag, so it gets none then.
  const bool has_menu = node != kUntaggedNode || tags.active != kUntagged;
  if (has_menu) kit::context_menu(drawn.response, [&](kit::Ui& menu) { row_menu(app, menu, node); });
}

}  // namespace

void tags_panel(GuiApp& app, kit::Ui& ui) {
  TagsPanel& panel = app.document_state<TagsPanel>();
  ui.row([&](kit::Ui& row) { draw_buttons(app, row); });
  ui.wrapping_row([&](kit::Ui& row) { draw_style_boxes(app, row); });

  // The rows are built again only when the revision changes or `toggle_collapsed` has dropped
  // them. That dropping waits until after drawing, so `rows` stays good for the loop below.
  const auto& rows = panel.rows.get(app.session.geometry_revision,
                                    [&] { return tag_tree_rows(app.session.model.tags, panel.collapsed); });
  scrolling_rows(ui, "tag_rows", rows.size(), kRowHeight,
                 [&](kit::Ui& place, std::size_t index) { draw_row(app, place, rows[index]); });
  kit::note(ui, "Double-click to rename, drag onto a folder, right-click for more");
}

}  // namespace qm::ui
