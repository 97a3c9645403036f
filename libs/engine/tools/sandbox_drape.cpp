// The Drape tool: with edges selected, click a terrain to lay them onto it.

#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/sandbox_picks.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// Limits the preview, not the operation: with 600 edges selected, at most 500 are shown and all
// 600 are passed on to be draped.
constexpr std::size_t kMaxPreviewEdges = 500;

/// Each click drapes the selected edges at once, so the tool has one phase and no variant of phases.
class DrapeTool final : public Tool {
 public:
  std::string_view id() const override { return "sandbox_drape"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Picked anew for each event, presses included, so a click uses the terrain under it and not
    // the one from the last move.
    hover_ = pick_terrain(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (!hover_) {
      message_ = "click the terrain";
      return {};
    }
    const std::vector<EntityId> selected = session.selection.ids();
    // A missing terrain or a missing selection becomes a message in the status line, and the event
    // still succeeds. An error from the drape itself is returned by QM_TRY.
    const auto segments = edge_segments(session, selected, "sandbox_drape", "select the edges to drape");
    if (!segments) {
      message_ = "select the edges to drape first";
      return {};
    }
    // A copy of the frame, so the transaction does not depend on hover_.
    const TerrainFrame frame = hover_->frame;
    const std::vector<EdgeId> edges =
        QM_TRY(transact(session, "Drape", [&] { return drape_in_frame(session, frame, *segments); }));
    message_ = fmt::format("{} edges draped", edges.size());
    return {};
  }

  // Just the message is cleared, as there is no gesture to undo. The hover remains until the next
  // pointer event.
  void cancel(Session&) override { message_.reset(); }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Paint};
    if (hover_) view.hover = hover_->face;
    if (session.selection.edges.empty()) {
      view.status = status_with("Select the edges to drape, then click the terrain.", message_);
      return view;
    }
    view.status = status_with("Click the terrain to drape the selected edges onto it.", message_);
    if (!hover_) return view;
    // The selected edges belong to the open context, so their ends are read there and converted to
    // the world for the preview.
    const Entities& context = open_entities(session);
    std::size_t counted = 0;
    for (const EdgeId edge : session.selection.edges) {
      // Edges are counted before their ends are looked up, so those without points use up the
      // limit as well. The loop stops at the 501st edge.
      if (counted++ == kMaxPreviewEdges) break;
      const std::optional<Segment> ends = edge_points(context, edge);
      if (!ends) continue;
      Vec3 a = context_to_world(session, ends->a);
      Vec3 b = context_to_world(session, ends->b);
      // The preview is flat and does not follow the terrain. Ends at heights 10 and 30 are both
      // drawn at 4 when the hovered point is at height 4, so the lines show the outline in plan.
      a.z = b.z = hover_->point.z;
      view.preview.lines.push_back({a, b, kPreviewBlue, true});
    }
    return view;
  }

 private:
  std::optional<TerrainPick> hover_;
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_sandbox_drape_tool(Session&) { return std::make_unique<DrapeTool>(); }

}  // namespace qm
