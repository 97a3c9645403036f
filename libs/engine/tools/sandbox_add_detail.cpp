// The Add Detail tool: click a terrain to add a vertex and move it up or down, or subdivide the selected faces.

#include <cmath>
#include <utility>
#include <variant>

#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/sandbox_picks.h"
#include "model/terrain/add_detail.h"

namespace qm {
namespace {

// A press on a terrain either subdivides the selection or starts placing a vertex that rises and
// falls with the pointer. The placing ends by a second click, by releasing a drag, by Enter or by
// a typed height, and these four meet in commit(). phase_ tells whether a vertex is being placed,
// and message_ carries the last result or hint into view().
class AddDetailTool final : public Tool {
 public:
  std::string_view id() const override { return "sandbox_add_detail"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    switch (event.kind) {
      case PointerKind::Down: {
        if (const auto* placing = std::get_if<PlacingVertex>(&phase_)) {
          // The height is read from this click's own ray, not from the height stored at the last
          // move.
          return commit(session, placing->rise.height_at(event.ray));
        }
        std::optional<TerrainPick> pick = pick_terrain(session, event);
        if (!pick) {
          message_ = "click a terrain face";
          return {};
        }
        const auto* face = std::get_if<FaceId>(&pick->face.id);
        // The selected ids are looked up in the open context when subdividing, so a face reached
        // through an instance is not compared with them. A click on one selected face subdivides
        // the whole selection.
        if (!pick->frame.instance && face && session.selection.faces.contains(*face)) return subdivide(session);
        // The vertex starts at the picked point, and the frame is kept with it because commit()
        // needs it to reach the same terrain.
        phase_ = PlacingVertex{pick->frame, {pick->point}};
        message_.reset();
        return {};
      }
      case PointerKind::Up: {
        const auto* placing = std::get_if<PlacingVertex>(&phase_);
        // Press, drag and release make one gesture. After a plain click nothing was dragged, so
        // this release is ignored and the vertex goes on following the pointer until the next
        // click.
        if (placing && placing->rise.dragged) return commit(session, placing->rise.height);
        return {};
      }
      case PointerKind::Move:
      case PointerKind::Drag:
        if (auto* placing = std::get_if<PlacingVertex>(&phase_)) {
          placing->rise.follow(event);
        } else {
          // The hover is not refreshed while a vertex is placed, and view() does not show it then.
          hover_ = pick_terrain(session, event);
        }
        return {};
      default: return {};
    }
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    // Releases are ignored, as one stroke of Enter would otherwise act twice.
    if (event.released || normalize_key_name(event) != "enter") return KeyOutcome::Ignored;
    const auto* placing = std::get_if<PlacingVertex>(&phase_);
    // Enter takes the height shown at the moment, or subdivides the selection when nothing is
    // being placed.
    QM_TRY(placing ? commit(session, placing->rise.height) : subdivide(session));
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed = QM_TRY(parse_typed_length(session, text));
    if (!std::holds_alternative<PlacingVertex>(phase_)) return failed("click the terrain first, then type the height");
    // The typed number replaces the pointer's height as it stands, sign included, so the side that
    // the pointer is on does not matter.
    return commit(session, typed);
  }

  void cancel(Session&) override {
    phase_ = Idle{};
    message_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Pencil};
    view.vcb_label = "Offset";
    if (const auto* placing = std::get_if<PlacingVertex>(&phase_)) {
      const Vec3 top = placing->rise.top();
      view.preview.lines.push_back({placing->rise.anchor, top, kPreviewBlue, true});
      view.preview.points.push_back({top, kPreviewRed});
      view.vcb_value = format_model_length(session, placing->rise.height);
      view.status = status_with("Move up or down and click to place the new vertex (or type the offset).", message_);
      return view;
    }
    if (hover_) {
      view.hover = hover_->face;
      view.preview.points.push_back({hover_->point, kPreviewRed});
    }
    view.status = status_with(session.selection.faces.empty()
                                  ? "Click the terrain to add a vertex and move it. Select faces to subdivide them."
                                  : "Click a selected face (or press Enter) to subdivide the selection; click "
                                    "elsewhere to add a vertex.",
                              message_);
    return view;
  }

 private:
  struct Idle {};
  /// A new vertex follows the pointer up and down.
  struct PlacingVertex {
    TerrainFrame frame;
    RisingPoint rise;
  };

  using Phase = std::variant<Idle, PlacingVertex>;

  EngineResult<> subdivide(Session& session) {
    // A copy, so that the list does not depend on the selection while the transaction changes the
    // faces.
    const std::vector<FaceId> faces(session.selection.faces.begin(), session.selection.faces.end());
    if (faces.empty()) return failed("select the terrain faces to subdivide");
    const std::vector<FaceId> made =
        QM_TRY(transact(session, "Add Detail", [&] { return add_terrain_detail(open_entities_mut(session), faces); }));
    message_ = fmt::format("{} faces", made.size());
    return {};
  }

  /// Ends the placing, also when it fails.
  EngineResult<> commit(Session& session, double height) {
    // The phase is Idle before anything can fail, so an error does not leave a vertex hanging on
    // the pointer. `placing` therefore points into the local copy. Callers pass the height by
    // value, which keeps it good after the exchange.
    const Phase ended = std::exchange(phase_, Idle{});
    const auto* placing = std::get_if<PlacingVertex>(&ended);
    if (!placing) return failed("click the terrain first");
    // Both the point and the height go in two steps, from the world to the open context and from
    // there into the terrain's own frame, because the vertex is inserted in the terrain's
    // coordinates.
    const Vec3 point = local_point(placing->frame, world_to_context(session, placing->rise.anchor));
    const double dz = local_height(placing->frame, context_height(session, height));
    QM_TRY(transact(session, "Add Detail", [&]() -> EngineResult<VertexId> {
      // The terrain is fetched for writing inside the transaction, so that a failure to get it is
      // reported through the transaction.
      Entities* terrain = QM_TRY(terrain_entities_mut(session, placing->frame));
      return QM_TRY(insert_terrain_vertex(*terrain, point, dz));
    }));
    return {};
  }

  std::optional<TerrainPick> hover_;
  Phase phase_;
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_sandbox_add_detail_tool(Session&) { return std::make_unique<AddDetailTool>(); }

}  // namespace qm
