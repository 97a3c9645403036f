// The Outliner: the groups and components of the whole model, whichever of them is open.

#include <algorithm>

#include "base/text.h"
#include "engine/results.h"
#include "ui/app/after_drawing.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/panels/list_parts.h"
#include "ui/panels/outliner/outline.h"

namespace qm::ui {
namespace {

constexpr double kRowHeight = 24;
constexpr double kMinRowContent = 110;
constexpr kit::Id kDraggedRow = "outliner row";

struct OutlinerFilter {
  std::string text;
};

// Interface state of one document. Paths identify the rows here, since an instance id alone is
// ambiguous when a definition is placed more than once.
struct OutlinerPanel {
  std::set<InstancePath> collapsed;
  std::optional<InstancePath> renaming;
  // Set when a drag starts and not cleared after the drop; it has meaning only while a drop is
  // being answered.
  InstancePath dragged;
  /// The rows, the filter and revision they were listed for, and what they were listed from.
  std::optional<Outline> outline;
  std::string listed_filter;
  std::uint64_t listed_revision = 0;
  // Filled whenever an outline is listed, and left in place when toggle_collapsed drops the
  // outline.
  std::optional<OutlineSource> listed_from;
};

// Refers into the model, so it must not outlive the drawing of its row or an edit of the model.
struct Row {
  InstancePath path;
  const ComponentInstance& instance;
  const ComponentDefinition& definition;
  std::string label;
};

// A path counts as starting with itself, and every path starts with the empty one.
bool starts_with(std::span<const InstanceId> path, std::span<const InstanceId> start) {
  return path.size() >= start.size() && std::ranges::equal(path.first(start.size()), start);
}

/// Opens the groups around an instance and selects it. It stops at the first failure, because in any other container
/// the same id is another instance.
bool reveal_instance(GuiApp& app, const InstancePath& path) {
  const InstancePath& open = app.session.edit_path;
  // The path needs at least one id, because the size minus one would wrap around for an empty
  // path.
  const std::span<const InstanceId> parent = std::span(path).first(path.size() - 1);
  // The reference to the edit path follows the commands as they change it. With [1, 2, 3] open and
  // [1, 4, 9] wanted, the parent is [1, 4]: two groups are closed to reach [1], then the next loop
  // opens 4. Groups shared by both paths stay open.
  for (std::size_t depth = open.size(); depth > 0 && !starts_with(parent, open); --depth) {
    if (!run_command(app, "close_group")) return false;
  }
  for (std::size_t depth = open.size(); depth < parent.size(); ++depth) {
    if (!run_command(app, "edit_group", {{"id", parent[depth]}})) return false;
  }
  // The select command gets a bare id, so the open path is compared once more before that id is
  // used.
  return std::ranges::equal(open, parent) &&
         run_command(app, "select", {{"ids", Json::array({path.back()})}, {"mode", "replace"}});
}

// The path is copied into the callback, as the row it came from is gone by the time the callback
// runs. Waiting until after drawing also keeps the model references in the rows valid.
void select_instance(GuiApp& app, const InstancePath& path) {
  after_drawing(app, [path](GuiApp& later) { reveal_instance(later, path); });
}

// For commands that act on the selection or within the open group, so the instance is revealed
// first and a failure there skips the command. The path and parameters are copied but the command
// is captured as a pointer: pass a string literal or something that lives as long.
void select_and_run(GuiApp& app, const InstancePath& path, const char* command, Json params = Json::object()) {
  after_drawing(app, [=](GuiApp& later) {
    if (reveal_instance(later, path)) run_command(later, command, params);
  });
}

// Sends the whole path, so unlike select_and_run it changes neither the open group nor the
// selection first.
void set_instance(GuiApp& app, const InstancePath& path, const char* key, Json value) {
  run_after_drawing(app, "set_instance", {{"path", path}, {key, std::move(value)}});
}

// An empty destination path stands for the top level. The status is set only after the command
// succeeds.
void reparent(GuiApp& app, const InstancePath& path, const InstancePath& into) {
  after_drawing(app, [=](GuiApp& later) {
    if (!run_command(later, "reparent_instance", {{"path", path}, {"into", into}})) return;
    set_status_quiet(later, into.empty() ? "Moved into the model" : "Moved into the group");
  });
}

void accept_drop(GuiApp& app, kit::Ui& ui, const kit::Response& target, const InstancePath& into) {
  const InstancePath& dragged = app.document_state<OutlinerPanel>().dragged;
  // The comparison comes first, so a row never takes itself as a drop. The reference to the
  // dragged path may change later, but reparent copies it.
  if (dragged != into && takes_drop(ui, target, kDraggedRow)) reparent(app, dragged, into);
}

void toggle_collapsed(GuiApp& app, const InstancePath& path) {
  after_drawing(app, [path](GuiApp& later) {
    OutlinerPanel& panel = later.document_state<OutlinerPanel>();
    // Erasing returns the number removed; zero means the branch was open, so it is now added to
    // the collapsed ones.
    if (!panel.collapsed.erase(path)) panel.collapsed.insert(path);
    // current_outline does not compare the collapsed set, so without this reset the old rows would
    // stay.
    panel.outline.reset();
  });
}

// One optional path is kept, so starting a rename on one row ends it on another.
void set_renaming(GuiApp& app, std::optional<InstancePath> path) {
  after_drawing(app, [path](GuiApp& later) { later.document_state<OutlinerPanel>().renaming = path; });
}

std::string_view hide_label(const ComponentInstance& instance) { return instance.hidden ? "Unhide" : "Hide"; }
std::string_view lock_label(const ComponentInstance& instance) { return instance.locked ? "Unlock" : "Lock"; }

void row_menu(GuiApp& app, kit::Ui& menu, const Row& row) {
  const ComponentInstance& instance = row.instance;
  if (kit::menu_item(menu, "Rename")) set_renaming(app, row.path);
  if (kit::menu_item(menu, hide_label(instance))) set_instance(app, row.path, "hidden", !instance.hidden);
  if (kit::menu_item(menu, lock_label(instance))) set_instance(app, row.path, "locked", !instance.locked);
  // A path of one id is already at the top level.
  if (row.path.size() > 1 && kit::menu_item(menu, "Move Out to Model")) reparent(app, row.path, {});
  if (!row.definition.is_group && kit::menu_item(menu, "Make Unique")) select_and_run(app, row.path, "make_unique");
  if (kit::menu_item(menu, "Explode")) select_and_run(app, row.path, "explode");
}

void draw_toggles(GuiApp& app, kit::Ui& ui, kit::Rect& rest, const Row& row) {
  const ComponentInstance& instance = row.instance;
  // Space is cut from the right, so the lock taken first ends up outermost. The rectangle is the
  // caller's, and what is left of it holds the name. Icons show the present state while the labels
  // name the action a click takes.
  const kit::Rect lock = take_right(rest, kRowButtonSize + 2);
  const kit::Rect eye = take_right(rest, kRowButtonSize + 2);
  if (row_button(ui, eye, instance.hidden ? Icon::Hide : Icon::Show, hide_label(instance))) {
    set_instance(app, row.path, "hidden", !instance.hidden);
  }
  if (row_button(ui, lock, instance.locked ? Icon::Lock : Icon::Unlock, lock_label(instance))) {
    set_instance(app, row.path, "locked", !instance.locked);
  }
}

void answer_pointer(GuiApp& app, kit::Ui& ui, const kit::Response& response, const Row& row) {
  if (response.hovered) ui.ctx().set_cursor(kit::Cursor::Grab);
  if (response.drag_started) app.document_state<OutlinerPanel>().dragged = row.path;
  kit::drag_source(response, kDraggedRow, {}, row.label);
  accept_drop(app, ui, response, row.path);
  // Tested before the single click so that a response reporting both queues one action. The row is
  // revealed first because edit_group takes an id from the open container.
  if (response.double_clicked) {
    select_and_run(app, row.path, "edit_group", {{"id", row.path.back()}});
  } else if (response.clicked) {
    select_instance(app, row.path);
  }
  kit::context_menu(response, [&](kit::Ui& menu) { row_menu(app, menu, row); });
}

void draw_row(GuiApp& app, kit::Ui& ui, const Row& row) {
  const OutlinerPanel& panel = app.document_state<OutlinerPanel>();
  const InstancePath& open = app.session.edit_path;
  // The selection holds bare ids, valid in the open container alone. With [1, 4] open, row [1, 4,
  // 9] can be selected, but [1, 5, 9] must not light up for the same id 9.
  const bool in_open_context = row.path.size() == open.size() + 1 && starts_with(row.path, open);
  kit::TreeRowOptions options{.depth = static_cast<int>(row.path.size()) - 1,
                              .selected = in_open_context && app.session.selection.instances.contains(row.path.back()),
                              .height = kRowHeight};
  // Left unset for an instance that holds no others, as there is nothing to expand.
  if (!row.definition.entities.instances.empty()) options.open = !panel.collapsed.contains(row.path);
  auto [response, toggled, rest] = indented_row(ui, "instance", row.label, options, kMinRowContent);
  if (toggled) toggle_collapsed(app, row.path);

  row_icon(ui, take_left(rest, 16), row.definition.is_group ? Icon::Group : Icon::Component);
  take_left(rest, 5);
  draw_toggles(app, ui, rest, row);

  // The early return skips answer_pointer, so clicks and drags in the name field neither select
  // nor move the row.
  if (panel.renaming == row.path) {
    const RenameOutcome rename = rename_field(ui, rest, row.instance.name);
    // The field closes whenever the rename is over, while the name is written only if one was
    // given.
    if (rename.over) set_renaming(app, std::nullopt);
    if (rename.name) set_instance(app, row.path, "name", *rename.name);
    return;
  }
  kit::Text text = row.label;
  // Marks the open group and those around it: with [1, 4] open, rows [1] and [1, 4] are bold.
  if (starts_with(open, row.path)) text = text.bold();
  row_text(ui, rest, row.instance.hidden ? text.weak() : text);
  answer_pointer(app, ui, response, row);
}

// Resolves a row against the current model, so hidden, locked and similar states are fresh even
// when the outline was kept. The outline must match the model, since the ids are looked up without
// a fallback.
Row row_at(const Model& model, const Outline& outline, std::size_t index) {
  const auto [container, id] = outline.rows[index];
  // Copies the container, so adding the id leaves the outline's own path unchanged.
  auto [path, owner] = outline.containers[container];
  path.push_back(id);
  const ComponentInstance& instance = entities_of(model, owner).value()->instances.at(id);
  return {std::move(path), instance, model.definitions.at(instance.definition), instance_label(model, instance)};
}

/// What is dropped on it goes to the top level.
void draw_heading(GuiApp& app, kit::Ui& ui) {
  const kit::Response heading = ui.allocate("heading", {ui.available_width(), kRowHeight}, kit::Sense::Hover);
  const kit::Text text = app.session.edit_path.empty() ? "Model" : "Model (editing a group)";
  row_text(ui, heading.rect.shrunk(kit::Margin::symmetric(2, 0)), text.bold());
  accept_drop(app, ui, heading, {});
}

/// Listed again only when the filter or what the rows are listed from changed: an edit that moves, paints or reshapes
/// keeps them.
const Outline& current_outline(const Session& session, OutlinerPanel& panel, const std::string& filter) {
  // False also when no outline exists, which keeps the dereferences of the outline and of
  // listed_from below from reaching an empty optional.
  const bool same_filter = panel.outline && panel.listed_filter == filter;
  // An unchanged revision answers without comparing models.
  if (same_filter && panel.listed_revision == session.geometry_revision) return *panel.outline;
  if (!same_filter || !panel.listed_from->lists_same(session.model)) {
    panel.outline = build_outline(session.model, panel.collapsed, filter);
    cached_values_made.fetch_add(1, std::memory_order_relaxed);
  }
  panel.listed_filter = filter;
  panel.listed_revision = session.geometry_revision;
  // Renewed even when the rows were kept, so the next comparison covers only what changes from
  // here on.
  panel.listed_from.emplace(session.model);
  return *panel.outline;
}

}  // namespace

void outliner_panel(GuiApp& app, kit::Ui& ui) {
  const Session& session = app.session;
  OutlinerPanel& panel = app.document_state<OutlinerPanel>();
  std::string& filter = app.state<OutlinerFilter>().text;

  // Drawn before the outline is fetched, so typed text filters the rows in the same pass.
  kit::text_field(ui, "Filter", filter, {.hint = "Filter"});
  draw_heading(app, ui);
  // The reference holds throughout the drawing, because toggling a branch resets the outline only
  // afterwards.
  const Outline& outline = current_outline(session, panel, filter);
  if (outline.rows.empty()) {
    // Trimmed as build_outline does it, so a filter of spaces counts as none.
    kit::note(ui, trim(filter).empty() ? "No groups or components yet" : "Nothing matches the filter");
    return;
  }
  scrolling_rows(ui, "outliner_rows", outline.rows.size(), kRowHeight, [&](kit::Ui& place, std::size_t index) {
    draw_row(app, place, row_at(session.model, outline, index));
  });
}

}  // namespace qm::ui
