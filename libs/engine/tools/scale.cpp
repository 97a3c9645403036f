// The scale tool: by a grip of the selection's box, or by typed factors or lengths. The box, its grips and all lengths
// are those of the open context.

#include <algorithm>
#include <cmath>
#include <utility>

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
constexpr double kSmallestFactor = 1e-6;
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
    for (Grip grip : std::exchange(grips, {})) {
      Grip middle = grip;
      middle.position[axis] = box.center()[axis];
      grip.axes.push_back(axis);
      grips.insert(grips.end(), {grip, middle, grip});
      grips.back().position[axis] = box.max[axis];
    }
  }
  std::erase_if(grips, [](const Grip& grip) { return grip.axes.empty(); });
  return grips;
}

/// The index of the grip nearest to the pointer, if any is within reach.
std::optional<std::size_t> grip_under(const Session& session, std::span<const Grip> grips, const PointerEvent& event) {
  std::optional<std::size_t> nearest;
  double fewest_pixels = kInfinity;
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const Vec3 point = context_to_world(session, grips[i].position);
    const double depth = dot(point - event.ray.origin, event.ray.direction);
    const double pixels = distance(point, event.ray.at(depth)) / pixel_size_at(effective_pick_scale(event), point);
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

EngineResult<> run_scaling(Session& session, const Scaling& scaling, const Vec3& factors) {
  const auto usable = [](double f) { return std::abs(f) > kSmallestFactor && std::abs(f) < kLargestFactor; };
  if (!usable(factors.x) || !usable(factors.y) || !usable(factors.z)) {
    return failed("the scale factor must be a non-zero number");
  }
  return move_set_transformed(session, scaling.targets, mat4_scale_about_point(scaling.origin, factors));
}

/// A bare number as it is, or else a length as a multiple of `present`.
EngineResult<double> typed_factor(const Model& model, std::string_view text, double present, std::string_view if_flat) {
  if (const auto factor = parse_number(text)) return *factor;
  const double wanted = QM_TRY(parse_length(text, model.units.length));
  if (present <= kTolerance) return fail(failed_error(if_flat));
  return wanted / present;
}

/// From one value, or from one for each axis of the scaling.
EngineResult<Vec3> typed_factors(const Model& model, std::string_view text, const Scaling& scaling) {
  const std::vector<std::string> parts = split_entry(text);
  if (parts.size() <= 1) {
    return factors_along(scaling.axes,
                         QM_TRY(typed_factor(model, text, scaling.grip_distance, "this grip has no length to scale")));
  }
  if (parts.size() > 3 || std::ranges::any_of(parts, [](const std::string& part) { return trim(part).empty(); })) {
    return failed("type one value per axis, like 2,3 or 2,3,0.5");
  }
  if (parts.size() != scaling.axes.size())
    return failed("this grip scales {0} axes: type {0} values", scaling.axes.size());
  Vec3 factors{1, 1, 1};
  for (std::size_t i = 0; i < parts.size(); ++i) {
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
    if (drag_) return pointer_while_dragging(session, event);
    const std::vector<Grip> grips = grips_of(box_.of(session));
    hovered_grip_ = grip_under(session, grips, event);
    hover_ = hover_pick(session, event);
    if (event.kind != PointerKind::Down) return {};
    if (hovered_grip_) {
      about_centre_ |= event.ctrl;
      const Grip& grip = grips[*hovered_grip_];
      drag_ = Drag{session.selection,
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

  EngineResult<> value(Session& session, std::string_view text) override {
    if (drag_) {
      const Scaling scaling = dragged_scaling();
      return commit(session, scaling, QM_TRY(typed_factors(session.model, text, scaling)));
    }
    if (!last_) return scale_whole_selection(session, text);
    const Vec3 factors = QM_TRY(typed_factors(session.model, text, *last_));
    return step_.amend(session, "the last scale can no longer be changed",
                       [&] { return run_scaling(session, *last_, factors); });
  }

  void cancel(Session&) override {
    drag_.reset();
    about_centre_ = uniform_ = false;
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Scale", .cursor = ToolCursor::Scale};
    if (drag_) {
      show_drag(session, view);
      return view;
    }
    const Aabb& box = box_.of(session);
    if (!box.empty()) preview_box(view.preview, box, edit_context_transform(session));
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
  struct Drag {
    EntitySet targets;
    std::vector<Segment> edges;  ///< In the world.
    Aabb box;
    Grip grip;
    double factor = 1;
    bool dragged = false;
  };

  /// What stays in place: the middle of the box, or the opposite grip.
  Vec3 origin() const { return about_centre_ ? drag_->box.center() : 2 * drag_->box.center() - drag_->grip.position; }

  double grip_distance() const { return distance(origin(), drag_->grip.position); }

  Scaling dragged_scaling() const {
    return {drag_->targets, origin(), drag_->grip.axes, grip_distance(), drag_->box.size()};
  }

  EngineResult<> pointer_while_dragging(Session& session, const PointerEvent& event) {
    follow(session, event.ray);
    drag_->dragged |= event.kind == PointerKind::Drag;
    if (event.kind != PointerKind::Down && !(event.kind == PointerKind::Up && drag_->dragged)) return {};
    if (std::abs(drag_->factor - 1) > 1e-9) {
      return commit(session, dragged_scaling(), factors_along(drag_->grip.axes, drag_->factor));
    }
    drag_.reset();
    return {};
  }

  /// Slides the grip along its line through the origin, to where the ray passes closest.
  void follow(const Session& session, const Ray& ray) {
    const Vec3 from = context_to_world(session, origin());
    const Vec3 arm = context_to_world(session, drag_->grip.position) - from;
    const auto nearest = closest_line_parameters(from, arm, ray.origin, ray.direction);
    if (length(arm) <= kTolerance || !nearest) return;
    if (std::abs(nearest->s) > kSmallestDraggedFactor && std::abs(nearest->s) < kLargestFactor) {
      drag_->factor = nearest->s;
    }
  }

  EngineResult<> scale_whole_selection(Session& session, std::string_view text) {
    const Aabb& box = box_.of(session);
    if (box.empty()) return unusable_value("select something to scale");
    if (split_entry(text).size() <= 1 && !parse_number(text)) {
      QM_TRY(parse_length(text, session.model.units.length));
      return unusable_value("pick a grip first to scale to a length");
    }
    const Scaling scaling{session.selection, box.center(), all_axes(), aabb_diagonal(box), box.size()};
    return commit(session, scaling, QM_TRY(typed_factors(session.model, text, scaling)));
  }

  EngineResult<> commit(Session& session, const Scaling& scaling, const Vec3& factors) {
    QM_TRY(step_.commit(session, "Scale", [&] { return run_scaling(session, scaling, factors); }));
    last_ = scaling;
    drag_.reset();
    return {};
  }

  void preview_box(ToolPreview& preview, const Aabb& box, const Mat4& to_world) const {
    for (const auto& [a, b] : box_edges(box)) {
      preview_line(preview, {mat4_transform_point(to_world, a), mat4_transform_point(to_world, b)}, kBoxColor,
                   LineStyle::Dashed);
    }
    const std::vector<Grip> grips = grips_of(box);
    for (std::size_t i = 0; i < grips.size(); ++i) {
      preview.points.push_back(
          {mat4_transform_point(to_world, grips[i].position), i == hovered_grip_ ? kHoveredGripColor : kGripColor});
    }
  }

  void show_drag(const Session& session, ToolView& view) const {
    const double factor = drag_->factor;
    const Mat4 scaled =
        edit_context_transform(session) * mat4_scale_about_point(origin(), factors_along(drag_->grip.axes, factor));
    preview_box(view.preview, drag_->box, scaled);
    preview_carried(view.preview, drag_->edges, scaled * world_to_context_transform(session));
    view.preview.points.push_back({context_to_world(session, origin()), kOutlineColor});
    view.vcb_value = fixed_text(factor, 2);
    view.tooltip = fmt::format("Scale {} ({})", drag_->grip.axes == all_axes() ? "uniform" : "along the grip",
                               format_model_length(session, std::abs(factor) * grip_distance()));
    view.status =
        "Move to scale, click or type a factor (2, -1 mirrors) or a length (3m). Ctrl: about the centre; Shift: "
        "uniform.";
  }

  bool about_centre_ = false;
  bool uniform_ = false;
  SelectionBox box_;
  std::optional<std::size_t> hovered_grip_;
  std::optional<IndexSource> hover_;
  std::optional<Drag> drag_;
  std::optional<Scaling> last_;
  AmendableStep step_;
};

}  // namespace

NewTool new_scale_tool(Session&) { return std::make_unique<ScaleTool>(); }

}  // namespace qm
