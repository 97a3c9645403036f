// The Text tool: places texts on leaders or on the screen, and asks the window to edit them.

#include <variant>

#include "base/overloaded.h"
#include "engine/editing/annotating.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/annotation_picks.h"
#include "engine/tools/feedback.h"

namespace qm {
namespace {

// Places labels in one or two clicks and asks for each to be edited through a request that `view`
// hands on. A press on an existing label edits it, a press on something a leader can start from
// waits for a second press, and any other press stores a screen text at once. Both kinds of new
// text go through `add`, which stores the annotation and then builds its edit request from the
// model. A dimension without a text of its own is offered as "<>".
EditTextRequest label_edit_request(const Model& model, AnnotationId id) {
  const auto of_dimension = [](const std::optional<std::string>& text) { return text.value_or("<>"); };
  return {id_text(id), match(
                           model.annotations.items.at(id).kind, [](const Text& label) { return label.text; },
                           [&](const LinearDimension& line) { return of_dimension(line.text); },
                           [&](const RadialDimension& circle) { return of_dimension(circle.text); },
                           [](const auto&) { return std::string(); })};
}

/// The start of a leader.
struct Leader {
  Vec3 point;
  std::optional<Attachment> entity{};

  // Used for both the tooltip while placing and the text finally stored, so the preview shows what
  // the second click will write.
  std::string text(const Model& model) const { return default_leader_text(model, entity, point); }
};

/// A snapped point is labelled for itself, and not for its edge. None in empty space, of which the origin is a part.
std::optional<Leader> leader_from(const InferenceResult& inference) {
  if (!inference.entity && inference.kind == InferenceKind::Origin) return std::nullopt;
  // Tested before the entity, so a snap to an edge's endpoint yields a leader with a point and no
  // attachment.
  if (is_point_snap(inference.kind)) return Leader{inference.point};
  if (!inference.entity) return std::nullopt;
  return Leader{inference.point, Attachment{inference.entity->path, inference.entity->id}};
}

class TextTool final : public Tool {
 public:
  std::string_view id() const override { return "text"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event, anchor());
    // A double click can only open a label for editing; the next line returns before anything is
    // placed.
    if (event.kind == PointerKind::DoubleClick) edit_label_under(session, event);
    if (event.kind != PointerKind::Down) return {};
    // Each press drops the previous request, so `view` stops repeating it unless this press makes
    // a new one.
    request_.reset();
    if (const auto* placed = std::get_if<Leader>(&phase_)) {
      // Copied because setting the phase to Idle destroys the Leader that `placed` points to.
      const Leader leader = *placed;
      phase_ = Idle{};
      // The leader is stored as an offset from its start: from (1, 2, 0) to a pointer at (4, 2, 5)
      // it is (3, 0, 5).
      return add(session, {.text = leader.text(session.model),
                           .point = leader.point,
                           .leader = inference_->point - leader.point,
                           .attached = leader.entity});
    }
    // Labels come before leaders, so clicking one edits it rather than starting a leader on what
    // lies there.
    if (edit_label_under(session, event)) return {};
    if (const std::optional<Leader> leader = leader_from(*inference_)) {
      phase_ = *leader;
      return {};
    }
    return add(session, {.text = "Text", .screen = Vec2{event.x, event.y}});
  }

  EngineResult<> value(Session&, std::string_view) override {
    return failed("place the text with the mouse; edit it in the dialog");
  }

  void cancel(Session&) override {
    phase_ = Idle{};
    request_.reset();
  }

  std::optional<Vec3> anchor() const override {
    const auto* leader = std::get_if<Leader>(&phase_);
    return leader ? std::optional(leader->point) : std::nullopt;
  }

  ToolView view(const Session& session) const override {
    ToolView view{
        .status = "Click an entity for leader text, or empty space for screen text; click a label to edit it.",
        .cursor = ToolCursor::Text};
    if (request_) view.request = *request_;
    if (inference_) show_inference(view, *inference_);
    if (const auto* leader = std::get_if<Leader>(&phase_)) {
      // `inference_` is set here: only `pointer` enters the Leader phase, after storing an
      // inference, and nothing clears it.
      preview_line(view.preview, {leader->point, inference_->point});
      view.tooltip = leader->text(session.model);
      view.status = "Move to place the text, then click.";
    }
    return view;
  }

 private:
  struct Idle {};

  /// Between the click on the leader's start and the click that places the text.
  using Phase = std::variant<Idle, Leader>;

  /// False when there is no label there.
  bool edit_label_under(const Session& session, const PointerEvent& event) {
    const std::optional<AnnotationId> label = label_at_pointer(session, event);
    if (!label) return false;
    // Opening a label also abandons a leader in progress, which a double click can reach.
    phase_ = Idle{};
    request_ = label_edit_request(session.model, *label);
    return true;
  }

  EngineResult<> add(Session& session, const Text& text) {
    const AnnotationId label = QM_TRY(transact(session, "Text", [&] { return store_annotation(session, text); }));
    // The request looks the label up by id, so it can be built only once the label is stored.
    request_ = label_edit_request(session.model, label);
    return {};
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
  std::optional<EditTextRequest> request_;
};

}  // namespace

NewTool new_text_tool(Session&) { return std::make_unique<TextTool>(); }

}  // namespace qm
