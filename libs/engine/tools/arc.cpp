// The arc tools. Each takes three clicks, and lets a typed value change the arc that it drew last.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/drawing_plane.h"
#include "engine/edit_context.h"
#include "engine/editing/drawing.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/tools/dial.h"
#include "engine/tools/feedback.h"
#include "engine/tools/typed_values.h"
#include "model/core/tolerances.h"
#include "model/edit/arcs.h"

namespace qm {
namespace {

/// Radians.
constexpr double kSmallestSweep = 1e-6;
constexpr double kLargestSweep = kTau - kSmallestSweep;

constexpr double kHalfCirclePixels = 8;

constexpr std::string_view kNoArcYet = "draw an arc first";

/// The count of "12s". Unlike a circle, an arc may have only one or two segments.
std::optional<std::uint32_t> typed_segments(std::string_view text) {
  constexpr std::size_t kMaxDigits = 6;
  text = trim(text);
  if (!text.ends_with('s') && !text.ends_with('S')) return std::nullopt;
  const std::string_view digits = text.substr(0, text.size() - 1);
  if (digits.size() > kMaxDigits || digits.find_first_not_of("0123456789") != digits.npos) return std::nullopt;
  const std::uint32_t count = parse_count(digits).value_or(0);
  return count >= 1 && count <= kMaxArcSegments ? std::optional(count) : std::nullopt;
}

struct ArcKind {
  std::string_view id;
  std::string_view label;  ///< Of the undo step.
  ArcForm form = ArcForm::Open;
};

/// The clicks, the number of segments and the drawing. All points are in the world.
class ArcTool : public Tool {
 public:
  explicit ArcTool(const ArcKind& kind) : kind_(kind) {}

  std::string_view id() const final { return kind_.id; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) final {
    cursor_ = track_pointer(session, event, anchor(), first_ ? pointer_plane() : std::nullopt);
    if (second_) size_ = size_at_pointer();
    if (event.kind != PointerKind::Down) return {};
    if (second_) return commit(session, size_);
    if (!first_) {
      first_ = lock_.place(cursor_->inference);
    } else if (distance(first_->point, cursor_->point) > kTolerance) {
      second_ = cursor_->point;
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) final {
    return lock_.key(event, first_ && !second_ ? &*first_ : nullptr);
  }

  EngineResult<> value(Session& session, std::string_view text) final {
    const std::optional<std::uint32_t> segments = typed_segments(text);
    if (!segments) return take_value(session, text);
    segments_ = *segments;
    return first_ || !last_ ? EngineResult<>() : redraw(session, last_->size);
  }

  void cancel(Session&) final {
    first_.reset();
    second_.reset();
    size_ = 0;
  }

  std::optional<Vec3> anchor() const final { return first_ && !second_ ? first_->point : second_; }

  ToolView view(const Session& session) const final {
    ToolView view{.vcb_label = "Segments", .vcb_value = fmt::to_string(segments_), .cursor = ToolCursor::Arc};
    if (cursor_) show_inference(view, cursor_->inference);
    if (second_) preview_arc(view.preview);
    describe(session, view);
    return view;
  }

 protected:
  /// All that an arc is made from.
  struct Clicks {
    PlacedPoint first;
    Vec3 second;
    Vec3 third;
    double size;
  };

  /// None when the clicks give no arc.
  virtual std::optional<ArcPlacement> arc_of(const Clicks& clicks) const = 0;

  /// The plane that holds the pointer once the first point is placed.
  virtual std::optional<Plane> pointer_plane() const { return std::nullopt; }

  virtual double size_at_pointer() const { return 0; }

  /// Takes a typed value that is no number of segments.
  virtual EngineResult<> take_value(Session& session, std::string_view text) = 0;

  /// Adds the texts and the helping lines of the present phase.
  virtual void describe(const Session& session, ToolView& view) const = 0;

  /// The arc in the open context. Where that is stretched it cannot be the same arc, but it keeps its ends and middle.
  virtual ArcPlacement carried(const ArcPlacement& arc, const Mat4& to_context) const {
    const auto point_at = [&](double share) {
      return mat4_transform_point(to_context, rotate_about_axis(arc.start, arc.center, arc.normal, arc.angle * share));
    };
    const ArcPlacement same = transform_arc_placement(arc, to_context);
    if (distance(arc_end_point(same), point_at(1)) <= kTolerance) return same;
    return arc_through_points(point_at(0), point_at(0.5), point_at(1)).value_or(same);
  }

  EngineResult<> commit(Session& session, double size) {
    const Clicks clicks = clicks_with(size);
    const std::optional<ArcPlacement> arc = arc_of(clicks);
    if (!arc) return unusable_value("the arc has no size");
    QM_TRY(step_.commit(session, kind_.label, [&] { return draw(session, *arc); }));
    last_ = clicks;
    cancel(session);
    return {};
  }

  /// Replaces the last arc, which there must be.
  EngineResult<> redraw(Session& session, double size) {
    Clicks clicks = last_.value();
    clicks.size = size;
    const std::optional<ArcPlacement> arc = arc_of(clicks);
    if (!arc) return unusable_value("the bulge must not be 0");
    QM_TRY(step_.amend(session, unusable_value_text("the last arc can no longer be changed"),
                       [&] { return draw(session, *arc); }));
    last_ = clicks;
    return {};
  }

  /// Shows the line from the first point to the pointer, and gives its length.
  double show_first_leg(ToolView& view, LineStyle style) const {
    preview_rubber_band(view.preview, {first_->point, cursor_->point}, cursor_->inference, style);
    return distance(first_->point, cursor_->point);
  }

  std::optional<DrawingCursor> cursor_;
  std::optional<PlacedPoint> first_;
  std::optional<Vec3> second_;
  double size_ = 0;  ///< Signed: the sweep in radians, or the bulge.
  std::optional<Clicks> last_;

 private:
  Clicks clicks_with(double size) const { return {*first_, *second_, cursor_.value().point, size}; }

  EngineResult<Drawn> draw(Session& session, const ArcPlacement& arc) const {
    return add_arc(session, carried(arc, world_to_context_transform(session)), segments_, kind_.form);
  }

  void preview_arc(ToolPreview& preview) const {
    const std::optional<ArcPlacement> arc = arc_of(clicks_with(size_));
    if (!arc) return;
    auto points = arc_points(*arc, segments_);
    if (!points) return;
    if (kind_.form == ArcForm::Open) return preview_polyline(preview, *points);
    points->insert(points->begin(), arc->center);
    preview_shape(preview, *points);
  }

  ArcKind kind_;
  std::uint32_t segments_ = 12;
  PlaneLock lock_;
  AmendableStep step_;
};

/// The centre, the start and then the sweep.
class CentreArcTool final : public ArcTool {
 public:
  using ArcTool::ArcTool;

 private:
  std::optional<ArcPlacement> arc_of(const Clicks& clicks) const override {
    if (std::abs(clicks.size) <= kSmallestSweep) return std::nullopt;
    return ArcPlacement{clicks.first.point, clicks.first.normal, clicks.second, clicks.size};
  }

  /// It keeps its centre, its start and its plane.
  ArcPlacement carried(const ArcPlacement& arc, const Mat4& to_context) const override {
    ArcPlacement local = transform_arc_placement(arc, to_context);
    local.normal = mat4_transform_normal(to_context, arc.normal).value_or(local.normal);
    return local;
  }

  std::optional<Plane> pointer_plane() const override { return first_->plane(); }

  /// The sweep follows the pointer past half a turn, and never snaps to no turn or a whole one.
  double size_at_pointer() const override {
    const auto [centre, normal] = *first_;
    const double angle = signed_angle_about_axis(*second_ - centre, cursor_->point - centre, normal);
    const double sweep = std::clamp(angle + kTau * std::round((size_ - angle) / kTau), -kLargestSweep, kLargestSweep);
    const double snapped = snapped_angle(sweep, cursor_->inference);
    return snapped == 0 || std::abs(snapped) > kLargestSweep ? sweep : snapped;
  }

  EngineResult<> take_value(Session& session, std::string_view text) override {
    if (first_ && !second_) return type_radius(session, text);
    const double degrees = QM_TRY(parse_angle(text));
    if (!(std::abs(degrees) > 1e-6 && std::abs(degrees) < 360)) {
      return unusable_value("the angle must be between -360 and 360 degrees");
    }
    if (second_) return commit(session, to_radians(size_ < 0 ? -degrees : degrees));
    if (!last_) return unusable_value(kNoArcYet);
    const double sweep = to_radians(last_->size < 0 ? -degrees : degrees);
    return std::abs(sweep) > kSmallestSweep ? redraw(session, sweep) : unusable_value("the arc has no size");
  }

  EngineResult<> type_radius(const Session& session, std::string_view text) {
    const std::optional<double> radius = length_or_radius(QM_TRY(parse_typed_point(session.model, text)));
    if (!radius) return unusable_value(text);
    if (std::abs(*radius) <= kTolerance) return unusable_value("zero radius");
    const auto [centre, normal] = *first_;
    const auto direction = vec3_normalize_checked(perpendicular_part(cursor_->point - centre, normal));
    second_ = centre + direction.value_or(plane_axes_for_normal(normal).x) * std::abs(*radius);
    return {};
  }

  void describe(const Session& session, ToolView& view) const override {
    if (second_) {
      preview_line(view.preview, {first_->point, *second_}, kOutlineColor, LineStyle::Dashed);
      view.vcb_label = "Angle";
      view.vcb_value = format_degrees(size_);
      view.status = "Select end point, or type the angle.";
    } else if (first_) {
      view.vcb_label = "Radius";
      view.vcb_value = format_model_length(session, show_first_leg(view, LineStyle::Dashed));
      view.status = "Select start point, or type the radius.";
    } else {
      view.status = "Select center point. Arrow keys choose the plane; type 12s to change the segments.";
    }
  }
};

/// The two ends and then the bulge.
class TwoPointArcTool final : public ArcTool {
 public:
  TwoPointArcTool() : ArcTool({"two_point_arc", "2 Point Arc"}) {}

 private:
  std::optional<ArcPlacement> arc_of(const Clicks& clicks) const override {
    return arc_from_bulge(clicks.first.point, clicks.second, clicks.first.normal, clicks.size);
  }

  std::optional<ChordFrame> frame() const {
    return second_ ? chord_frame(first_->point, *second_, first_->normal) : std::nullopt;
  }

  double half_chord() const { return distance(first_->point, *second_) / 2; }

  std::optional<Plane> pointer_plane() const override {
    return frame() ? plane_from_point_normal(first_->point, frame()->normal) : std::nullopt;
  }

  double size_at_pointer() const override {
    if (!frame()) return size_;
    const double bulge = dot(cursor_->point - midpoint(first_->point, *second_), frame()->side);
    const bool near_half_circle = std::abs(std::abs(bulge) - half_chord()) <= kHalfCirclePixels * cursor_->pixel_size;
    return near_half_circle && !is_point_snap(cursor_->inference.kind) ? std::copysign(half_chord(), bulge) : bulge;
  }

  EngineResult<> take_value(Session& session, std::string_view text) override {
    if (first_ && !second_) {
      second_ = QM_TRY(typed_end_point(session.model, text, {first_->point, cursor_->point}, "type one length"));
      return {};
    }
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    if (!length_or_radius(entry)) return unusable_value(text);
    if (second_) {
      const std::optional<double> bulge = typed_bulge(entry, 2 * half_chord(), size_);
      return bulge ? commit(session, *bulge) : unusable_value("the radius is shorter than half the chord");
    }
    if (!last_) return unusable_value(kNoArcYet);
    const std::optional<double> bulge = typed_bulge(entry, distance(last_->first.point, last_->second), last_->size);
    return bulge ? redraw(session, *bulge) : unusable_value("that value doesn't fit the last arc");
  }

  /// The bulge for a typed bulge or radius, on the side of the one that is `shown` unless the value is negative.
  static std::optional<double> typed_bulge(const TypedEntry& entry, double chord, double shown) {
    const double value = length_or_radius(entry).value() * (shown < 0 ? -1 : 1);
    return std::holds_alternative<TypedRadius>(entry) ? minor_arc_bulge(chord, value) : value;
  }

  void describe(const Session& session, ToolView& view) const override {
    if (second_) {
      if (std::abs(std::abs(size_) - half_chord()) <= kTolerance) view.tooltip = "Half Circle";
      view.vcb_label = "Bulge";
      view.vcb_value = format_model_length(session, std::abs(size_));
      view.status = "Select bulge amount, or type a bulge, a radius (2r) or segments (12s).";
    } else if (first_) {
      view.vcb_label = "Length";
      view.vcb_value = format_model_length(session, show_first_leg(view, LineStyle::Solid));
      view.status = "Select end point, or type the chord length.";
    } else {
      view.status = "Select start point. Arrow keys choose the plane; type 12s to change the segments.";
    }
  }
};

/// The start, a point on the way and the end.
class ThreePointArcTool final : public ArcTool {
 public:
  ThreePointArcTool() : ArcTool({"three_point_arc", "3 Point Arc"}) {}

 private:
  std::optional<ArcPlacement> arc_of(const Clicks& clicks) const override {
    return arc_through_points(clicks.first.point, clicks.second, clicks.third);
  }

  EngineResult<> take_value(Session&, std::string_view) override {
    return unusable_value("type the number of segments, like 12s");
  }

  void describe(const Session&, ToolView& view) const override {
    if (first_ && !second_) show_first_leg(view, LineStyle::Dashed);
    view.status = second_ ? "Select end point." : first_ ? "Select a point on the arc." : "Select start point.";
  }
};

}  // namespace

NewTool new_arc_tool(Session&) { return std::make_unique<CentreArcTool>(ArcKind{"arc", "Arc"}); }

NewTool new_pie_tool(Session&) { return std::make_unique<CentreArcTool>(ArcKind{"pie", "Pie", ArcForm::Pie}); }

NewTool new_two_point_arc_tool(Session&) { return std::make_unique<TwoPointArcTool>(); }

NewTool new_three_point_arc_tool(Session&) { return std::make_unique<ThreePointArcTool>(); }

}  // namespace qm
