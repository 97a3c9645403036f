// The arc tools. Each takes three clicks, and lets a typed value change the arc that it drew last.

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.h"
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
// A whole turn would put the end on the start again, so the sweep stops just short of it.
constexpr double kLargestSweep = kTau - kSmallestSweep;

// How near the bulge must come to a half circle, as seen on the screen, to snap to it.
constexpr double kHalfCirclePixels = 8;

constexpr std::string_view kNoArcYet = "draw an arc first";

/// The count of "12s". Unlike a circle, an arc may have only one or two segments.
std::optional<std::uint32_t> typed_segments(std::string_view text) {
  constexpr std::size_t kMaxDigits = 6;
  text = trim(text);
  if (!text.ends_with('s') && !text.ends_with('S')) return std::nullopt;
  const std::string_view digits = text.substr(0, text.size() - 1);
  // Entries such as "-12s" or "1.5s" are no segment count and go on to the tool as an ordinary
  // value. At most six digits keep the number within 32 bits.
  if (digits.size() > kMaxDigits || digits.find_first_not_of("0123456789") != digits.npos) return std::nullopt;
  // A bare "s" has no wrong digit to fail on; its count of 0 is refused by the range test below.
  const std::uint32_t count = parse_count(digits).value_or(0);
  return count >= 1 && count <= kMaxArcSegments ? std::optional(count) : std::nullopt;
}

struct ArcKind {
  std::string_view id;
  std::string_view label;  ///< Of the undo step.
  // Also decides the preview: an open arc is shown as the curve alone, any other form as an
  // outline through the centre.
  ArcForm form = ArcForm::Open;
};

/// The clicks, the number of segments and the drawing. All points are in the world.
class ArcTool : public Tool {
 public:
  explicit ArcTool(const ArcKind& kind) : kind_(kind) {}

  std::string_view id() const final { return kind_.id; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) final {
    cursor_ = track_pointer(session, event, anchor(), pointer_plane());
    auto* two = std::get_if<TwoPoints>(&phase_);
    // Brought up to date before the click is looked at, so that `commit` takes the size at this
    // very point and not that of the last move.
    if (two) two->size = size_at_pointer(*two);
    if (event.kind != PointerKind::Down) return {};
    if (two) return commit(session, *two, two->size);
    if (const auto* one = std::get_if<OnePoint>(&phase_)) {
      // A second click on the first point is ignored and the tool keeps waiting, because two equal
      // points give neither a radius nor a chord.
      if (distance(one->first.point, cursor_->point) > kTolerance) phase_ = TwoPoints{one->first, cursor_->point};
    } else {
      phase_ = OnePoint{lock_.place(cursor_->inference)};
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) final {
    auto* one = std::get_if<OnePoint>(&phase_);
    // Only while the first point stands alone may its plane still be turned. In the other phases
    // the lock gets null, so points already clicked keep their plane.
    return lock_.key(event, one ? &one->first : nullptr);
  }

  EngineResult<> value(Session& session, std::string_view text) final {
    const std::optional<std::uint32_t> segments = typed_segments(text);
    if (!segments) return take_value(session, text);
    // The count is kept for the arcs that follow. Between arcs it also redraws the last one at its
    // old size; while an arc is being clicked it changes only that one.
    segments_ = *segments;
    return std::holds_alternative<NoPoint>(phase_) && last_ ? redraw(session, last_->size) : EngineResult<>();
  }

  // `last_` stays, so a typed value can still change the last arc after Escape. `commit` relies on
  // this too, as it cancels right after setting `last_`.
  void cancel(Session&) final { phase_ = NoPoint{}; }

  std::optional<Vec3> anchor() const final {
    return match(
        phase_, [](const NoPoint&) -> std::optional<Vec3> { return std::nullopt; },
        [](const OnePoint& one) -> std::optional<Vec3> { return one.first.point; },
        [](const TwoPoints& two) -> std::optional<Vec3> { return two.second; });
  }

  ToolView view(const Session& session) const final {
    // The box starts out with the segments. `describe` runs last and may put a length or an angle
    // there instead.
    ToolView view{.vcb_label = "Segments", .vcb_value = fmt::to_string(segments_), .cursor = ToolCursor::Arc};
    if (cursor_) show_inference(view, cursor_->inference);
    if (const auto* two = std::get_if<TwoPoints>(&phase_)) preview_arc(view.preview, *two);
    describe(session, view);
    return view;
  }

 protected:
  struct NoPoint {};
  /// The first point fixes the plane: the centre of an arc or a pie, or the start of the others.
  struct OnePoint {
    PlacedPoint first;
  };
  /// The second point is placed too, and the pointer gives the size.
  struct TwoPoints {
    PlacedPoint first;
    Vec3 second;
    double size = 0;  ///< Signed: the sweep in radians, or the bulge.
  };
  using Phase = std::variant<NoPoint, OnePoint, TwoPoints>;

  /// All that an arc is made from.
  struct Clicks {
    PlacedPoint first;
    Vec3 second;
    // Where the pointer was at the commit. Only the three-point arc is built from it; the others
    // use `size`.
    Vec3 third;
    double size;
  };

  /// None when the clicks give no arc.
  virtual std::optional<ArcPlacement> arc_of(const Clicks& clicks) const = 0;

  /// The plane that holds the pointer in the present phase.
  virtual std::optional<Plane> pointer_plane() const { return std::nullopt; }

  // Stays 0 for an arc that needs no size, such as the one through three points.
  virtual double size_at_pointer(const TwoPoints&) const { return 0; }

  /// Takes a typed value that is no number of segments.
  virtual EngineResult<> take_value(Session& session, std::string_view text) = 0;

  /// Adds the texts and the helping lines of the present phase.
  virtual void describe(const Session& session, ToolView& view) const = 0;

  /// The arc in the open context. Where that is stretched it cannot be the same arc, but it keeps its ends and middle.
  virtual ArcPlacement carried(const ArcPlacement& arc, const Mat4& to_context) const {
    // `share` runs from 0 at the start to 1 at the end: on a quarter turn, 0.5 is the point at 45
    // degrees.
    const auto point_at = [&](double share) {
      return mat4_transform_point(to_context, rotate_about_axis(arc.start, arc.center, arc.normal, arc.angle * share));
    };
    const ArcPlacement same = transform_arc_placement(arc, to_context);
    // After a move, a turn or an even scaling the carried arc still ends where the carried end
    // point lies. An uneven scaling would make an ellipse of the circle, so a new arc is laid
    // through the carried start, middle and end. If those three give no arc, `same` has to do.
    if (distance(arc_end_point(same), point_at(1)) <= kTolerance) return same;
    return arc_through_points(point_at(0), point_at(0.5), point_at(1)).value_or(same);
  }

  EngineResult<> commit(Session& session, const TwoPoints& two, double size) {
    const Clicks clicks = clicks_with(two, size);
    const std::optional<ArcPlacement> arc = arc_of(clicks);
    if (!arc) return unusable_value("the arc has no size");
    // A failure returns here with the clicks still in place, so the user can try again. `last_`
    // and the phase change only once the arc is in the model.
    QM_TRY(step_.commit(session, kind_.label, [&] { return draw(session, *arc); }));
    last_ = clicks;
    cancel(session);
    return {};
  }

  /// Replaces the last arc, which there must be.
  EngineResult<> redraw(Session& session, double size) {
    Clicks clicks = last_.value();
    // Only the size is replaced. A new segment count comes this way too, with the old size,
    // because `draw` reads `segments_`.
    clicks.size = size;
    const std::optional<ArcPlacement> arc = arc_of(clicks);
    if (!arc) return unusable_value("the bulge must not be 0");
    QM_TRY(step_.amend(session, unusable_value_text("the last arc can no longer be changed"),
                       [&] { return draw(session, *arc); }));
    // Set only after the amendment has succeeded, so that it goes on describing the arc that is in
    // the model.
    last_ = clicks;
    return {};
  }

  /// Shows the line from the first point to the pointer, and gives its length.
  double show_first_leg(ToolView& view, const OnePoint& one, LineStyle style) const {
    // `cursor_` is present whenever a point is placed: only `pointer` places the first one, and it
    // sets the cursor before that.
    preview_rubber_band(view.preview, {one.first.point, cursor_->point}, cursor_->inference, style);
    return distance(one.first.point, cursor_->point);
  }

  std::optional<DrawingCursor> cursor_;
  Phase phase_;
  /// What the newest step drew, while typed values may still change it: in every phase, as the step is.
  std::optional<Clicks> last_;

 private:
  Clicks clicks_with(const TwoPoints& two, double size) const {
    return {two.first, two.second, cursor_.value().point, size};
  }

  EngineResult<Drawn> draw(Session& session, const ArcPlacement& arc) const {
    // The clicks are in the world, but the arc is added in the open context, so it is converted
    // here, anew for each redraw.
    return add_arc(session, carried(arc, world_to_context_transform(session)), segments_, kind_.form);
  }

  void preview_arc(ToolPreview& preview, const TwoPoints& two) const {
    // The same `arc_of` serves the preview and the commit, so the two agree on which clicks give
    // an arc. Without one nothing is shown.
    const std::optional<ArcPlacement> arc = arc_of(clicks_with(two, two.size));
    if (!arc) return;
    auto points = arc_points(*arc, segments_);
    if (!points) return;
    if (kind_.form == ArcForm::Open) return preview_polyline(preview, *points);
    // With the centre as its first point, the outline runs along both radii as well as the curve.
    points->insert(points->begin(), arc->center);
    preview_shape(preview, *points);
  }

  ArcKind kind_;
  std::uint32_t segments_ = 12;
  PlaneLock lock_;
  // `commit` makes the step and `redraw` changes it, under the label of the tool's kind.
  AmendableStep step_;
};

/// The centre, the start and then the sweep.
class CentreArcTool final : public ArcTool {
 public:
  using ArcTool::ArcTool;

 private:
  std::optional<ArcPlacement> arc_of(const Clicks& clicks) const override {
    // Also catches a click made before the pointer has opened any angle.
    if (std::abs(clicks.size) <= kSmallestSweep) return std::nullopt;
    return ArcPlacement{clicks.first.point, clicks.first.normal, clicks.second, clicks.size};
  }

  /// It keeps its centre, its start and its plane.
  ArcPlacement carried(const ArcPlacement& arc, const Mat4& to_context) const override {
    // No new circle is laid through the carried ends, as the base does for a stretched context,
    // because that could move the centre away from the point clicked.
    ArcPlacement local = transform_arc_placement(arc, to_context);
    local.normal = mat4_transform_normal(to_context, arc.normal).value_or(local.normal);
    return local;
  }

  std::optional<Plane> pointer_plane() const override {
    return match(
        phase_, [](const NoPoint&) -> std::optional<Plane> { return std::nullopt; },
        [](const auto& placed) { return placed.first.plane(); });
  }

  /// The sweep follows the pointer past half a turn, and never snaps to no turn or a whole one.
  double size_at_pointer(const TwoPoints& two) const override {
    const auto [centre, normal] = two.first;
    const double angle = signed_angle_about_axis(two.second - centre, cursor_->point - centre, normal);
    // The measured angle jumps from 180 to -180 degrees at half a turn, so whole turns are added
    // to bring it closest to the sweep of the previous event. After 170, a measured -170 gets
    // round(340 / 360) = 1 turn and becomes 190. After 350, a measured 10 becomes 370 and is cut
    // to just under 360. This works only because `pointer` stores each sweep in the phase.
    const double sweep =
        std::clamp(angle + kTau * std::round((two.size - angle) / kTau), -kLargestSweep, kLargestSweep);
    const double snapped = snapped_angle(sweep, cursor_->inference);
    // If 358 degrees snaps to 360, the 358 is kept, since a whole turn or none at all leaves no
    // arc to draw.
    return snapped == 0 || std::abs(snapped) > kLargestSweep ? sweep : snapped;
  }

  EngineResult<> take_value(Session& session, std::string_view text) override {
    // With only the centre placed the text is a radius; in the other phases it is an angle.
    if (const auto* one = std::get_if<OnePoint>(&phase_)) return type_radius(session, *one, text);
    const double degrees = QM_TRY(parse_angle(text));
    // The test is negated so that NaN, for which both comparisons are false, is refused as well.
    if (!(std::abs(degrees) > 1e-6 && std::abs(degrees) < 360)) {
      return unusable_value("the angle must be between -360 and 360 degrees");
    }
    // A typed angle follows the direction shown: at -40 degrees, typing 90 gives -90, and typing
    // -90 turns the arc the other way, to 90.
    if (const auto* two = std::get_if<TwoPoints>(&phase_))
      return commit(session, *two, to_radians(two->size < 0 ? -degrees : degrees));
    if (!last_) return unusable_value(kNoArcYet);
    // The last arc's direction counts in the same way. As `last_` takes on each new size, typing
    // -90 twice turns the arc over and back again.
    const double sweep = to_radians(last_->size < 0 ? -degrees : degrees);
    // The test in degrees lets smaller sweeps through than this one: 0.00002 degrees passes it but
    // is about 3.5e-7 radians. It is refused here because the message in `redraw` speaks of a
    // bulge.
    return std::abs(sweep) > kSmallestSweep ? redraw(session, sweep) : unusable_value("the arc has no size");
  }

  EngineResult<> type_radius(const Session& session, const OnePoint& one, std::string_view text) {
    const std::optional<double> radius = length_or_radius(QM_TRY(parse_typed_point(session.model, text)));
    if (!radius) return unusable_value(text);
    if (std::abs(*radius) <= kTolerance) return unusable_value("zero radius");
    const auto [centre, normal] = one.first;
    // The pointer gives only the direction, flattened into the plane, and the text gives the
    // distance. With the pointer straight above the centre no direction is left, and the plane's x
    // axis serves. The sign of the radius is dropped.
    const auto direction = vec3_normalize_checked(perpendicular_part(cursor_->point - centre, normal));
    phase_ = TwoPoints{one.first, centre + direction.value_or(plane_axes_for_normal(normal).x) * std::abs(*radius)};
    return {};
  }

  void describe(const Session& session, ToolView& view) const override {
    match(
        phase_,
        [&](const NoPoint&) {
          view.status = "Select center point. Arrow keys choose the plane; type 12s to change the segments.";
        },
        [&](const OnePoint& one) {
          view.vcb_label = "Radius";
          view.vcb_value = format_model_length(session, show_first_leg(view, one, LineStyle::Dashed));
          view.status = "Select start point, or type the radius.";
        },
        [&](const TwoPoints& two) {
          preview_line(view.preview, {two.first.point, two.second}, kOutlineColor, LineStyle::Dashed);
          view.vcb_label = "Angle";
          view.vcb_value = format_degrees(two.size);
          view.status = "Select end point, or type the angle.";
        });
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

  static std::optional<ChordFrame> frame(const TwoPoints& two) {
    return chord_frame(two.first.point, two.second, two.first.normal);
  }

  static double half_chord(const TwoPoints& two) { return distance(two.first.point, two.second) / 2; }

  std::optional<Plane> pointer_plane() const override {
    const auto* two = std::get_if<TwoPoints>(&phase_);
    const std::optional<ChordFrame> chord = two ? frame(*two) : std::nullopt;
    // The second click is not held to the first one's plane, so the chord may leave it. The
    // pointer is therefore held to the plane of the chord's own frame.
    return chord ? plane_from_point_normal(two->first.point, chord->normal) : std::nullopt;
  }

  double size_at_pointer(const TwoPoints& two) const override {
    const std::optional<ChordFrame> chord = frame(two);
    // Without a frame there is no side to measure towards, so the size stays as it was.
    if (!chord) return two.size;
    const double half = half_chord(two);
    // Only the part across the chord counts; moving the pointer along the chord leaves the bulge
    // unchanged.
    const double bulge = dot(cursor_->point - midpoint(two.first.point, two.second), chord->side);
    // A half circle bulges by half its chord. With a half chord of 5 and pixels of 0.05, the reach
    // is 8 * 0.05 = 0.4, so 4.7 becomes 5 and -4.8 becomes -5. A snap to a point takes precedence,
    // so that the arc can pass through that point.
    const bool near_half_circle = std::abs(std::abs(bulge) - half) <= kHalfCirclePixels * cursor_->pixel_size;
    return near_half_circle && !is_point_snap(cursor_->inference.kind) ? std::copysign(half, bulge) : bulge;
  }

  EngineResult<> take_value(Session& session, std::string_view text) override {
    if (const auto* one = std::get_if<OnePoint>(&phase_)) {
      const Vec3 end =
          QM_TRY(typed_end_point(session.model, text, {one->first.point, cursor_->point}, "type one length"));
      phase_ = TwoPoints{one->first, end};
      return {};
    }
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    if (!length_or_radius(entry)) return unusable_value(text);
    if (const auto* two = std::get_if<TwoPoints>(&phase_)) {
      const std::optional<double> bulge = typed_bulge(entry, 2 * half_chord(*two), two->size);
      return bulge ? commit(session, *two, *bulge) : unusable_value("the radius is shorter than half the chord");
    }
    if (!last_) return unusable_value(kNoArcYet);
    // The chord is measured between the stored clicks, because the phase no longer holds them.
    const std::optional<double> bulge = typed_bulge(entry, distance(last_->first.point, last_->second), last_->size);
    return bulge ? redraw(session, *bulge) : unusable_value("that value doesn't fit the last arc");
  }

  /// The bulge for a typed bulge or radius, on the side of the one that is `shown` unless the value is negative.
  static std::optional<double> typed_bulge(const TypedEntry& entry, double chord, double shown) {
    // `take_value` has checked that the entry is a length or a radius; for any other, `value()`
    // would throw.
    const double value = length_or_radius(entry).value() * (shown < 0 ? -1 : 1);
    // On a chord of 8, a radius of 5 gives the flatter of two arcs, with a bulge of 5 - sqrt(25 -
    // 16) = 2, the same as typing 2. A radius of 3 is less than half the chord and gives none.
    return std::holds_alternative<TypedRadius>(entry) ? minor_arc_bulge(chord, value) : value;
  }

  void describe(const Session& session, ToolView& view) const override {
    match(
        phase_,
        [&](const NoPoint&) {
          view.status = "Select start point. Arrow keys choose the plane; type 12s to change the segments.";
        },
        [&](const OnePoint& one) {
          view.vcb_label = "Length";
          view.vcb_value = format_model_length(session, show_first_leg(view, one, LineStyle::Solid));
          view.status = "Select end point, or type the chord length.";
        },
        [&](const TwoPoints& two) {
          // The snap in `size_at_pointer` sets exactly half the chord, so the tooltip appears
          // along with it.
          if (std::abs(std::abs(two.size) - half_chord(two)) <= kTolerance) view.tooltip = "Half Circle";
          view.vcb_label = "Bulge";
          // Shown without its sign: the side can be seen in the preview, and a typed value without
          // a sign keeps to it.
          view.vcb_value = format_model_length(session, std::abs(two.size));
          view.status = "Select bulge amount, or type a bulge, a radius (2r) or segments (12s).";
        });
  }
};

/// The start, a point on the way and the end.
class ThreePointArcTool final : public ArcTool {
 public:
  ThreePointArcTool() : ArcTool({"three_point_arc", "3 Point Arc"}) {}

 private:
  std::optional<ArcPlacement> arc_of(const Clicks& clicks) const override {
    // The three points give the plane as well, so the normal of the first click plays no part, nor
    // does `size`.
    return arc_through_points(clicks.first.point, clicks.second, clicks.third);
  }

  // Segment counts never get here, because `value` takes them first.
  EngineResult<> take_value(Session&, std::string_view) override {
    return unusable_value("type the number of segments, like 12s");
  }

  void describe(const Session&, ToolView& view) const override {
    // The box is left with the segment count that `view` put there, the one value this tool
    // accepts.
    match(
        phase_, [&](const NoPoint&) { view.status = "Select start point."; },
        [&](const OnePoint& one) {
          show_first_leg(view, one, LineStyle::Dashed);
          view.status = "Select a point on the arc.";
        },
        [&](const TwoPoints&) { view.status = "Select end point."; });
  }
};

}  // namespace

NewTool new_arc_tool(Session&) { return std::make_unique<CentreArcTool>(ArcKind{"arc", "Arc"}); }

// A pie is clicked and typed like an arc. Only its id, its label and its form differ.
NewTool new_pie_tool(Session&) { return std::make_unique<CentreArcTool>(ArcKind{"pie", "Pie", ArcForm::Pie}); }

NewTool new_two_point_arc_tool(Session&) { return std::make_unique<TwoPointArcTool>(); }

NewTool new_three_point_arc_tool(Session&) { return std::make_unique<ThreePointArcTool>(); }

}  // namespace qm
