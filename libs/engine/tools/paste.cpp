// The paste tool: the clipboard's outline follows the pointer until a click puts the contents down.

#include <utility>

#include "engine/edit_context.h"
#include "engine/editing/clipboard.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool_input.h"
#include "engine/tools/feedback.h"
#include "engine/tools/select.h"
#include "engine/typed_entry.h"

namespace qm {
namespace {

/// The clipboard follows the pointer until one click puts it down, so the tool has one phase and no variant of
/// phases.
class PasteTool final : public Tool {
 public:
  explicit PasteTool(std::shared_ptr<const EntityClipboard> clipboard) : clipboard_(std::move(clipboard)) {}

  std::string_view id() const override { return "paste"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event);
    if (!is_finite(inference_->point)) inference_.reset();
    return inference_ && event.kind == PointerKind::Down ? paste_at(session, inference_->point) : EngineResult<>();
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    const auto* typed = std::get_if<TypedPoint>(&entry);
    if (!typed) return failed("type [x,y,z] to paste at a point");
    return paste_at(session, context_to_world(session, typed->point));
  }

  void cancel(Session&) override { inference_.reset(); }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Position",
                  .status = "Click to paste. Type [x,y,z] to paste at a point; Escape cancels.",
                  .cursor = ToolCursor::Move};
    if (!inference_) return view;
    const Vec3& point = inference_->point;
    show_inference(view, *inference_);
    preview_carried(view.preview, clipboard_->preview_segments, mat4_translation(point - clipboard_->min_corner));
    view.vcb_value = format_position(session, world_to_context(session, point));
    return view;
  }

 private:
  EngineResult<> paste_at(Session& session, const Vec3& point) const {
    QM_TRY(transact(session, "Paste",
                    [&] { return paste_clipboard(session, *clipboard_, point - clipboard_->min_corner); }));
    QM_TRY(run_request(session, kSelectToolId));
    return {};
  }

  /// As it was when the tool started. What is previewed is what is pasted, whatever is copied meanwhile.
  std::shared_ptr<const EntityClipboard> clipboard_;
  std::optional<InferenceResult> inference_;
};

}  // namespace

NewTool new_paste_tool(Session& session) { return std::make_unique<PasteTool>(QM_TRY(require_clipboard(session))); }

}  // namespace qm
