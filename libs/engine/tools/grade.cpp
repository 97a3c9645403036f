// The grade tool: click the corners of a pad on the terrain, then set its height with the pointer or by typing it.

#include <cmath>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/execute.h"
#include "engine/lengths.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/outline_state.h"
#include "engine/tools/sandbox_picks.h"
#include "json/json.h"

namespace qm {
namespace {

// Works in two phases: Outline gathers terrain points, and Height moves a level pad above or below
// the middle of those points. close_outline makes the step from the first to the second, and
// commit sends the result to the "garden_grade" command and goes back to an empty Outline. What is
// typed is read by phase, as a batter in the first and as an offset with an optional slope in the
// second. Results and command errors reach the user through message_, which view adds to the
// status line.
constexpr std::size_t kMinPadPoints = 3;
constexpr double kMaxSlopePercent = 1000;
constexpr std::string_view kOutlineHint =
    "Click the corners of the pad on the terrain; click the first point, double-click or press Enter to close. Type "
    "the batter (1:2).";
constexpr std::string_view kHeightHint =
    "Move up or down to set the pad's height and click; or type the offset (and a slope: 0.3m,2%).";

class GradeTool final : public Tool {
 public:
  std::string_view id() const override { return "garden_grade"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // The Outline branch has to return by itself, because std::get<Height> below throws while the
    // variant holds an Outline.
    if (auto* outline = std::get_if<Outline>(&phase_)) {
      switch (outline_click(outline->state, session, event, ClickOn::Terrain)) {
        case ClickOutcome::Closed:
        // Both outcomes lead to the same place, since the pad is a closed outline either way.
        case ClickOutcome::Finished: close_outline(*outline); break;
        // A new corner clears the message left by the last pad or by an attempt to close too
        // early.
        case ClickOutcome::Point: message_.reset(); break;
        case ClickOutcome::None: break;
      }
      return {};
    }
    Height& height = std::get<Height>(phase_);
    height.offset = height_from_ray(height.centroid, event.ray, height.offset);
    if (event.kind == PointerKind::Down) commit(session, height, std::nullopt, height.offset);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (auto* outline = std::get_if<Outline>(&phase_)) {
      switch (outline_key(outline->state, event)) {
        case OutlineKey::Finish: close_outline(*outline); return KeyOutcome::Handled;
        case OutlineKey::PointDropped: return KeyOutcome::Handled;
        case OutlineKey::Other: return KeyOutcome::Ignored;
      }
    }
    // Reached in the Height phase. Only the press of Enter counts, so its release cannot commit a
    // second time.
    if (event.released || normalize_key_name(event) != "enter") return KeyOutcome::Ignored;
    const Height& height = std::get<Height>(phase_);
    commit(session, height, std::nullopt, height.offset);
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const auto* height = std::get_if<Height>(&phase_);
    if (!height) {
      // While the outline is open, text means a batter such as 1:2; it is remembered and sent with
      // later commits.
      const std::optional<double> batter = parse_batter(text);
      if (!batter) return failed("type the batter, like 1:2");
      batter_ = *batter;
      return {};
    }
    // For "0.3m,2%" the part before the comma is the length and the part after it, less its
    // percent sign, is a slope of 2. Without a comma the whole text is the length and the slope
    // stays unset.
    const std::size_t comma = text.find(',');
    std::optional<double> slope;
    if (comma != text.npos) {
      std::string_view percent = trim(text.substr(comma + 1));
      while (percent.ends_with('%')) percent.remove_suffix(1);
      const EntryResult<double> read = parse_number(trim(percent));
      if (!read) return failed("type the slope in percent, like 2%");
      // The negated comparison turns away NaN as well as values beyond the limit.
      if (!(std::abs(*read) <= kMaxSlopePercent)) return failed("the slope must be between -1000 % and 1000 %");
      slope = *read;
    }
    const double length = QM_TRY(parse_typed_length(session, text.substr(0, comma)));
    const double unit = context_length(session, 1);
    commit(session, *height, slope, unit != 0 ? length / unit : length);
    return {};
  }

  void cancel(Session&) override {
    phase_ = Outline{};
    message_.reset();
  }

  std::optional<Vec3> anchor() const override {
    // The lambdas name a reference as their return type so that the points of the active phase are
    // read in place and not copied.
    const std::vector<Vec3>& points = match(
        phase_, [](const Outline& outline) -> const std::vector<Vec3>& { return outline.state.points; },
        [](const Height& height) -> const std::vector<Vec3>& { return height.points; });
    return points.empty() ? std::nullopt : std::optional(points.back());
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::PushPull};
    match(
        phase_,
        [&](const Outline& outline) {
          outline_preview(outline.state, view, true);
          view.vcb_label = "Batter";
          // Shows 1:2 until a batter is typed. That 2 is for display; commit sends a batter only
          // when batter_ is set.
          view.vcb_value = fmt::format("1:{}", batter_.value_or(2));
          view.status = status_with(kOutlineHint, message_);
        },
        [&](const Height& height) {
          // The pad is drawn level at this height: a centroid at z 6 with an offset of 12 puts the
          // corners at 18, whatever their own z.
          const double h = height.centroid.z + height.offset;
          const std::vector<Vec3>& points = height.points;
          for (std::size_t i = 0; i < points.size(); ++i) {
            const Vec3& a = points[i];
            // The modulo joins the last corner to the first: with four corners, index 3 pairs with
            // index 0.
            const Vec3& b = points[(i + 1) % points.size()];
            view.preview.lines.push_back({{a.x, a.y, h}, {b.x, b.y, h}, kPreviewOrange});
            view.preview.lines.push_back({a, b, kPreviewBlue, true});
          }
          const Vec3 raised = height.centroid + Vec3{0, 0, height.offset};
          view.preview.lines.push_back({height.centroid, raised, kPreviewBlue, true});
          view.preview.points.push_back({raised, kPreviewOrange});
          view.vcb_label = "Height";
          view.vcb_value = format_model_length(session, height.offset);
          view.tooltip = "Pad " + format_model_length(session, height.offset + context_to_world(session, {0, 0, 0}).z);
          view.status = status_with(kHeightHint, message_);
        });
    return view;
  }

 private:
  /// The corners of the pad are clicked on the terrain.
  struct Outline {
    OutlineState state;
  };
  /// The outline is closed; the pointer raises or lowers the pad from the middle of its corners.
  struct Height {
    std::vector<Vec3> points;  ///< In the world.
    Vec3 centroid;
    double offset = 0;  ///< Inches above the centroid.
  };
  using Phase = std::variant<Outline, Height>;

  void close_outline(Outline& outline) {
    std::vector<Vec3>& points = outline.state.points;
    // Too few corners leave the phase and the points as they are, so clicking can go on.
    if (points.size() < kMinPadPoints) {
      message_ = "click at least three points";
      return;
    }
    Vec3 sum{};
    for (const Vec3& p : points) sum += p;
    // This is the mean of the corners, not of the area. Corner heights of 0, 0, 12 and 12 give 6,
    // from which the offset is measured.
    const Vec3 centroid = sum / static_cast<double>(points.size());
    // The new Height is built before the old Outline is destroyed, so moving its points is fine.
    // Neither `outline` nor `points` may be used after this line.
    phase_ = Height{std::move(points), centroid};
    message_.reset();
  }

  void commit(Session& session, const Height& height, std::optional<double> slope, double offset) {
    // The command takes context coordinates, so the world outline and the raised centroid are
    // converted, and of the latter just z is sent.
    Json args{{"outline", points_to_context_json(session, height.points)},
              {"height", world_to_context(session, height.centroid + Vec3{0, 0, offset}).z}};
    if (batter_) args["batter"] = *batter_;
    // JSON has no number for infinity or NaN, so such a slope would go out as null.
    if (slope) args["slope"] = std::isfinite(*slope) ? Json(*slope) : Json(nullptr);
    // `height` refers into phase_, so its values must be in args before this reset. The outline is
    // given up even when the command then fails.
    phase_ = Outline{};
    const CommandResult result = execute_command(session, "garden_grade", args);
    // A failure becomes the message instead of an error return, so pointer, key and value still
    // report success after a commit.
    message_ = result ? fmt::format("cut {:.2f} m³, fill {:.2f} m³", result_number(*result, "cut_m3"),
                                    result_number(*result, "fill_m3"))
                      : result.error().message();
  }

  Phase phase_;
  std::optional<double> batter_;  ///< Kept for the life of the tool.
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_garden_grade_tool(Session&) { return std::make_unique<GradeTool>(); }

}  // namespace qm
