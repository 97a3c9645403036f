// The 3D Text tool: each click places the session's text on the face under the pointer.

#include "engine/editing/text3d.h"

#include "base/text.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"

namespace qm {
namespace {

constexpr Rgba8 kLetterColor{37, 99, 235};
constexpr std::size_t kMaxPreviewLines = 4000;

std::optional<Mat4> frame_at(const InferenceResult& inference) {
  return plane_axes_aligned(inference.point, inference.face_normal.value_or(kUnitZ));
}

/// Each click places a text at once, so the tool has one phase and no variant of phases.
class Text3dTool final : public Tool {
 public:
  std::string_view id() const override { return "text3d"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    inference_ = pick_inference(session, event);
    const std::optional<Mat4> frame = frame_at(*inference_);
    if (event.kind != PointerKind::Down || !frame) return {};
    QM_TRY(transact(session, "3D Text", [&] { return build_text3d(session, session.text3d_options, *frame); }));
    return {};
  }

  void cancel(Session&) override {}

  ToolView view(const Session& session) const override {
    const Text3dOptions& options = session.text3d_options;
    ToolView view{.status = fmt::format("Click to place “{}” (3D Text).", first_chars(options.text, 40)),
                  .cursor = ToolCursor::Text};
    if (!inference_) return view;
    show_inference(view, *inference_);
    if (const std::optional<Mat4> frame = frame_at(*inference_)) {
      std::vector<Segment> outlines = text3d_outlines(options);
      if (outlines.size() > kMaxPreviewLines) outlines.resize(kMaxPreviewLines);
      preview_carried(view.preview, outlines, *frame, kLetterColor);
    }
    return view;
  }

 private:
  std::optional<InferenceResult> inference_;
};

}  // namespace

NewTool new_text3d_tool(Session&) { return std::make_unique<Text3dTool>(); }

}  // namespace qm
