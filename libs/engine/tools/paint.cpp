// The Paint Bucket: gives the current material to what is clicked, or takes it from there.

#include "engine/edit_context.h"
#include "engine/editing/painting.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/tool.h"
#include "engine/tools/tool_targets.h"
#include "model/core/materials.h"

namespace qm {
namespace {

PaintMode paint_mode_of(const PointerEvent& event) {
  // Shift is tested first, so with both keys held the mode is ReplaceConnected and not Fill.
  if (event.shift) return event.ctrl ? PaintMode::ReplaceConnected : PaintMode::Replace;
  return event.ctrl ? PaintMode::Fill : PaintMode::Single;
}

/// Only from a face does the paint spread.
EngineResult<std::size_t> paint(Session& session, EntityId target, FaceSide side, PaintMode mode) {
  const FaceId* face = std::get_if<FaceId>(&target);
  // An edge or other target that is no face falls through to paint_entities whatever the mode, so
  // the modifier keys change nothing there.
  if (face && mode != PaintMode::Single) return paint_faces(session, *face, side, current_paint(session), mode);
  return paint_entities(session, with_selection_if_part(session, target), side, current_paint(session));
}

/// Each click is whole in itself, so the tool has one phase and no variant of phases.
class PaintTool final : public Tool {
 public:
  std::string_view id() const override { return "paint"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Runs for moves as well as presses, which keeps the hover highlight current.
    const std::optional<PickHit> hit = pick_entity(session, event);
    hover_ = source_of(hit);
    if (event.kind != PointerKind::Down || !hit) return {};
    const std::optional<EntityId> target = pick_in_context(session, hit->source);
    // What was hit may have no counterpart in the open context; such a click succeeds without
    // painting.
    if (!target) return {};

    // A normal that points along the ray means the face is seen from behind. Looking down with
    // direction (0,0,-1) at a normal of (0,0,1) gives -1, so Front; an edge-on 0 also counts as
    // Front.
    const FaceSide side = dot(hit->normal, event.ray.direction) > 0 ? FaceSide::Back : FaceSide::Front;
    if (!event.alt) {
      QM_TRY(transact(session, "Paint", [&] { return paint(session, *target, side, paint_mode_of(event)); }));
    } else if (const FaceId* face = std::get_if<FaceId>(&*target)) {
      // Sampling only sets the session's current material, so it runs outside transact. Alt on
      // anything but a face does nothing.
      session.paint_material = side_material(open_entities(session).faces.at(*face), side);
    }
    return {};
  }

  void cancel(Session&) override { hover_.reset(); }

  ToolView view(const Session& session) const override {
    const std::optional<MaterialId> material = current_paint(session);
    return {.status = fmt::format("Click to paint with {}. Ctrl: fill adjacent, Shift: replace everywhere, "
                                  "Ctrl+Shift: replace in object, Alt: sample.",
                                  material ? material_by_id(session.model.materials, *material)->name : "Default"),
            .cursor = ToolCursor::Paint,
            .hover = hover_};
  }

 private:
  std::optional<IndexSource> hover_;
};

}  // namespace

NewTool new_paint_tool(Session&) { return std::make_unique<PaintTool>(); }

}  // namespace qm
