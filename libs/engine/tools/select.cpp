/*
 * Turns pointer events into changes of the selection or of the open edit context. Each event first
 * sets the operation from its modifier keys, then looks for a label, then for an entity, and on a
 * press also for a section plane in front of that entity. Single, double and triple clicks then go
 * to separate handlers, which take in ever wider sets: a curve's edges, the neighbours, all that
 * is connected. The handlers read the stored operation, so it has to be set before they run.
 */
#include "engine/tools/select.h"

#include <optional>

#include "base/check.h"
#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tools/annotation_picks.h"
#include "engine/tools/section_picks.h"
#include "engine/tools/tool_targets.h"
#include "model/topology/connected.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// An edge with its faces, or a face with its edges.
std::vector<EntityId> with_neighbours(const Entities& entities, EntityId target) {
  // The target itself comes first; anything other than an edge or a face is returned alone.
  std::vector<EntityId> ids{target};
  const auto add = [&](const auto& more) { ids.insert(ids.end(), more.begin(), more.end()); };
  if (const auto* edge = std::get_if<EdgeId>(&target)) add(edge_faces(entities, *edge));
  if (const auto* face = std::get_if<FaceId>(&target)) add(face_edges(entities.faces.at(*face)));
  return ids;
}

/// Each click is whole in itself, so the tool has one phase and no variant of phases.
class SelectTool final : public Tool {
 public:
  std::string_view id() const override { return kSelectToolId; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Set on plain moves too, so the cursor follows the modifier keys before a click.
    op_ = select_op_of(event);
    const bool clicked = event.kind == PointerKind::Down || event.kind == PointerKind::DoubleClick ||
                         event.kind == PointerKind::TripleClick;
    // Labels are drawn over the model, so they are taken before what lies behind them.
    if (const auto label = clicked ? label_at_pointer(session, event) : std::nullopt) {
      // Later clicks of a double or triple click on a label end here, so they do not open or widen
      // what lies behind it.
      return event.kind == PointerKind::Down ? select_label(session, *label) : EngineResult<>();
    }
    const auto hit = pick_entity(session, event);
    // The two parts tell empty space (no hit) from something outside the open context (a hit
    // without a target); the click handlers treat these differently.
    const Pick pick{hit.has_value(), hit ? pick_in_context(session, hit->source) : std::nullopt};
    if (event.kind == PointerKind::DoubleClick) return double_click(session, pick);
    if (event.kind == PointerKind::TripleClick) return triple_click(session, pick);
    hover_ = source_of(hit);
    if (event.kind == PointerKind::Down) {
      if (const auto plane = section_plane_before(session, event, hit)) return select_plane(session, plane->id);
      return click(session, pick);
    }
    return {};
  }

  void cancel(Session&) override { hover_.reset(); }

  ToolView view(const Session&) const override {
    return {
        .status = "Select objects. Ctrl adds, Shift toggles, Ctrl+Shift subtracts. Double-click a group to edit it.",
        .cursor = select_cursor(op_),
        .hover = hover_};
  }

 private:
  struct Pick {
    bool hit;
    std::optional<EntityId> target;  ///< None also when what was hit lies outside the open context.
  };

  /// A section plane stands in for the selection; a modifier leaves the entities selected and the plane as it was.
  EngineResult<> select_plane(Session& session, SectionId id) const {
    if (op_ != SelectOp::Replace) return {};
    commit_change(session, {});
    session.selected_section = id;
    return {};
  }

  EngineResult<> select_label(Session& session, AnnotationId label) const {
    const AnnotationId picked[]{label};
    // A plain click on a label clears the selected entities, while with a modifier they stay
    // beside it.
    commit_change(session, op_ == SelectOp::Replace ? EntitySet{} : session.selection,
                  combine_selection(session.selected_annotations, op_, picked));
    return {};
  }

  /// The annotations that stay selected beside entities picked with `op`.
  std::set<AnnotationId> kept_labels(const Session& session, SelectOp op) const {
    return op == SelectOp::Replace ? std::set<AnnotationId>{} : session.selected_annotations;
  }

  // A plain click on something outside the open context closes that context. A click on empty
  // space picks an empty set, so without a modifier it clears the selection.
  EngineResult<> click(Session& session, const Pick& pick) const {
    if (pick.hit && !pick.target && op_ == SelectOp::Replace) return close_edit_context(session);
    const auto unit = pick.target ? curve_edges_of(session, *pick.target) : std::vector<EntityId>{};
    commit_change(session, combine_selection(session.selection, op_, unit), kept_labels(session, op_));
    return {};
  }

  // Here it is empty space that closes the open context, and something hit outside it does
  // nothing. An instance is opened for editing; other targets are widened to their neighbours.
  EngineResult<> double_click(Session& session, const Pick& pick) const {
    if (!pick.hit && !session.edit_path.empty()) return close_edit_context(session);
    if (!pick.target) return {};
    if (const auto* instance = std::get_if<InstanceId>(&*pick.target)) return open_edit_context(session, *instance);
    widen(session, with_neighbours(open_entities(session), *pick.target));
    return {};
  }

  EngineResult<> triple_click(Session& session, const Pick& pick) const {
    if (pick.target) widen(session, connected_selection(open_entities(session), *pick.target).ids());
    return {};
  }

  /// With a repeated click every modifier adds.
  void widen(Session& session, const std::vector<EntityId>& ids) const {
    // By now the first click may have selected some of `ids`, and toggling would drop those again.
    const SelectOp op = op_ == SelectOp::Replace ? op_ : SelectOp::Add;
    commit_change(session, combine_selection(session.selection, op, ids), kept_labels(session, op));
  }

  std::optional<IndexSource> hover_;
  // From the latest pointer event; the click handlers and the cursor both read it.
  SelectOp op_ = SelectOp::Replace;
};

}  // namespace

std::unique_ptr<Tool> make_select_tool() { return std::make_unique<SelectTool>(); }

NewTool new_select_tool(Session&) { return make_select_tool(); }

SelectOp select_op_of(const PointerEvent& event) {
  // Ctrl is tested first, since together with Shift it subtracts, which neither key does alone.
  if (event.ctrl) return event.shift ? SelectOp::Remove : SelectOp::Add;
  return event.shift ? SelectOp::Toggle : SelectOp::Replace;
}

ToolCursor select_cursor(SelectOp op) {
  switch (op) {
    case SelectOp::Replace: return ToolCursor::Select;
    case SelectOp::Add: return ToolCursor::SelectAdd;
    case SelectOp::Toggle: return ToolCursor::SelectToggle;
    case SelectOp::Remove: return ToolCursor::SelectSubtract;
  }
  // The switch has no default, so a new SelectOp needs its own case above or it ends up here.
  QM_UNREACHABLE();
}

}  // namespace qm
