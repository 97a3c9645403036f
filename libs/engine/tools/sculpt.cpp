// The sculpt brushes: Raise / Lower, Level, Smooth and Relief, where each drag over the terrain is one stroke along
// the dragged path, and Relief in Area, which adds relief inside a clicked outline.

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/execute.h"
#include "engine/picking.h"
#include "engine/results.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/outline_state.h"
#include "engine/tools/sandbox_picks.h"
#include "json/json.h"
#include "model/terrain/sculpt_brush.h"

namespace qm {
namespace {

// The press point counts towards this, and a release may still add one more, so the longest path
// holds 5001 points.
constexpr std::size_t kMaxStrokePoints = 5000;
/// A drag adds a point once it has gone this share of the radius; the release once it is this far from the last.
constexpr double kStepShare = 0.25;
// With a radius of 40, a drag adds a point once it is more than 10 from the last one, and a
// release once it is more than 2.
constexpr double kReleaseShare = 0.05;
constexpr int kCircleSides = 40;

// The area flag wins over the mode. Raise and Lower share one id, as the sign of the strength
// tells them apart.
std::string_view tool_id(SculptMode mode, bool area) {
  if (area) return "garden_relief_area";
  switch (mode) {
    case SculptMode::Raise:
    case SculptMode::Lower: return "garden_raise_lower";
    case SculptMode::Level: return "garden_level";
    case SculptMode::Smooth: return "garden_smooth";
    case SculptMode::Relief: return "garden_relief";
  }
  return "garden_raise_lower";
}

std::string_view hint(SculptMode mode, bool area) {
  if (area) return "Relief in Area: click the corners of the area; click the first point or press Enter to add relief";
  switch (mode) {
    case SculptMode::Raise:
    case SculptMode::Lower: return "Raise / Lower: drag over the terrain (a negative strength lowers)";
    case SculptMode::Level: return "Level: drag to flatten to the height under the first point (or type the height)";
    case SculptMode::Smooth: return "Smooth: drag over the terrain to smooth it";
    case SculptMode::Relief: return "Relief: drag to add natural undulation (type seed N for another pattern)";
  }
  return "";
}

// Takes the text after "seed", so "seed 7" and "seed7" both give 7. A leading minus is refused
// before parsing, so "seed -7" gets the message below.
EngineResult<std::uint64_t> typed_seed(std::string_view rest) {
  rest = trim(rest);
  const std::optional<std::uint64_t> seed = rest.starts_with('-') ? std::nullopt : parse_u64(rest);
  if (!seed) return failed("type the seed as a whole number: seed 7");
  return *seed;
}

// The pointer gathers points, either a stroke in `phase_` or corners in `outline_`; `finish` and
// `commit_area` turn them into arguments and `execute` runs the command. Typed values change only
// the settings that the next command reads.
class SculptTool final : public Tool {
 public:
  explicit SculptTool(SculptMode mode, bool area = false)
      : mode_(mode), strength_(default_stroke_strength(mode)), area_(area) {}

  std::string_view id() const override { return tool_id(mode_, area_); }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (area_) {
      const ClickOutcome outcome = outline_click(outline_, session, event);
      // Fewer than three corners enclose no area, so no command runs for them.
      if ((outcome == ClickOutcome::Closed || outcome == ClickOutcome::Finished) && outline_.points.size() >= 3) {
        commit_area(session);
      }
      return {};
    }
    // Off the terrain (in the sky, say) the brush would float wherever the inference put it, and a stroke through
    // there would shape the ground somewhere under it: it shows and strokes only while the pointer is on the terrain.
    // A stroke released off it ends where it last was.
    const Vec3 point = pick_terrain(session, event) ? pick_inference(session, event).point : Vec3{NAN, NAN, NAN};
    // The NaN point set above for a pointer off the terrain fails this test, as would an inferred
    // point that is not finite.
    if (!is_finite(point)) {
      hover_.reset();
      // Leaving the terrain with the button held keeps the stroke. If the pointer comes back, the
      // path runs straight from the last kept point to the next one.
      if (event.kind == PointerKind::Up && std::holds_alternative<Stroking>(phase_)) return finish(session, {});
      return {};
    }
    hover_ = point;
    if (event.kind == PointerKind::Down) {
      // The press point goes in at once, which is why `back()` is valid on the stroke here and in
      // `finish`.
      phase_ = Stroking{{point}};
      return {};
    }
    // A drag that was not pressed here, or whose stroke was cancelled, draws nothing.
    auto* stroking = std::get_if<Stroking>(&phase_);
    if (!stroking) return {};
    std::vector<Vec3>& stroke = stroking->stroke;
    switch (event.kind) {
      case PointerKind::Drag:
      case PointerKind::Move:
        // The distance is taken from the last kept point, not from the last event, so slow drags
        // still add up: with a radius of 40, steps of 4 along a line keep the third point, at 12.
        if (distance(point, stroke.back()) > kStepShare * radius_ && stroke.size() < kMaxStrokePoints) {
          stroke.push_back(point);
        }
        return {};
      case PointerKind::Up: return finish(session, point);
      default: return {};
    }
  }

  // Enter does the same as closing the outline by a click. Everything else is reported as ignored,
  // including Enter for the brushes and for an outline of fewer than three corners.
  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (!area_ || event.released || normalize_key_name(event) != "enter" || outline_.points.size() < 3) {
      return KeyOutcome::Ignored;
    }
    commit_area(session);
    return KeyOutcome::Handled;
  }

  // Accepts "seed N", "radius,strength" or a single length, tried in that order. What a single
  // length sets depends on the mode.
  EngineResult<> value(Session& session, std::string_view text) override {
    text = trim(text);
    if (text.size() >= 4 && text.starts_with("seed")) {
      seed_ = QM_TRY(typed_seed(text.substr(4)));
      return {};
    }
    if (const std::size_t comma = text.find(','); comma != std::string_view::npos) {
      const double radius = QM_TRY(parse_typed_length(session, text.substr(0, comma)));
      if (!(std::isfinite(radius) && radius > 0)) return failed("the radius must be positive");
      const std::string_view after = trim(text.substr(comma + 1));
      double strength = 0;
      if (strength_is_factor(mode_)) {
        const std::optional<double> factor = parse_double(after);
        if (!factor || std::isnan(*factor)) {
          return failed("the strength of Level and Smooth is a number between 0 and 1");
        }
        // Both ends are allowed. NaN was turned away just above, so it gets the other message.
        if (!(*factor >= 0 && *factor <= 1)) return failed("the strength of Level and Smooth is between 0 and 1");
        strength = *factor;
      } else {
        strength = QM_TRY(parse_typed_length(session, after));
      }
      // Both are stored only after both parts have passed, so a bad strength leaves the old radius
      // in place.
      radius_ = radius;
      strength_ = strength;
      return {};
    }
    const double length = QM_TRY(parse_typed_length(session, text));
    switch (mode_) {
      // The height is typed in world terms but kept in those of the edit context: in a group
      // raised by 10, a typed 15 is stored as 5. It stays for later strokes, even after a cancel.
      case SculptMode::Level: level_height_ = world_to_context(session, {0, 0, length}).z; break;
      case SculptMode::Smooth:
        if (!(length > 0)) return failed("the radius must be positive");
        radius_ = length;
        break;
      // For the other modes the length is the strength, and its sign is kept.
      default: strength_ = length;
    }
    return {};
  }

  // Drops the stroke or outline without running a command. Radius, strength, seed and height stay
  // as typed.
  void cancel(Session&) override {
    phase_ = Idle{};
    outline_.reset();
    message_.reset();
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Move};
    if (area_) {
      outline_preview(outline_, view, true);
    } else if (hover_) {
      const Vec3 c = *hover_;
      // The circle lies flat at the height of the pointer's point and does not follow the ground.
      // Corner 10 of 40 is a quarter turn round.
      const auto corner = [&](int i) {
        const double angle = kTau * i / kCircleSides;
        return Vec3{c.x + radius_ * std::cos(angle), c.y + radius_ * std::sin(angle), c.z};
      };
      for (int i = 0; i < kCircleSides; ++i) view.preview.lines.push_back({corner(i), corner(i + 1), kPreviewOrange});
      if (const auto* stroking = std::get_if<Stroking>(&phase_)) {
        const std::vector<Vec3>& stroke = stroking->stroke;
        // Starts at 1 because each line needs the point before it; a stroke of one point draws
        // none.
        for (std::size_t i = 1; i < stroke.size(); ++i) {
          view.preview.lines.push_back({stroke[i - 1], stroke[i], kPreviewOrange, true});
        }
      }
      view.preview.points.push_back({c, kPreviewOrange});
    }
    view.vcb_label = "Radius, Strength";
    const std::string strength =
        strength_is_factor(mode_) ? fixed_text(strength_, 2) : format_model_length(session, strength_);
    view.vcb_value = fmt::format("{}, {}", format_model_length(session, radius_), strength);
    view.status = fmt::format("{}. Type radius,strength.", hint(mode_, area_));
    if (message_) view.status += fmt::format(" ({})", *message_);
    return view;
  }

 private:
  // Comes first in the variant, so a new tool starts without a stroke.
  struct Idle {};
  /// The button is held over the terrain with a brush.
  struct Stroking {
    std::vector<Vec3> stroke;  ///< In the world; never empty.
  };

  using Phase = std::variant<Idle, Stroking>;

  // Holds what strokes and outlines share; the caller adds "path" or "outline". The tool keeps its
  // radius in world lengths, so it is converted here for the edit context.
  Json base_args(const Session& session) const {
    Json args{{"mode", word_of(mode_)}, {"radius", number_to_json(context_length(session, radius_))}};
    // A factor has no unit and goes through unchanged. A length is converted without its sign,
    // which is then put back: where the conversion halves lengths, -0.5 goes in as 0.5 and comes
    // out as -0.25.
    args["strength"] = number_to_json(
        strength_is_factor(mode_) ? strength_ : std::copysign(context_length(session, std::abs(strength_)), strength_));
    args["seed"] = seed_;
    if (level_height_) args["height"] = number_to_json(*level_height_);
    return args;
  }

  // Needs `phase_` to be Stroking, or `std::get` throws; both callers check that first. The stroke
  // is moved out and the phase set to idle before the command runs, so a failed command leaves no
  // stroke behind.
  EngineResult<> finish(Session& session, std::optional<Vec3> point) {
    std::vector<Vec3> stroke = std::move(std::get<Stroking>(phase_).stroke);
    phase_ = Idle{};
    // A press and release on one spot leaves a path of a single point, which is still sent.
    if (point && distance(*point, stroke.back()) > kReleaseShare * radius_) stroke.push_back(*point);
    Json path = points_to_context_json(session, stroke);
    if (path.empty()) return {};
    Json args = base_args(session);
    args["path"] = std::move(path);
    execute(session, args);
    return {};
  }

  void commit_area(Session& session) {
    Json args = base_args(session);
    // The corners must be copied into the arguments before the outline is reset on the next line.
    args["outline"] = points_to_context_json(session, outline_.points);
    outline_.reset();
    execute(session, args);
  }

  // A failure is not returned to the caller: its text goes into `message_`, which `view` adds to
  // the status line, just as it does the volumes of a success.
  void execute(Session& session, const Json& args) {
    const CommandResult result = execute_command(session, "terrain_sculpt", args);
    message_ = result ? fmt::format("cut {:.3f} m³, fill {:.3f} m³", result_number(*result, "cut_m3"),
                                    result_number(*result, "fill_m3"))
                      : result.error().message();
  }

  SculptMode mode_;
  double radius_ = kDefaultBrushRadius;
  // A factor from 0 to 1 for Level and Smooth, a signed world length for the other modes.
  double strength_;
  bool area_;
  OutlineState outline_;
  // Sent with every command and never advanced, so strokes share one seed until another is typed.
  std::uint64_t seed_ = 1;
  // In the edit context, unlike `radius_`. While it is empty, no "height" is sent.
  std::optional<double> level_height_;
  // Empty while the pointer is off the terrain, which hides the circle and the stroke.
  std::optional<Vec3> hover_;
  Phase phase_;  ///< Of the brushes; Relief in Area keeps its points in `outline_`.
  std::optional<std::string> message_;
};

}  // namespace

// Typing a negative strength does not change the mode; only the sign is passed on.
NewTool new_garden_raise_lower_tool(Session&) { return std::make_unique<SculptTool>(SculptMode::Raise); }
NewTool new_garden_level_tool(Session&) { return std::make_unique<SculptTool>(SculptMode::Level); }
NewTool new_garden_smooth_tool(Session&) { return std::make_unique<SculptTool>(SculptMode::Smooth); }
NewTool new_garden_relief_tool(Session&) { return std::make_unique<SculptTool>(SculptMode::Relief); }
NewTool new_garden_relief_area_tool(Session&) { return std::make_unique<SculptTool>(SculptMode::Relief, true); }

}  // namespace qm
