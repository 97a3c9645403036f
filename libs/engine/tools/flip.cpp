// The flip tool: mirrors the selection in one of the three planes through the middle of its box.

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"

namespace qm {
namespace {

using MirrorCorners = std::array<Vec3, 4>;

/// The mirror across `axis`, a little larger than the box, in the world.
MirrorCorners mirror_corners(const Session& session, const Aabb& box, Axis axis) {
  // The margin is a tenth of the diagonal, but at least 0.1 inch: a diagonal of 50 grows the box
  // by 5, one of 0.5 by 0.1. The floor keeps the mirrors of a tiny or flat box wide enough to see
  // and hit.
  const Vec3 half = box.grown(0.1 * std::max(aabb_diagonal(box), 1.0)).size() / 2;
  // `u` and `v` span the two directions other than `axis`: Y and Z for X, X and Z for Y, X and Y
  // for Z.
  const Vec3 u = component_product(half, axis == Axis::X ? kUnitY : kUnitX);
  const Vec3 v = component_product(half, axis == Axis::Z ? kUnitY : kUnitZ);
  // The corners go round the rectangle in order. The outline in `preview_mirror` and the split
  // into triangles in `mirror_under` both depend on that.
  MirrorCorners corners{-u - v, u - v, u + v, v - u};
  // The box is in the open context but the pointer's ray is in the world, so the corners must be
  // converted before they are tested against it.
  for (Vec3& corner : corners) corner = context_to_world(session, box.center() + corner);
  return corners;
}

/// The axis of the first mirror that the ray meets.
std::optional<Axis> mirror_under(const Session& session, const Aabb& box, const Ray& ray) {
  if (box.empty()) return std::nullopt;
  std::optional<Axis> first;
  double nearest = kInfinity;
  for (const Axis axis : kAxes) {
    const auto [a, b, c, d] = mirror_corners(session, box, axis);
    // The two triangles share the diagonal from `a` to `c` and together cover the mirror. On equal
    // distances the earlier axis of `kAxes` stays, because only a strictly nearer hit replaces it.
    for (const auto& hit : {ray_triangle_hit(ray, a, b, c), ray_triangle_hit(ray, a, c, d)}) {
      if (!hit || hit->t >= nearest) continue;
      nearest = hit->t;
      first = axis;
    }
  }
  return first;
}

std::string_view axis_name(Axis axis) { return axis == Axis::X ? "Red" : axis == Axis::Y ? "Green" : "Blue"; }

/// Each flip is whole in one event, so the tool has one phase and no variant of phases.
class FlipTool final : public Tool {
 public:
  std::string_view id() const override { return "flip"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Found anew on each event, so that a press acts on the mirror under its own ray and not on
    // one left from an earlier move.
    hovered_axis_ = mirror_under(session, box_.of(session), event.ray);
    hover_ = hover_pick(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (hovered_axis_) {
      // Ctrl held during the click turns copying on, but a click without it does not undo a copy
      // mode that was switched on by the key.
      copy_ |= event.ctrl;
      return flip(session, *hovered_axis_);
    }
    // With something selected, a click beside the mirrors changes nothing. Only an empty selection
    // is filled from the click.
    if (session.selection.empty()) tool_target_set(session, event);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    const std::optional<ArrowKey> arrow = arrow_key_axis(event);
    // Releases, other keys and the arrow that carries no axis all go to the Ctrl toggle, which
    // ignores everything but a press of that key.
    if (event.released || !arrow || !arrow->lock) return toggle_on_key(event, "ctrl", copy_);
    QM_TRY(flip(session, *arrow->lock));
    return KeyOutcome::Handled;
  }

  void cancel(Session&) override { copy_ = false; }

  ToolView view(const Session& session) const override {
    ToolView view{.status = "Select the entities to flip.",
                  .cursor = copy_ ? ToolCursor::FlipCopy : ToolCursor::Flip,
                  .hover = hover_};
    const Aabb& box = box_.of(session);
    // Without a box there are no mirrors to draw, so the prompt to select stays.
    if (box.empty()) return view;
    for (const Axis axis : kAxes) preview_mirror(view.preview, mirror_corners(session, box, axis), axis);
    if (hovered_axis_) view.tooltip = fmt::format("Flip along {} Axis", axis_name(*hovered_axis_));
    view.status = copy_ ? "Copy: click a plane (or press Right/Left/Up for red/green/blue) to flip a copy."
                        : "Click a plane (or press Right/Left/Up for red/green/blue) to flip. Ctrl copies.";
    return view;
  }

 private:
  void preview_mirror(ToolPreview& preview, const MirrorCorners& corners, Axis axis) const {
    const bool hovered = axis == hovered_axis_;
    Rgba8 color = axis_hint_color(axis);
    preview_loop(preview, corners, color, hovered ? LineStyle::Solid : LineStyle::Dashed);
    color.a = hovered ? 110 : 40;
    preview.faces.push_back({{corners.begin(), corners.end()}, color});
  }

  EngineResult<> flip(Session& session, Axis axis) {
    // The targets and the box are copies taken before the transaction, so the edit works from the
    // state that the user saw, whatever it does to the selection.
    const EntitySet targets = session.selection;
    const Aabb box = box_.of(session);
    if (targets.empty()) return failed("select something to flip");
    if (box.empty()) return failed("the selection has no extent");
    QM_TRY(transact(session, "Flip", [&] {
      return flip_set(session, targets, axis, box.center(), copy_ ? Copying::On : Copying::Off);
    }));
    // Copying lasts for one flip. A flip that fails has returned already and keeps the mode for
    // the next try.
    copy_ = false;
    return {};
  }

  bool copy_ = false;
  SelectionBox box_;
  std::optional<Axis> hovered_axis_;
  std::optional<IndexSource> hover_;
};

}  // namespace

NewTool new_flip_tool(Session&) { return std::make_unique<FlipTool>(); }

}  // namespace qm
