// The grade tool: click the corners of a pad on the terrain, then set its height with the pointer or by typing it.

#include <cmath>
#include <string>

#include <fmt/format.h>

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

constexpr std::size_t kMinPadPoints = 3;
constexpr double kMaxSlopePercent = 1000;
constexpr std::string_view kOutlineHint =
    "Click the corners of the pad on the terrain; click the first point, double-click or press Enter to close. Type "
    "the batter (1:2).";
constexpr std::string_view kHeightHint =
    "Move up or down to set the pad's height and click; or type the offset (and a slope: 0.3m,2%).";

enum class GradePhase { Outline, Height };

class GradeTool final : public Tool {
 public:
  std::string_view id() const override { return "garden_grade"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    if (phase_ == GradePhase::Outline) {
      switch (outline_click(outline_, session, event)) {
        case ClickOutcome::Closed:
        case ClickOutcome::Finished: close_outline(); break;
        case ClickOutcome::Point: message_.reset(); break;
        case ClickOutcome::None: break;
      }
      return {};
    }
    offset_ = height_from_ray(centroid_, event.ray, offset_);
    if (event.kind == PointerKind::Down) commit(session, std::nullopt, offset_);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (phase_ == GradePhase::Outline) {
      switch (outline_key(outline_, event)) {
        case OutlineKey::Finish: close_outline(); return KeyOutcome::Handled;
        case OutlineKey::PointDropped: return KeyOutcome::Handled;
        case OutlineKey::Other: return KeyOutcome::Ignored;
      }
    }
    if (event.released || normalize_key_name(event) != "enter") return KeyOutcome::Ignored;
    commit(session, std::nullopt, offset_);
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (phase_ == GradePhase::Outline) {
      const std::optional<double> batter = parse_batter(text);
      if (!batter) return failed("type the batter, like 1:2");
      batter_ = *batter;
      return {};
    }
    const std::size_t comma = text.find(',');
    std::optional<double> slope;
    if (comma != text.npos) {
      std::string_view percent = trim(text.substr(comma + 1));
      while (percent.ends_with('%')) percent.remove_suffix(1);
      const EntryResult<double> read = parse_number(trim(percent));
      if (!read) return failed("type the slope in percent, like 2%");
      if (!(std::abs(*read) <= kMaxSlopePercent)) return failed("the slope must be between -1000 % and 1000 %");
      slope = *read;
    }
    const double length = QM_TRY(parse_typed_length(session, text.substr(0, comma)));
    const double unit = context_length(session, 1);
    commit(session, slope, unit != 0 ? length / unit : length);
    return {};
  }

  void cancel(Session&) override {
    outline_.reset();
    phase_ = GradePhase::Outline;
    message_.reset();
  }

  std::optional<Vec3> anchor() const override {
    return outline_.points.empty() ? std::nullopt : std::optional(outline_.points.back());
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::PushPull};
    if (phase_ == GradePhase::Outline) {
      outline_preview(outline_, view, true);
      view.vcb_label = "Batter";
      view.vcb_value = fmt::format("1:{}", batter_.value_or(2));
      view.status = status_with(kOutlineHint, message_);
      return view;
    }
    const double h = centroid_.z + offset_;
    const std::vector<Vec3>& points = outline_.points;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Vec3& a = points[i];
      const Vec3& b = points[(i + 1) % points.size()];
      view.preview.lines.push_back({{a.x, a.y, h}, {b.x, b.y, h}, kPreviewOrange});
      view.preview.lines.push_back({a, b, kPreviewBlue, true});
    }
    const Vec3 raised = centroid_ + Vec3{0, 0, offset_};
    view.preview.lines.push_back({centroid_, raised, kPreviewBlue, true});
    view.preview.points.push_back({raised, kPreviewOrange});
    view.vcb_label = "Height";
    view.vcb_value = format_model_length(session, offset_);
    view.tooltip = "Pad " + format_model_length(session, offset_ + context_to_world(session, {0, 0, 0}).z);
    view.status = status_with(kHeightHint, message_);
    return view;
  }

 private:
  void close_outline() {
    if (outline_.points.size() < kMinPadPoints) {
      message_ = "click at least three points";
      return;
    }
    Vec3 sum{};
    for (const Vec3& p : outline_.points) sum += p;
    centroid_ = sum / static_cast<double>(outline_.points.size());
    offset_ = 0;
    phase_ = GradePhase::Height;
    message_.reset();
  }

  void commit(Session& session, std::optional<double> slope, double offset) {
    Json args{{"outline", points_to_context_json(session, outline_.points)},
              {"height", world_to_context(session, centroid_ + Vec3{0, 0, offset}).z}};
    if (batter_) args["batter"] = *batter_;
    if (slope) args["slope"] = std::isfinite(*slope) ? Json(*slope) : Json(nullptr);
    outline_.reset();
    phase_ = GradePhase::Outline;
    const CommandResult result = execute_command(session, "garden_grade", args);
    message_ = result ? fmt::format("cut {:.2f} m³, fill {:.2f} m³", result_number(*result, "cut_m3"),
                                    result_number(*result, "fill_m3"))
                      : result.error().message();
  }

  OutlineState outline_;
  std::optional<double> batter_;
  GradePhase phase_ = GradePhase::Outline;
  Vec3 centroid_{};
  double offset_ = 0;
  std::optional<std::string> message_;
};

}  // namespace

NewTool new_garden_grade_tool(Session&) { return std::make_unique<GradeTool>(); }

}  // namespace qm
