// The offset tool: draws a line beside a face's boundary, or beside the selected edges.

#include "engine/editing/offset.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"
#include "engine/tools/typed_values.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// An offset as the model takes it, in the inches of the open context.
struct Offset {
  OffsetTarget target;
  double distance;
  OffsetOverlap overlap;
};

EngineResult<Offset> run_offset(Session& session, const Offset& offset) {
  if (std::abs(offset.distance) <= kTolerance) return failed("the offset distance is zero");
  QM_TRY(offset_target(session, offset.target, offset.distance, offset.overlap));
  return offset;
}

/// An offset that follows the pointer, in the open context.
struct OffsetInProgress {
  OffsetTarget target;
  FacePoints outline;  ///< What the distance is measured from.
  Plane plane;
  double distance = 0;
  bool dragged = false;
  std::optional<InferenceResult> snap{};
  std::vector<Segment> preview{};  ///< In the world; empty when there is no offset at this distance.

  bool has_moved() const { return std::abs(distance) > kTolerance; }

  void measure_to(const Vec3& point) {
    const auto* chain = std::get_if<PlanarChain>(&target);
    const std::optional<double> measured = chain && !chain->closed
                                               ? chain_cursor_offset(outline.outer, plane.normal, point)
                                               : face_cursor_offset(outline, plane.normal, point);
    if (measured && std::isfinite(*measured)) distance = *measured;
  }

  /// Where the pointer is on the plane; none when it is seen edge on.
  std::optional<Vec3> point_for(const Session& session, const InferenceResult& inference, const Ray& world_ray) const {
    if (snaps_to_geometry(inference)) return plane.project(world_to_context(session, inference.point));
    const Ray ray = ray_to_context(session, world_ray);
    const double slope = dot(plane.normal, ray.direction);
    if (!(std::abs(slope) >= kMinVectorLength)) return std::nullopt;
    return ray.at(-plane.signed_distance(ray.origin) / slope);
  }
};

EngineResult<OffsetInProgress> begin_offset(OffsetTarget target, FacePoints outline, const Vec3& normal) {
  const auto plane = outline.outer.empty() ? std::nullopt : plane_from_point_normal(outline.outer.front(), normal);
  if (!plane) return failed("the face is degenerate");
  return OffsetInProgress{std::move(target), std::move(outline), *plane};
}

/// The selected edges, if no face is selected and they form a chain. A closed one has its inside to the left, where
/// the pointer and the offset both count a distance as positive.
std::optional<PlanarChain> selected_chain(const Session& session) {
  if (!session.selection.faces.empty() || session.selection.edges.empty()) return std::nullopt;
  std::optional<PlanarChain> chain = edge_chain(open_entities(session), session.selection.edges);
  if (chain && chain->closed && dot(polygon_area_vector(chain->points), chain->normal) < 0) {
    std::ranges::reverse(chain->points);
  }
  return chain;
}

class OffsetTool final : public Tool {
 public:
  std::string_view id() const override { return "offset"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (event.kind == PointerKind::DoubleClick) return repeat(session, event);
    if (event.kind == PointerKind::Move) press_committed_ = false;
    if (auto* operating = std::get_if<Operating>(&phase_)) return pointer_while_offsetting(session, *operating, event);
    if (event.kind == PointerKind::Move) hover_ = source_of(pick_face(session, event));
    return event.kind == PointerKind::Down ? begin(session, event) : EngineResult<>();
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    const KeyOutcome outcome = toggle_on_key(event, "alt", allow_overlap_);
    if (outcome == KeyOutcome::Handled) update_preview(session);
    return outcome;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double typed = QM_TRY(parse_typed_distance(session.model, text, "type a distance"));
    if (const auto* operating = std::get_if<Operating>(&phase_)) {
      return commit(session, operating->target, typed * side_of(operating->distance));
    }
    if (!last_) return failed("click a face first");
    last_ = QM_TRY(step_.amend(session, "the last offset can no longer be changed", [&] {
      return run_offset(session, {last_->target, typed * side_of(last_->distance), last_->overlap});
    }));
    return {};
  }

  void cancel(Session&) override {
    phase_ = Idle{};
    allow_overlap_ = false;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Distance",
                  .status =
                      "Click a face (or select coplanar edges) to offset. Double-click repeats the last offset. "
                      "Alt allows overlap.",
                  .cursor = ToolCursor::Offset,
                  .hover = hover_};
    if (const auto* operating = std::get_if<Operating>(&phase_)) {
      for (const Segment& line : operating->preview) preview_line(view.preview, line);
      view.vcb_value = format_model_length(session, std::abs(operating->distance));
      view.status = "Move to set the offset, click or type a distance.";
      view.inference = operating->snap;
    }
    if (allow_overlap_) view.status += " (allow overlap)";
    return view;
  }

  std::vector<ToolOption> options(const Session&) const override {
    return {{"overlap", "Allow overlap", BoolOption{allow_overlap_}, "Alt"}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name != "overlap") return Tool::set_option(session, name, value);
    allow_overlap_ = QM_TRY(parse_on_off(name, value));
    update_preview(session);
    return {};
  }

 private:
  struct Idle {};
  /// The offset follows the pointer until a click, a release after a drag or a typed distance.
  using Operating = OffsetInProgress;
  using Phase = std::variant<Idle, Operating>;

  OffsetOverlap overlap() const { return allow_overlap_ ? OffsetOverlap::Allow : OffsetOverlap::Trim; }

  EngineResult<> begin(Session& session, const PointerEvent& event) {
    repeat_distance_ = session.last_offset;
    press_committed_ = false;
    allow_overlap_ |= event.alt;
    if (const std::optional<PlanarChain> chain = selected_chain(session)) {
      phase_ = QM_TRY(begin_offset(*chain, {chain->points, {}}, chain->normal));
    } else {
      const std::optional<PickHit> hit = pick_face(session, event);
      hover_ = source_of(hit);
      const std::optional<FaceId> id = context_face_of(session, hit);
      if (!id) return failed("click a face of the open context (or select coplanar edges)");
      const Face& face = open_entities(session).faces.at(*id);
      phase_ = QM_TRY(begin_offset(*id, face_points(open_entities(session), face), face.plane.normal));
    }
    follow(session, std::get<Operating>(phase_), event);
    return {};
  }

  EngineResult<> pointer_while_offsetting(Session& session, Operating& operating, const PointerEvent& event) {
    switch (event.kind) {
      case PointerKind::Drag: operating.dragged = true; [[fallthrough]];
      case PointerKind::Move: follow(session, operating, event); return {};
      case PointerKind::Down: return press_again(session, operating, event);
      case PointerKind::Up:
        if (!operating.dragged) return {};
        follow(session, operating, event);
        return operating.has_moved() ? commit(session, operating.target, operating.distance) : EngineResult<>();
      default: return {};
    }
  }

  EngineResult<> press_again(Session& session, Operating& operating, const PointerEvent& event) {
    follow(session, operating, event);
    if (!operating.has_moved()) {
      phase_ = Idle{};
    } else if (!operating.preview.empty()) {
      QM_TRY(commit(session, operating.target, operating.distance));
      press_committed_ = true;
    }
    return {};
  }

  /// The two clicks of a double click have by now made an offset of their own, which gives way to the repeated one.
  EngineResult<> repeat(Session& session, const PointerEvent& event) {
    if (!repeat_distance_) return {};
    if (std::exchange(press_committed_, false)) {
      if (!step_.take_back(session)) return {};
      session.last_offset = repeat_distance_;
    }
    phase_ = Idle{};
    const std::optional<FaceId> face = context_face_of(session, pick_face(session, event));
    return face ? commit(session, *face, *repeat_distance_) : EngineResult<>();
  }

  void follow(Session& session, Operating& operating, const PointerEvent& event) {
    const InferenceResult inference = pick_inference(session, event);
    if (const auto point = operating.point_for(session, inference, event.ray)) operating.measure_to(*point);
    operating.snap = is_point_snap(inference.kind) ? std::optional(inference) : std::nullopt;
    update_preview(session);
  }

  void update_preview(const Session& session) {
    auto* operating = std::get_if<Operating>(&phase_);
    if (!operating) return;
    operating->preview.clear();
    const auto lines = offset_polylines(session, operating->target, operating->distance, overlap());
    if (!lines) return;
    const Mat4 to_world = edit_context_transform(session);
    for (const auto& [points, closed] : *lines) {
      for (const auto& [a, b] : polyline_segments(points, closed)) {
        operating->preview.push_back({mat4_transform_point(to_world, a), mat4_transform_point(to_world, b)});
      }
    }
  }

  /// Ends the operation in progress, if any, when the offset is made.
  EngineResult<> commit(Session& session, const OffsetTarget& target, double distance) {
    last_ = QM_TRY(step_.commit(session, "Offset", [&] { return run_offset(session, {target, distance, overlap()}); }));
    phase_ = Idle{};
    return {};
  }

  bool allow_overlap_ = false;
  bool press_committed_ = false;           ///< The latest press drew an offset, and the pointer has not moved since.
  std::optional<double> repeat_distance_;  ///< That of the session's last offset, as of the press that began this one.
  std::optional<IndexSource> hover_;
  Phase phase_;
  /// What the newest step made, while a typed distance may still change it: in every phase, as the step is.
  std::optional<Offset> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_offset_tool(Session&) { return std::make_unique<OffsetTool>(); }

}  // namespace qm
