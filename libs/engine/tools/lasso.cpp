// The lasso tool: a clockwise loop selects what is inside it, and a counter-clockwise one all that it touches.

#include "engine/editing/lasso.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/picking.h"
#include "engine/tools/feedback.h"
#include "engine/tools/select.h"
#include "engine/tools/tool_targets.h"
#include "geom/polygon.h"

namespace qm {
namespace {

constexpr double kSamplePixels = 2;
constexpr double kClickPixels = 4;

/// The loop as it is dragged.
struct DraggedLoop {
  double depth;  ///< How far along its rays it is shown.
  std::vector<Ray> rays{};
  std::vector<Vec2> on_screen{};

  void add(const PointerEvent& event) {
    const Vec2 point{event.x, event.y};
    if (rays.size() == kMaxLassoPoints || (!rays.empty() && distance(on_screen.back(), point) < kSamplePixels)) return;
    rays.push_back(event.ray);
    on_screen.push_back(point);
  }

  /// On the screen y grows downwards, so a positive area is a clockwise loop.
  LassoMode mode() const { return polygon_area_2d(on_screen) > 0 ? LassoMode::Window : LassoMode::Crossing; }

  bool is_click() const {
    return std::ranges::all_of(on_screen,
                               [&](Vec2 point) { return distance(point, on_screen.front()) < kClickPixels; });
  }

  /// Rays that all start in one place come from an eye; otherwise the view is parallel.
  std::optional<LassoProjection> projection() const {
    const Ray& first = rays.front();
    const double slack = (length(first.origin) + 1) * 1e-6;
    Vec3 sum;
    for (const Ray& ray : rays) {
      if (distance(ray.origin, first.origin) > slack) return lasso_projection(first.direction);
      sum += ray.direction;
    }
    return lasso_projection(length(sum) > 1e-9 ? sum : first.direction, first.origin);
  }

  /// What it takes; none when it encloses no area.
  std::optional<std::vector<EntityId>> hits(const Session& session) const {
    constexpr double kSmallestArea = 1e-6;
    const std::optional<LassoProjection> view = projection();
    if (!view) return std::nullopt;
    std::vector<Vec2> loop;
    for (const Ray& ray : rays) {
      const auto flat = lasso_project(*view, view->eye ? *view->eye + ray.direction : ray.origin);
      if (flat) loop.push_back(*flat);
    }
    if (!(std::abs(polygon_area_2d(loop)) > kSmallestArea)) return std::nullopt;
    return lasso_collect(session, *view, loop, mode());
  }

  void show(ToolPreview& preview) const {
    std::vector<Vec3> points;
    for (const Ray& ray : rays) points.push_back(ray.at(depth));
    preview_polyline(preview, points, kCarriedColor,
                     mode() == LassoMode::Window ? LineStyle::Solid : LineStyle::Dashed);
    if (points.size() > 2) preview_line(preview, {points.back(), points.front()}, kCarriedColor, LineStyle::Dashed);
  }
};

/// The distance of what is under the pointer, so that the loop is drawn near it.
double depth_under(const Session& session, const PointerEvent& event) {
  constexpr double kDepthInEmptySpace = 100;
  const std::optional<PickHit> hit = pick_entity(session, event);
  const double depth = hit ? distance(event.ray.origin, hit->point) : 0;
  return depth > 0.001 && std::isfinite(depth) ? depth : kDepthInEmptySpace;
}

std::vector<EntityId> clicked_entity(const Session& session, const PointerEvent& event) {
  const std::optional<PickHit> hit = pick_entity(session, event);
  const std::optional<EntityId> target = hit ? pick_in_context(session, hit->source) : std::nullopt;
  return target ? std::vector{*target} : std::vector<EntityId>{};
}

class LassoTool final : public Tool {
 public:
  std::string_view id() const override { return "lasso"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    using enum PointerKind;
    op_ = select_op_of(event);
    if (event.kind == DoubleClick || event.kind == TripleClick) return {};
    if (event.kind == Down) phase_ = Dragging{DraggedLoop{depth_under(session, event)}};
    auto* dragging = std::get_if<Dragging>(&phase_);
    if (!dragging) {
      if (event.kind == Move) hover_ = source_of(pick_entity(session, event));
      return {};
    }
    dragging->loop.add(event);
    if (event.kind != Up) return {};
    const DraggedLoop loop = std::move(dragging->loop);
    phase_ = NotDragging{};
    if (const auto hits = loop.is_click() ? clicked_entity(session, event) : loop.hits(session)) {
      lasso_apply(session, *hits, op_);
    }
    return {};
  }

  void cancel(Session&) override { *this = {}; }

  ToolView view(const Session&) const override {
    return match(
        phase_,
        [&](const NotDragging&) -> ToolView {
          return {.status =
                      "Drag a loop: clockwise selects what is inside, counter-clockwise what it touches. Ctrl "
                      "adds, Shift toggles, Ctrl+Shift subtracts.",
                  .cursor = select_cursor(op_),
                  .hover = hover_};
        },
        [&](const Dragging& dragging) {
          const DraggedLoop& loop = dragging.loop;
          ToolView view{.status = loop.mode() == LassoMode::Window
                                      ? "Clockwise: selects what is entirely inside the loop. Release to select."
                                      : "Counter-clockwise: selects everything the loop touches. Release to select.",
                        .cursor = select_cursor(op_)};
          loop.show(view.preview);
          return view;
        });
  }

 private:
  struct NotDragging {};
  /// From the press to the release.
  struct Dragging {
    DraggedLoop loop;
  };
  using Phase = std::variant<NotDragging, Dragging>;

  SelectOp op_ = SelectOp::Replace;
  std::optional<IndexSource> hover_;  ///< Shown while not dragging, and kept through a drag.
  Phase phase_;
};

}  // namespace

NewTool new_lasso_tool(Session&) { return std::make_unique<LassoTool>(); }

}  // namespace qm
