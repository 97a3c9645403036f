// The freehand tool: a stroke of the pointer becomes a chain of edges or, when it comes back to its start, a face.

#include <utility>
#include <variant>

#include "base/overloaded.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "geom/simplify.h"

namespace qm {
namespace {

// Turns pointer movement into a list of world points and draws it as one "Freehand" transaction. A
// press puts the tool into Stroke, Move and Drag events append samples, and a release or a second
// press hands the points to draw_samples through finish. There the list is tested for closure,
// thinned and passed to draw_stroke in context coordinates. The pixel limits are multiplied by the
// cursor's pixel_size, so they follow the zoom.
constexpr double kSamplePixels = 3;
constexpr double kClosingPixels = 10;
constexpr double kThinningPixels = 1.5;

/// Thins out at least two samples of the world and draws them.
EngineResult<> draw_samples(Session& session, std::vector<Vec3> points, double pixel_size) {
  // A loop needs three corners plus the return to the start, hence four samples. With a pixel_size
  // of 0.5 the ends may lie up to 5 units apart.
  const bool closed = points.size() >= 4 && distance(points.front(), points.back()) <= kClosingPixels * pixel_size;
  // The end is made equal to the start before thinning, so the pop_back below removes a duplicate
  // and not a corner.
  if (closed) points.back() = points.front();
  points = simplify_polyline(points, kThinningPixels * pixel_size);
  if (closed) points.pop_back();
  // Thinning can flatten a narrow loop to two points, which bound no face; nothing is drawn and no
  // error is raised.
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
    Stroke* stroke = std::get_if<Stroke>(&phase_);
    cursor_ = track_pointer(session, event, std::nullopt, stroke ? stroke->plane : std::nullopt);
    // A press and release without movement leaves one sample, so the stroke goes on and a later
    // click ends it.
    const bool drawing = stroke && stroke->points.size() > 1;
    if (stroke && (event.kind == Move || event.kind == Drag)) sample(*stroke);
    // This comes before the Down branch, which would otherwise replace the running stroke with a
    // new one.
    if ((event.kind == Down || event.kind == Up) && drawing) return finish(session, *stroke);
    if (event.kind == Down) {
      const PlacedPoint first = lock_.place(cursor_->inference);
      phase_ = Stroke{first.plane(), {first.point}};
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override { return lock_.key(event); }

  void cancel(Session&) override { phase_ = Idle{}; }

  std::optional<Vec3> anchor() const override {
    const Stroke* stroke = std::get_if<Stroke>(&phase_);
    return stroke ? std::optional(stroke->points.back()) : std::nullopt;
  }

  ToolView view(const Session&) const override {
    ToolView view{.cursor = ToolCursor::Pencil};
    match(
        phase_,
        [&](const Idle&) {
          view.status = "Click and drag to draw a freehand curve. Arrow keys choose the plane.";
          if (cursor_) show_inference(view, cursor_->inference);
        },
        [&](const Stroke& stroke) {
          view.status = "Release (or click) to finish; end on the start point to make a face.";
          preview_polyline(view.preview, stroke.points);
        });
    return view;
  }

 private:
  struct Idle {};
  /// From the press on, the pointer leaves samples on the plane of the first one.
  struct Stroke {
    std::optional<Plane> plane;
    std::vector<Vec3> points;  ///< Never empty.
  };
  using Phase = std::variant<Idle, Stroke>;

  void sample(Stroke& stroke) const {
    if (!stroke.plane || stroke.points.size() >= kMaxStrokePoints) return;
    // At a pixel_size of 0.5 a new sample must lie at least 1.5 units from the last.
    if (distance(stroke.points.back(), cursor_->point) >= kSamplePixels * cursor_->pixel_size) {
      stroke.points.push_back(cursor_->point);
    }
  }

  EngineResult<> finish(Session& session, Stroke& stroke) {
    sample(stroke);
    // The points are moved out first because assigning phase_ destroys the object `stroke` refers
    // to. The tool is idle again even if drawing fails.
    std::vector<Vec3> points = std::move(stroke.points);
    phase_ = Idle{};
    return draw_samples(session, std::move(points), cursor_->pixel_size);
  }

  PlaneLock lock_;
  std::optional<DrawingCursor> cursor_;
  Phase phase_;
};

}  // namespace

NewTool new_freehand_tool(Session&) { return std::make_unique<FreehandTool>(); }

}  // namespace qm
