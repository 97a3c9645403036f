// The From Scratch tool: click the origin of a new terrain grid, then its width and direction, then its depth.

#include <cmath>
#include <variant>

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/editing/sandbox.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/sandbox_picks.h"
#include "engine/typed_entry.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

// The most cells that the preview draws in one direction. The spacing passed to the real grid is
// not changed by it.
constexpr double kMaxDivisions = 200;

// A quarter turn anticlockwise seen from above: (1, 0, 0) becomes (0, 1, 0). For a vector in plan
// the length is kept.
Vec3 left_of(const Vec3& u) { return {-u.y, u.x, 0}; }

Vec3 plan_part(const Vec3& v) { return {v.x, v.y, 0}; }

double plan_length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Three clicks lead from Idle through OriginSet and WidthSet to commit(), and typed values can
// stand in for the width and the depth. The width direction is a unit vector in plan and the depth
// runs along left_of() of it, with a negative depth on the other side. hover_ supplies the
// direction or side that a typed number lacks. spacing_ outlives the single grid, so it applies to
// later ones until another is typed.
class FromScratchTool final : public Tool {
 public:
  explicit FromScratchTool(const Session& session) : spacing_(default_terrain_span(session.model.units.length)) {}

  std::string_view id() const override { return "sandbox_from_scratch"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (event.kind != PointerKind::Move && event.kind != PointerKind::Down && event.kind != PointerKind::Drag)
      return {};
    Vec3 point;
    if (const std::optional<Vec3> origin = anchor()) {
      inference_ = pick_inference(session, event, origin);
      // Once there is an origin, points are taken on the horizontal plane through it, so terrain
      // or objects behind the pointer do not change the height. For an origin at z = 12 the plane
      // is z = 12.
      point = is_finite(*origin) ? pick_on_plane(*inference_, event.ray, {kUnitZ, -origin->z}) : inference_->point;
    } else {
      inference_ = pick_inference(session, event);
      point = inference_->point;
    }
    // A point that is not finite is dropped before it reaches hover_, so the last good point stays
    // in use.
    if (!is_finite(point)) return {};
    hover_ = point;
    if (event.kind != PointerKind::Down) return {};
    if (std::holds_alternative<Idle>(phase_)) {
      phase_ = OriginSet{point};
    } else if (const auto* set = std::get_if<OriginSet>(&phase_)) {
      const Vec3 d = plan_part(point - set->origin);
      const double length = plan_length(d);
      // The offset (3, 4) gives the direction (0.6, 0.8) and the width 5. A click within tolerance
      // of the origin is ignored, which also avoids a division by zero.
      if (length > kTolerance) phase_ = WidthSet{set->origin, d / length, length};
    } else {
      // A copy, because commit() takes the origin and direction by reference and resets phase_
      // when it succeeds.
      const WidthSet grid = std::get<WidthSet>(phase_);
      // The depth is signed: to the left of the width direction it is positive, to the right
      // negative.
      return commit(session, grid.origin, grid.direction, grid.width,
                    dot(point - grid.origin, left_of(grid.direction)));
    }
    return {};
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (std::holds_alternative<Idle>(phase_)) {
      const double typed = QM_TRY(parse_typed_length(session, text));
      // Written as a negation so that NaN is refused too.
      if (!(typed > kTolerance)) return failed("the grid spacing must be positive");
      spacing_ = typed;
      return {};
    }
    if (const auto* set = std::get_if<OriginSet>(&phase_)) {
      const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
      const auto* lengths = std::get_if<TypedLengths>(&entry);
      if (!lengths) return failed("type the width (or width,depth)");
      const Vec3 direction = hover_direction(set->origin);
      if (lengths->lengths.size() == 1 && std::abs(lengths->lengths[0]) > kTolerance) {
        const double w = lengths->lengths[0];
        // A negative width turns the direction round, so the stored width is positive: -120 along
        // the red axis becomes 120 along (-1, 0, 0).
        phase_ = WidthSet{set->origin, w < 0 ? -direction : direction, std::abs(w)};
        return {};
      }
      if (lengths->lengths.size() == 2) {
        // Both signs are passed on as typed, and commit() accepts a negative width as well as a
        // negative depth.
        return commit(session, set->origin, direction, lengths->lengths[0], lengths->lengths[1]);
      }
      return failed("type the width (or width,depth)");
    }
    const WidthSet grid = std::get<WidthSet>(phase_);
    const double depth = QM_TRY(parse_typed_length(session, text));
    double side = 1;
    if (hover_) {
      const double across = dot(*hover_ - grid.origin, left_of(grid.direction));
      // A typed depth goes towards the pointer. With the pointer on the right, 5 becomes -5, and a
      // typed -5 becomes 5 and lands on the left. On the base line the left side is used.
      if (std::abs(across) > kTolerance) side = across < 0 ? -1 : 1;
    }
    return commit(session, grid.origin, grid.direction, grid.width, depth * side);
  }

  void cancel(Session&) override { phase_ = Idle{}; }

  std::optional<Vec3> anchor() const override {
    return match(
        phase_, [](const Idle&) -> std::optional<Vec3> { return std::nullopt; },
        [](const auto& placed) -> std::optional<Vec3> { return placed.origin; });
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Rectangle};
    if (inference_) {
      preview_push_segment(view.preview, *inference_);
      view.inference = inference_;
    }
    if (std::holds_alternative<Idle>(phase_)) {
      view.vcb_label = "Grid Spacing";
      view.vcb_value = format_model_length(session, spacing_);
      view.status = "Click the origin of the grid (type the grid spacing first).";
      return view;
    }
    view.vcb_label = "Length";
    if (const auto* set = std::get_if<OriginSet>(&phase_)) {
      const Vec3& o = set->origin;
      view.status = "Click to set the width and direction of the grid, or type it.";
      const double length = hover_ ? plan_length(*hover_ - o) : 0;
      if (length > kTolerance) {
        view.vcb_value = format_model_length(session, length);
        const Vec3 u = plan_part(*hover_ - o) / length;
        const double k = divisions(length);
        // The preview splits the width into equal parts: 95 with a spacing of 10 is rounded to 10
        // divisions of 9.5.
        for (int i = 0; i < k; ++i) {
          const Vec3 a = o + u * (i * length / k);
          const Vec3 b = o + u * ((i + 1) * length / k);
          view.preview.lines.push_back({a, b, kPreviewBlack});
          view.preview.points.push_back({b, kPreviewBlue});
        }
      }
      return view;
    }
    const WidthSet& grid = std::get<WidthSet>(phase_);
    const Vec3& o = grid.origin;
    const Vec3& direction = grid.direction;
    const double width = grid.width;
    view.status = "Click to set the depth of the grid, or type it.";
    const Vec3 n = left_of(direction);
    const double along = hover_ ? dot(*hover_ - o, n) : 0;
    view.vcb_value = format_model_length(session, std::abs(along));
    // While the pointer is on the base line, one spacing of depth is drawn so that the grid stays
    // visible. The value box still shows the real distance.
    const double depth = std::abs(along) > kTolerance ? along : spacing_;
    const double k1 = divisions(std::abs(width));
    const double k2 = divisions(std::abs(depth));
    // The end is included, as n cells need n + 1 lines: a width of 30 with a spacing of 10 draws
    // four.
    for (int i = 0; i <= k1; ++i) {
      const Vec3 a = o + direction * (i * width / k1);
      view.preview.lines.push_back({a, a + n * depth, kPreviewBlack});
    }
    for (int j = 0; j <= k2; ++j) {
      const Vec3 a = o + n * (j * depth / k2);
      view.preview.lines.push_back({a, a + direction * width, kPreviewBlack});
    }
    return view;
  }

 private:
  struct Idle {};
  struct OriginSet {
    Vec3 origin;  ///< In the world.
  };
  struct WidthSet {
    Vec3 origin;
    Vec3 direction;  ///< A unit vector in plan.
    double width;    ///< Positive, in world inches.
  };

  using Phase = std::variant<Idle, OriginSet, WidthSet>;

  double divisions(double length) const {
    const double size = spacing_ > kTolerance ? spacing_ : kTolerance;
    // At least one division, so the callers can divide by the result.
    return std::clamp(std::round(length / size), 1.0, kMaxDivisions);
  }

  /// From the origin towards the pointer in plan, or along the red axis while that is not clear.
  Vec3 hover_direction(const Vec3& origin) const {
    if (hover_ && plan_length(*hover_ - origin) > kTolerance) {
      return plan_part(*hover_ - origin) / plan_length(*hover_ - origin);
    }
    return kUnitX;
  }

  /// A failed grid keeps the phase.
  EngineResult<> commit(Session& session, const Vec3& origin, const Vec3& direction, double width, double depth) {
    // A failure here or below returns before the phase is reset, so the user can choose another
    // point or type again.
    if (std::abs(width) <= kTolerance || std::abs(depth) <= kTolerance)
      return failed("the grid needs a width and a depth");
    // The corners are converted, not the lengths, so that a context that is turned or scaled is
    // allowed for.
    const Vec3 p0 = world_to_context(session, origin);
    const Vec3 p1 = world_to_context(session, origin + direction * width);
    const Vec3 p2 = world_to_context(session, origin + left_of(direction) * depth);
    const Vec3 d = p1 - p0;
    const double length = plan_length(d);
    // Dividing before the check is fine for floating point: a zero length gives values that are
    // not finite, and the next line refuses them before they are used.
    const Vec3 normal = left_of(d) / length;
    if (!(length >= 1e-12) || !std::isfinite(length) || !is_finite(normal)) {
      return failed("the grid direction must be horizontal");
    }
    // The sign is worked out again against the converted direction. In a context equal to the
    // world, direction (1, 0, 0), width -10 and depth 5 give the normal (0, -1, 0) and a depth of
    // -5, so the grid still lies on the +y side.
    const double context_depth = dot(normal, p2 - p0);
    const double spacing = context_length(session, spacing_);
    QM_TRY(transact(session, "From Scratch",
                    [&] { return grid_terrain_group(session, p0, d, length, context_depth, spacing); }));
    // Last, because `origin` may refer into phase_ when the call comes from value().
    phase_ = Idle{};
    return {};
  }

  // The last finite point under the pointer, in the world. cancel() keeps it.
  std::optional<Vec3> hover_;
  Phase phase_;
  std::optional<InferenceResult> inference_;
  double spacing_;
};

}  // namespace

NewTool new_sandbox_from_scratch_tool(Session& session) { return std::make_unique<FromScratchTool>(session); }

}  // namespace qm
