// The Smoove tool: click a terrain, move up or down, and click again to raise a smooth hill or sink a hollow.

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
#include "model/core/model.h"
#include "model/core/tolerances.h"
#include "model/terrain/height_edits.h"
#include "model/terrain/smoove.h"
#include "model/terrain/terrain_faces.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// Bounds the work of each redraw: it goes to the face search when the terrain is picked and caps
// the triangles drawn. The commit is not given this limit.
constexpr std::size_t kMaxPreviewFaces = 6000;
constexpr int kCircleSides = 48;
constexpr int kProfileSteps = 12;

// Draws a level circle as 48 chords at the height of the centre. The last chord ends at i = 48, a
// full turn, so it closes on the first point.
void add_circle(ToolPreview& preview, const Vec3& centre, double radius) {
  // Written as a negated comparison so that a NaN radius is turned away too.
  if (!(radius > 0) || !std::isfinite(radius) || !is_finite(centre)) return;
  const auto at = [&](int i) {
    const double angle = kTau * i / kCircleSides;
    return Vec3{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
  };
  for (int i = 0; i < kCircleSides; ++i) preview.lines.push_back({at(i), at(i + 1), kPreviewBlue});
}

class SmooveTool final : public Tool {
 public:
  explicit SmooveTool(const Session& session) : radius_(default_terrain_span(session.model.units.length)) {}

  std::string_view id() const override { return "sandbox_smoove"; }

  // The first press picks the centre and a second press commits at the height under that click.
  // Pressing, dragging and letting go does the same in one stroke. Moves in between either raise
  // the picked point or, before a pick, refresh the hovered terrain.
  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    switch (event.kind) {
      case PointerKind::Down:
        if (const auto* picked = std::get_if<TerrainPicked>(&phase_)) {
          // The height is worked out and passed by value before commit runs, because commit
          // replaces the phase that `picked` points into.
          return commit(session, picked->rise.height_at(event.ray));
        }
        pick(session, event);
        return {};
      case PointerKind::Up: {
        const auto* picked = std::get_if<TerrainPicked>(&phase_);
        // The release that belongs to the first click arrives undragged and must leave the pick
        // open. A drag that ends back at the starting height also leaves it open, so the user can
        // go on with moves and a click.
        if (picked && picked->rise.dragged && std::abs(picked->rise.height) > kTolerance) {
          return commit(session, picked->rise.height);
        }
        return {};
      }
      case PointerKind::Move:
      case PointerKind::Drag:
        if (auto* picked = std::get_if<TerrainPicked>(&phase_)) {
          picked->rise.follow(event);
        } else {
          hover_ = pick_terrain(session, event);
        }
        return {};
      default: return {};
    }
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed = QM_TRY(parse_typed_length(session, text));
    // Once a terrain is picked, a typed length is the offset, and a negative one sinks the
    // terrain. Before that it is the radius, which must be positive.
    if (std::holds_alternative<TerrainPicked>(phase_)) return commit(session, typed);
    if (typed <= kTolerance) return failed("the radius must be positive");
    radius_ = typed;
    return {};
  }

  // The radius is kept, so the next pick starts with the one last typed.
  void cancel(Session&) override {
    phase_ = NoTerrain{};
    message_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Move};
    const auto* picked = std::get_if<TerrainPicked>(&phase_);
    view.vcb_label = picked ? "Offset" : "Radius";
    if (!picked) {
      view.vcb_value = format_model_length(session, radius_);
      view.status = status_with("Click the terrain to smoove it (type the radius first).", message_);
      if (hover_) {
        view.hover = hover_->face;
        const Vec3 p = hover_->point;
        add_circle(view.preview, p, radius_);
        // Sketches half a cross-section along x, from the centre at t = 0 to the rim at t = 1. The
        // weight is multiplied by a quarter of the radius, so a radius of 8 gives a factor of 2;
        // it only hints at the shape, as no offset is known yet.
        const auto profile = [&](int i) {
          const double t = static_cast<double>(i) / kProfileSteps;
          return Vec3{p.x + t * radius_, p.y, p.z + smoove_weight(t) * radius_ * 0.25};
        };
        for (int i = 0; i < kProfileSteps; ++i)
          view.preview.lines.push_back({profile(i), profile(i + 1), kPreviewBlue, true});
      }
      return view;
    }
    const TerrainPicked& active = *picked;
    const Mat4 to_world = terrain_to_world(session, active.frame);
    // A copy is moved, so each redraw starts from the terrain as it was picked and offsets do not
    // add up from one view to the next.
    TerrainMesh moved = active.mesh;
    // The offset is a world height and goes through the open context into the terrain's frame,
    // where the mesh points, centre and radius already are.
    smoove_terrain_points(moved, active.local_centre, active.local_radius,
                          local_height(active.frame, context_height(session, active.rise.height)));
    std::size_t drawn = 0;
    for (const TriangleIndices& t : moved.triangles) {
      // Only valid triangles count towards the limit, since the others are skipped before the
      // counter goes up.
      if (drawn == kMaxPreviewFaces) break;
      if (!triangle_is_valid(moved, t)) continue;
      ++drawn;
      for (int k = 0; k < 3; ++k) {
        view.preview.lines.push_back({mat4_transform_point(to_world, moved.points[t[k]]),
                                      mat4_transform_point(to_world, moved.points[t[(k + 1) % 3]]), kPreviewRed});
      }
    }
    // Here radius_ still matches the picked local_radius, because a value typed in this phase is
    // taken as the offset.
    add_circle(view.preview, active.rise.anchor, radius_);
    const Vec3 top = active.rise.top();
    view.preview.lines.push_back({active.rise.anchor, top, kPreviewBlue, true});
    view.preview.points.push_back({top, kPreviewRed});
    view.vcb_value = format_model_length(session, active.rise.height);
    view.tooltip = "Offset " + view.vcb_value;
    view.status = status_with("Move up or down and click (or type the offset). Esc cancels.", message_);
    return view;
  }

 private:
  struct NoTerrain {};
  /// The terrain under the centre is picked, and the centre follows the pointer up and down.
  struct TerrainPicked {
    TerrainFrame frame;
    // Only for the preview, in the terrain's frame; it may be empty. The commit works from the
    // frame, not from this mesh.
    TerrainMesh mesh;
    RisingPoint rise;  ///< Over the centre.
    Vec3 local_centre;
    double local_radius = 0;
  };

  using Phase = std::variant<NoTerrain, TerrainPicked>;

  // On a miss the phase stays as it was and only the message changes. On a hit the centre and
  // radius are converted once, so later redraws need to convert only the height.
  void pick(Session& session, const PointerEvent& event) {
    std::optional<TerrainPick> pick = pick_terrain(session, event);
    if (!pick) {
      message_ = "click a terrain (a group of triangles) or a face of the open group";
      return;
    }
    TerrainPicked active{pick->frame,
                         {},
                         {pick->point},
                         local_point(pick->frame, world_to_context(session, pick->point)),
                         transform_axis_scale(pick->frame, context_length(session, radius_))};
    // If the entities or the mesh cannot be had, the pick still stands: the preview then shows the
    // circle and the rising line without triangles.
    if (const auto entities = entities_of(session.model, active.frame.owner)) {
      const std::vector<FaceId> faces =
          faces_within_plan_radius(**entities, active.local_centre, active.local_radius, kMaxPreviewFaces);
      active.mesh = terrain_mesh_from_faces(**entities, faces).value_or(TerrainMesh{});
    }
    phase_ = std::move(active);
    message_.reset();
  }

  /// Ends the pick, also when it fails or the height is too small to apply.
  EngineResult<> commit(Session& session, double height) {
    // The phase is reset before anything can return, so every way out ends the pick. `picked`
    // points into the local `ended`, which keeps the data alive through the transaction.
    const Phase ended = std::exchange(phase_, NoTerrain{});
    const auto* picked = std::get_if<TerrainPicked>(&ended);
    if (!picked) return failed("click the terrain first");
    if (std::abs(height) <= kTolerance) return {};
    // The anchor, radius and height are kept in world terms, while the edit takes all three in the
    // open context.
    const Vec3 centre = world_to_context(session, picked->rise.anchor);
    const double radius = context_length(session, radius_);
    const double rise = context_height(session, height);
    // A failed transaction returns here, before the message is updated. A successful one that
    // moved no vertex is reported as a message, not as an error.
    const std::size_t moved = QM_TRY(
        transact(session, "Smoove", [&] { return smoove_in_frame(session, picked->frame, centre, radius, rise); }));
    message_ = moved == 0 ? std::optional<std::string>("no terrain vertex within the radius") : std::nullopt;
    return {};
  }

  std::optional<TerrainPick> hover_;
  Phase phase_;
  std::optional<std::string> message_;
  double radius_;
};

}  // namespace

NewTool new_sandbox_smoove_tool(Session& session) { return std::make_unique<SmooveTool>(session); }

}  // namespace qm
