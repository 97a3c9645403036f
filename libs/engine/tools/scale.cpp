// The scale tool: by a grip of the selection's box, or by typed factors or lengths. The box, its grips and all lengths
// are those of the open context.

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/history.h"
#include "engine/lengths.h"
#include "engine/tools/drawing_cursor.h"
#include "engine/tools/feedback.h"
#include "engine/tools/tool_targets.h"
#include "engine/tools/typed_values.h"
#include "geom/box_edges.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

constexpr double kGripPixels = 10;
constexpr double kLargestFactor = 1e6;
// Both limits are exclusive and apply to the size of the factor, so negative factors, which
// mirror, pass as well.
constexpr double kSmallestFactor = 1e-6;
// Stricter than the limit for typed factors: a grip dragged across the origin skips the range in
// which the selection would be all but flattened.
constexpr double kSmallestDraggedFactor = 0.001;

constexpr Rgba8 kBoxColor{200, 30, 30};
constexpr Rgba8 kGripColor{0, 140, 0};
constexpr Rgba8 kHoveredGripColor{255, 0, 0};

/// Indices of axes, ascending.
using AxisList = std::vector<std::size_t>;

AxisList all_axes() { return {0, 1, 2}; }

/// `factor` along `axes`, and 1 along the others.
Vec3 factors_along(const AxisList& axes, double factor) {
  Vec3 factors{1, 1, 1};
  for (const std::size_t axis : axes) factors[axis] = factor;
  return factors;
}

struct Grip {
  Vec3 position;
  AxisList axes;  ///< Those that it scales.
};

/// The corners of the box and the middles of its edges and sides; fewer when it is flat.
std::vector<Grip> grips_of(const Aabb& box) {
  if (box.empty()) return {};
  std::vector<Grip> grips{{box.min, {}}};
  for (const std::size_t axis : all_axes()) {
    if (box.size()[axis] <= kTolerance) continue;
    // The exchange leaves `grips` empty, so the loop walks the old list while the new one is
    // filled.
    for (Grip grip : std::exchange(grips, {})) {
      // Copied before the axis is added: a grip halfway along an axis does not scale that axis.
      Grip middle = grip;
      middle.position[axis] = box.center()[axis];
      grip.axes.push_back(axis);
      grips.insert(grips.end(), {grip, middle, grip});
      // The same grip was inserted at both ends of the three; the first stays at the minimum and
      // this one moves to the maximum.
      grips.back().position[axis] = box.max[axis];
    }
  }
  // What has no axes is the middle of the box, or the lone starting grip when the box has no size
  // at all.
  std::erase_if(grips, [](const Grip& grip) { return grip.axes.empty(); });
  return grips;
}

/// The index of the grip nearest to the pointer, if any is within reach.
std::optional<std::size_t> grip_under(const Session& session, std::span<const Grip> grips, const PointerEvent& event) {
  std::optional<std::size_t> nearest;
  double fewest_pixels = kInfinity;
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const Vec3 point = context_to_world(session, grips[i].position);
    // This is where the ray passes closest to the grip, provided that its direction has unit
    // length.
    const double depth = dot(point - event.ray.origin, event.ray.direction);
    const double pixels = distance(point, event.ray.at(depth)) / pixel_size_at(effective_pick_scale(event), point);
    // Grips behind the ray's origin are passed over, and the negated form also drops NaN
    // distances. Of two equally near grips the first one wins.
    if (!(depth > 0 && pixels <= kGripPixels && pixels < fewest_pixels)) continue;
    fewest_pixels = pixels;
    nearest = i;
  }
  return nearest;
}

/// All of a scaling but its factors.
struct Scaling {
  EntitySet targets;
  Vec3 origin;
  AxisList axes;
  double grip_distance;  ///< From the origin: what one typed length is the new value of.
  Vec3 size;             ///< Of the box: what a length for each axis is the new value of.
};

// Checks all three factors before touching the model, including those left at 1. Dragged and typed
// scalings both end up here, as do amended ones. A NaN factor fails both comparisons and is
// refused as well.
EngineResult<> run_scaling(Session& session, const Scaling& scaling, const Vec3& factors) {
  const auto usable = [](double f) { return std::abs(f) > kSmallestFactor && std::abs(f) < kLargestFactor; };
  if (!usable(factors.x) || !usable(factors.y) || !usable(factors.z)) {
    return failed("the scale factor must be a non-zero number");
  }
  return move_set_transformed(session, scaling.targets, mat4_scale_about_point(scaling.origin, factors));
}

/// A bare number as it is, or else a length as a multiple of `present`.
EngineResult<double> typed_factor(const Model& model, std::string_view text, double present, std::string_view if_flat) {
  // The number is tried first, so "2" doubles whatever the present size is. Text that is not a
  // bare number is read as a length: 3m against a present 1.5m gives 2.
  if (const auto factor = parse_number(text)) return *factor;
  const double wanted = QM_TRY(parse_length(text, model.units.length));
  // Keeps a size of nearly zero out of the division below; a plain factor has already returned and
  // works even then.
  if (present <= kTolerance) return fail(failed_error(if_flat));
  return wanted / present;
}

/// From one value, or from one for each axis of the scaling.
EngineResult<Vec3> typed_factors(const Model& model, std::string_view text, const Scaling& scaling) {
  const std::vector<std::string> parts = split_entry(text);
  // One value gives the same factor for every axis of the scaling. A length is compared with the
  // grip's distance from the origin: at a distance of 5, a length of 10 gives 2.
  if (parts.size() <= 1) {
    return factors_along(scaling.axes,
                         QM_TRY(typed_factor(model, text, scaling.grip_distance, "this grip has no length to scale")));
  }
  // Empty parts are refused before the count is compared with the axes, so a missing value is not
  // taken for a factor of 1.
  if (parts.size() > 3 || std::ranges::any_of(parts, [](const std::string& part) { return trim(part).empty(); })) {
    return failed("type one value per axis, like 2,3 or 2,3,0.5");
  }
  if (parts.size() != scaling.axes.size())
    return failed("this grip scales {0} axes: type {0} values", scaling.axes.size());
  Vec3 factors{1, 1, 1};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Values go to the axes in ascending order: 2,3 on a grip that scales axes 1 and 2 gives (1,
    // 2, 3). Lengths are compared with the box's size along that axis, not with the grip's
    // distance.
    const std::size_t axis = scaling.axes[i];
    factors[axis] =
        QM_TRY(typed_factor(model, parts[i], scaling.size[axis], "the selection has no size along that axis"));
  }
  return factors;
}

class ScaleTool final : public Tool {
 public:
  std::string_view id() const override { return "scale"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Once a grip is held, every event goes to the drag, including the press that ends it.
    if (auto* dragging = std::get_if<Dragging>(&phase_)) return pointer_while_dragging(session, *dragging, event);
    const std::vector<Grip> grips = grips_of(box_.of(session));
    hovered_grip_ = grip_under(session, grips, event);
    hover_ = hover_pick(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (hovered_grip_) {
      // Holding Ctrl at the press switches the option on but never off; it then stays on until it
      // is toggled, set or cancelled.
      about_centre_ |= event.ctrl;
      const Grip& grip = grips[*hovered_grip_];
      // The drag keeps its own copy of the selection, edges and box, so its factor is measured
      // from the state at the press. The uniform option is read here and replaces the grip's axes
      // with all three.
      phase_ = Dragging{session.selection,
                        collect_preview_edges(session, session.selection),
                        box_.of(session),
                        {grip.position, uniform_ ? all_axes() : grip.axes}};
    } else if (session.selection.empty()) {
      tool_target_set(session, event);
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session&, const KeyEvent& event) override {
    if (toggle_on_key(event, "ctrl", about_centre_) == KeyOutcome::Handled) return KeyOutcome::Handled;
    return toggle_on_key(event, "shift", uniform_);
  }

  // A typed value has three meanings, tried in this order: it finishes the drag in progress,
  // changes the last scaling, or, if there is none yet, scales the whole selection.
  EngineResult<> value(Session& session, std::string_view text) override {
    if (const auto* dragging = std::get_if<Dragging>(&phase_)) {
      const Scaling scaling = dragged_scaling(*dragging);
      return commit(session, scaling, QM_TRY(typed_factors(session.model, text, scaling)));
    }
    if (!last_) return scale_whole_selection(session, text);
    // Measured against the stored scaling, whose sizes are from before that step, so a typed
    // length is not compared with the result it is about to replace.
    const Vec3 factors = QM_TRY(typed_factors(session.model, text, *last_));
    return step_.amend(session, "the last scale can no longer be changed",
                       [&] { return run_scaling(session, *last_, factors); });
  }

  // The last scaling and its step are left alone, so a value typed after a cancel still goes to
  // them.
  void cancel(Session&) override {
    phase_ = Idle{};
    about_centre_ = uniform_ = false;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Scale", .cursor = ToolCursor::Scale};
    if (const auto* dragging = std::get_if<Dragging>(&phase_)) {
      show_drag(session, view, *dragging);
      return view;
    }
    const Aabb& box = box_.of(session);
    if (!box.empty()) preview_box(view.preview, box, edit_context_transform(session));
    // preview_box adds one point for each grip, so having no points means that the box is empty or
    // has no size to scale.
    const bool has_grips = !view.preview.points.empty();
    view.status = has_grips ? "Pick a grip. Ctrl scales about the centre, Shift toggles uniform."
                            : "Select the entities to scale.";
    if (!has_grips) view.hover = hover_;
    return view;
  }

  std::vector<ToolOption> options(const Session&) const override {
    return {{"about_center", "About centre", BoolOption{about_centre_}, "Ctrl"},
            {"uniform", "Uniform", BoolOption{uniform_}, "Shift"}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name != "about_center" && name != "uniform") return Tool::set_option(session, name, value);
    (name == "uniform" ? uniform_ : about_centre_) = QM_TRY(parse_on_off(name, value));
    return {};
  }

 private:
  struct Idle {};
  /// A grip was picked; the pointer slides it until a click, or a release after a drag.
  struct Dragging {
    EntitySet targets;
    std::vector<Segment> edges;  ///< In the world.
    Aabb box;
    Grip grip;
    double factor = 1;
    bool dragged = false;
  };
  using Phase = std::variant<Idle, Dragging>;

  /// What stays in place: the middle of the box, or the opposite grip.
  Vec3 origin(const Dragging& dragging) const {
    // The opposite grip is the mirror image through the centre: in a box from 0 to 4, the grip at
    // 4 has its origin at 0. Along an axis that the grip does not scale, it sits in the middle and
    // so does its origin. The option is read at each call, so a toggle during a drag moves the
    // origin.
    return about_centre_ ? dragging.box.center() : 2 * dragging.box.center() - dragging.grip.position;
  }

  // About the centre this is half the distance to the opposite grip, which changes what a typed
  // length means: on a side grip of a box 4 wide, a length of 6 gives 1.5 from the opposite side
  // but 3 about the centre.
  double grip_distance(const Dragging& dragging) const { return distance(origin(dragging), dragging.grip.position); }

  Scaling dragged_scaling(const Dragging& dragging) const {
    return {dragging.targets, origin(dragging), dragging.grip.axes, grip_distance(dragging), dragging.box.size()};
  }

  EngineResult<> pointer_while_dragging(Session& session, Dragging& dragging, const PointerEvent& event) {
    // Comes before the test for the end, so the last press or release counts with its own ray.
    follow(session, dragging, event.ray);
    dragging.dragged |= event.kind == PointerKind::Drag;
    // The release after the first click is not the end unless the pointer was dragged in between;
    // this allows both click, move, click and press, drag, release.
    if (event.kind != PointerKind::Down && !(event.kind == PointerKind::Up && dragging.dragged)) return {};
    // A grip put back where it was makes no step in the history; the drag simply ends.
    if (std::abs(dragging.factor - 1) > 1e-9) {
      return commit(session, dragged_scaling(dragging), factors_along(dragging.grip.axes, dragging.factor));
    }
    phase_ = Idle{};
    return {};
  }

  /// Slides the grip along its line through the origin, to where the ray passes closest.
  void follow(const Session& session, Dragging& dragging, const Ray& ray) const {
    const Vec3 from = context_to_world(session, origin(dragging));
    const Vec3 arm = context_to_world(session, dragging.grip.position) - from;
    // The parameter s is counted in arms from the origin, so it is the factor itself: 1 at the
    // grip's starting place, 2 at twice the distance, -1 mirrored to the other side. With the
    // origin at 0 and the grip at 4, a ray passing closest at 6 gives 1.5.
    const auto nearest = closest_line_parameters(from, arm, ray.origin, ray.direction);
    // An arm without length or a ray that yields no closest point leaves the last factor as it
    // was.
    if (length(arm) <= kTolerance || !nearest) return;
    if (std::abs(nearest->s) > kSmallestDraggedFactor && std::abs(nearest->s) < kLargestFactor) {
      dragging.factor = nearest->s;
    }
  }

  EngineResult<> scale_whole_selection(Session& session, std::string_view text) {
    const Aabb& box = box_.of(session);
    if (box.empty()) return unusable_value("select something to scale");
    if (split_entry(text).size() <= 1 && !parse_number(text)) {
      // Parsed only for its error: text that is no length at all reports that, and a proper length
      // gets the advice to pick a grip.
      QM_TRY(parse_length(text, session.model.units.length));
      return unusable_value("pick a grip first to scale to a length");
    }
    // The centre is used whatever the option says. The diagonal is not needed for this step, where
    // a single length has been refused, but a single length typed afterwards to change the step is
    // compared with it.
    const Scaling scaling{session.selection, box.center(), all_axes(), aabb_diagonal(box), box.size()};
    return commit(session, scaling, QM_TRY(typed_factors(session.model, text, scaling)));
  }

  EngineResult<> commit(Session& session, const Scaling& scaling, const Vec3& factors) {
    QM_TRY(step_.commit(session, "Scale", [&] { return run_scaling(session, scaling, factors); }));
    // Reached only when the step succeeded. After a failure the drag goes on and the earlier
    // scaling is still the one remembered.
    last_ = scaling;
    phase_ = Idle{};
    return {};
  }

  void preview_box(ToolPreview& preview, const Aabb& box, const Mat4& to_world) const {
    for (const auto& [a, b] : box_edges(box)) {
      preview_line(preview, {mat4_transform_point(to_world, a), mat4_transform_point(to_world, b)}, kBoxColor,
                   LineStyle::Dashed);
    }
    const std::vector<Grip> grips = grips_of(box);
    for (std::size_t i = 0; i < grips.size(); ++i) {
      // An empty hovered_grip_ equals no index, so no grip is highlighted then. Otherwise the
      // index relies on grips_of giving the same order for the box as at the last pointer event.
      preview.points.push_back(
          {mat4_transform_point(to_world, grips[i].position), i == hovered_grip_ ? kHoveredGripColor : kGripColor});
    }
  }

  void show_drag(const Session& session, ToolView& view, const Dragging& dragging) const {
    const double factor = dragging.factor;
    const Vec3 fixed = origin(dragging);
    // Read from right to left: the scaling is applied in the open context, where the origin and
    // axes are defined, and the result is then taken to the world.
    const Mat4 scaled =
        edit_context_transform(session) * mat4_scale_about_point(fixed, factors_along(dragging.grip.axes, factor));
    preview_box(view.preview, dragging.box, scaled);
    // The edges were collected in the world, so they go back to the open context before the
    // scaling and return from there.
    preview_carried(view.preview, dragging.edges, scaled * world_to_context_transform(session));
    view.preview.points.push_back({context_to_world(session, fixed), kOutlineColor});
    view.vcb_value = fixed_text(factor, 2);
    // The length is shown without its sign: a factor of -1.5 at a distance of 4 reads as a length
    // of 6, while the value field gets the signed factor.
    view.tooltip = fmt::format("Scale {} ({})", dragging.grip.axes == all_axes() ? "uniform" : "along the grip",
                               format_model_length(session, std::abs(factor) * grip_distance(dragging)));
    view.status =
        "Move to scale, click or type a factor (2, -1 mirrors) or a length (3m). Ctrl: about the centre; Shift: "
        "uniform.";
  }

  bool about_centre_ = false;
  bool uniform_ = false;
  SelectionBox box_;
  // An index into the list that grips_of made at the last pointer event without a drag, not a
  // lasting identity of a grip.
  std::optional<std::size_t> hovered_grip_;
  std::optional<IndexSource> hover_;
  Phase phase_;
  /// What the newest step scaled, while typed values may still change it: in every phase, as the step is.
  std::optional<Scaling> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_scale_tool(Session&) { return std::make_unique<ScaleTool>(); }

}  // namespace qm
