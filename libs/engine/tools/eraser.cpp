// The Eraser tool: gathers edges and groups while the button is held, and changes them when it is released.

#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/editing/erasing.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/annotation_picks.h"
#include "engine/tools/section_picks.h"
#include "engine/tools/tool_targets.h"
#include "model/view/sections.h"

namespace qm {
namespace {

// Once a stroke holds this many targets, further ones are passed over and the stroke goes on with
// those it has.
constexpr std::size_t kMaxStrokeTargets = 100'000;

/// What one stroke has touched, in the order in which it did.
class Stroke {
 public:
  // Joins the edges within the pick radius with the one entity picked at the pointer. Both may
  // name the same target, which `touch` then takes once.
  void pass_over(const Session& session, const PointerEvent& event) {
    for (const IndexSource& edge : infer_edges(*inference_index(session), event.ray, effective_pick_scale(event))) {
      touch(session, edge);
    }
    if (const std::optional<PickHit> hit = pick_entity(session, event)) touch(session, hit->source);
  }

  const std::vector<EntityId>& targets() const { return targets_; }
  const std::vector<IndexSource>& marked() const { return marked_; }

 private:
  /// Any part of a closed group stands for the group. A face of the open context is passed over.
  void touch(const Session& session, const IndexSource& pick) {
    const std::optional<EntityId> target = pick_in_context(session, pick);
    if (!target || std::holds_alternative<FaceId>(*target)) return;
    // The size is tested before the insertion, so `seen_` never holds a target that `targets_`
    // lacks. Both vectors grow together below: `marked_[i]` is the pick that first brought in
    // `targets_[i]`.
    if (targets_.size() == kMaxStrokeTargets || !seen_.insert(*target)) return;
    targets_.push_back(*target);
    marked_.push_back(pick);
  }

  EntitySet seen_;
  std::vector<EntityId> targets_;
  std::vector<IndexSource> marked_;
};

struct Effect {
  EraseMode mode;
  std::string_view label;
};

Effect effect_of(const PointerEvent& event) {
  // The two modifiers make four cases: none erases, Shift hides, Ctrl softens and both unsoften.
  if (event.ctrl) return event.shift ? Effect{EraseMode::Unsoften, "Unsoften"} : Effect{EraseMode::Soften, "Soften"};
  return event.shift ? Effect{EraseMode::Hide, "Hide"} : Effect{EraseMode::Erase, "Erase"};
}

class EraserTool final : public Tool {
 public:
  std::string_view id() const override { return "eraser"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (event.kind == PointerKind::Move) hover_ = source_of(pick_entity(session, event));
    if (event.kind == PointerKind::Down) return press(session, event);
    // A drag counts only after a press that opened a stroke. After a press that removed a section
    // plane, a label or a guide, the rest of the drag touches nothing.
    if (auto* collecting = std::get_if<Collecting>(&phase_); collecting && event.kind == PointerKind::Drag) {
      collecting->stroke.pass_over(session, event);
    }
    if (event.kind == PointerKind::Up) return release(session, event);
    return {};
  }

  void cancel(Session&) override { phase_ = Idle{}; }

  ToolView view(const Session&) const override {
    return {.status = "Click or drag over edges to erase. Shift hides, Ctrl softens, Ctrl+Shift unsoftens.",
            .cursor = ToolCursor::Eraser,
            .hover = hover_,
            .marked = match(
                phase_, [](const Idle&) { return std::vector<IndexSource>(); },
                [](const Collecting& collecting) { return collecting.stroke.marked(); })};
  }

 private:
  struct Idle {};
  /// While the button is held.
  struct Collecting {
    Stroke stroke;
  };
  using Phase = std::variant<Idle, Collecting>;

  EngineResult<> press(Session& session, const PointerEvent& event) {
    // A section plane goes at once, on the press, and no stroke is opened, so the release that
    // follows has nothing to commit. With a modifier held the press skips this and starts a
    // stroke, since hiding and softening apply to the stroke's targets.
    if (!event.shift && !event.ctrl) {
      if (const auto plane = section_plane_before(session, event, pick_entity(session, event))) {
        return transact(session, "Erase", [&]() -> EngineResult<> {
          QM_TRY(remove_section_plane(model_mut(session).sections, plane->id));
          return {};
        });
      }
    }
    // `emplace` discards a stroke that was never released. The reference points into `phase_` and
    // is dead as soon as `phase_` is assigned again.
    Stroke& stroke = phase_.emplace<Collecting>().stroke;
    stroke.pass_over(session, event);
    // Labels and guides come last: they are tried only for a plain press that touched no edge or
    // group.
    if (event.shift || event.ctrl || !stroke.targets().empty()) return {};
    std::optional<AnnotationId> annotation = label_at_pointer(session, event);
    if (!annotation) annotation = guide_at_pointer(session, event);
    if (!annotation) return {};
    // Ends the still empty stroke before the removal, so that dragging on from a label or guide
    // does not go on to erase edges.
    phase_ = Idle{};
    return transact(session, "Erase", [&]() -> EngineResult<> {
      model_mut(session).annotations.items.erase(*annotation);
      return {};
    });
  }

  EngineResult<> release(Session& session, const PointerEvent& event) {
    // Takes the stroke out of `phase_` first, so the tool is idle again even if the edit fails.
    // `released` owns the targets that the transaction below refers to, and so must outlive it.
    const Phase released = std::exchange(phase_, Idle{});
    const auto* collecting = std::get_if<Collecting>(&released);
    if (!collecting || collecting->stroke.targets().empty()) return {};
    // The modifiers at the release decide, not those at the press: a stroke begun plain and
    // released with Shift held hides its targets.
    const Effect effect = effect_of(event);
    const std::vector<EntityId>& targets = collecting->stroke.targets();
    // The whole stroke is changed in one transaction, under the label of its effect.
    QM_TRY(transact(session, effect.label, [&] { return erase_by_ids(session, targets, effect.mode); }));
    return {};
  }

  std::optional<IndexSource> hover_;
  Phase phase_;
};

}  // namespace

NewTool new_eraser_tool(Session&) { return std::make_unique<EraserTool>(); }

}  // namespace qm
