// The freehand tool: a stroke of the pointer becomes a chain of edges or, when it comes back to its start, a face.

#include <utility>

#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "geom/simplify.h"

namespace qm {
namespace {

constexpr double kSamplePixels = 3;
constexpr double kClosingPixels = 10;
constexpr double kThinningPixels = 1.5;

/// Thins out at least two samples of the world and draws them.
EngineResult<> draw_samples(Session& session, std::vector<Vec3> points, double pixel_size) {
  const bool closed = points.size() >= 4 && distance(points.front(), points.back()) <= kClosingPixels * pixel_size;
  if (closed) points.back() = points.front();
  points = simplify_polyline(points, kThinningPixels * pixel_size);
  if (closed) points.pop_back();
  if (closed && points.size() < 3) return {};
  QM_TRY(
      transact(session, "Freehand", [&] { return draw_stroke(session, points_to_context(session, points), closed); }));
  return {};
}

class FreehandTool final : public Tool {
 public:
  std::string_view id() const override { return "freehand"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    using enum PointerKind;
    cursor_ = track_pointer(session, event, std::nullopt, plane_);
    const bool drawing = points_.size() > 1;
    if (event.kind == Move || event.kind == Drag) sample();
    if ((event.kind == Down || event.kind == Up) && drawing) return finish(session);
    if (event.kind == Down) {
      const PlacedPoint first = lock_.place(cursor_->inference);
      plane_ = first.plane();
      points_ = {first.point};
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return lock_.key(event); }

  void cancel(Session&) override {
    points_.clear();
    plane_.reset();
  }

  std::optional<Vec3> anchor() const override { return points_.empty() ? std::nullopt : std::optional(points_.back()); }

  ToolView view(const Session&) const override {
    ToolView view{.status = points_.empty() ? "Click and drag to draw a freehand curve. Arrow keys choose the plane."
                                            : "Release (or click) to finish; end on the start point to make a face.",
                  .cursor = ToolCursor::Pencil};
    if (cursor_ && points_.empty()) show_inference(view, cursor_->inference);
    preview_polyline(view.preview, points_);
    return view;
  }

 private:
  void sample() {
    if (!plane_ || points_.size() >= kMaxStrokePoints) return;
    if (distance(points_.back(), cursor_->point) >= kSamplePixels * cursor_->pixel_size) {
      points_.push_back(cursor_->point);
    }
  }

  EngineResult<> finish(Session& session) {
    sample();
    plane_.reset();
    return draw_samples(session, std::exchange(points_, {}), cursor_->pixel_size);
  }

  PlaneLock lock_;
  std::optional<DrawingCursor> cursor_;
  std::optional<Plane> plane_;  ///< Of the stroke in progress.
  std::vector<Vec3> points_;
};

}  // namespace

NewTool new_freehand_tool(Session&) { return std::make_unique<FreehandTool>(); }

}  // namespace qm
