// The garden area and zone tools: click the outline of a path, paving, patio, planting bed, lawn, decking or zone on
// the terrain.

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/execute.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/tools/outline_state.h"
#include "engine/tools/sandbox_picks.h"
#include "json/json.h"
#include "model/garden/garden_words.h"

namespace qm {
namespace {

constexpr std::size_t kMinAreaPoints = 3;

struct AreaTool {
  std::string_view id;
  std::string_view name;
  double thickness = 0;  ///< Shown until one is typed.
  bool zone = false;     ///< It takes what the zone is for in place of a thickness or edging.
};

constexpr AreaTool kPath{"garden_path", "Path", 1.968503937007874};
constexpr AreaTool kPaving{"garden_paving", "Paving", 2.3622047244094486};
constexpr AreaTool kPatio{"garden_patio", "Patio", 2.3622047244094486};
constexpr AreaTool kPlantingBed{"garden_planting_bed", "Planting Bed", 1.968503937007874};
constexpr AreaTool kLawn{"garden_lawn", "Lawn", 0};
constexpr AreaTool kDecking{"garden_decking", "Decking", 5.905511811023622};
constexpr AreaTool kZone{"garden_zone", "Zone", 0, true};

std::vector<std::string> zone_kind_labels() {
  std::vector<std::string> labels;
  for (const auto& [kind, word] : Words<ZoneKind>::table) labels.emplace_back(zone_kind_label(kind));
  return labels;
}

class HardscapeTool final : public Tool {
 public:
  explicit HardscapeTool(const AreaTool& kind) : kind_(kind) {}

  std::string_view id() const override { return kind_.id; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    switch (outline_click(outline_, session, event)) {
      case ClickOutcome::Finished:
        if (outline_.points.size() >= kMinAreaPoints) commit(session);
        break;
      case ClickOutcome::Closed: commit(session); break;
      case ClickOutcome::Point: message_.reset(); break;
      case ClickOutcome::None: break;
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (event.released) return KeyOutcome::Ignored;
    const std::string name = normalize_key_name(event);
    if (name == "enter") {
      commit(session);
      return KeyOutcome::Handled;
    }
    if (name == "backspace") {
      if (!outline_.points.empty()) outline_.points.pop_back();
      return KeyOutcome::Handled;
    }
    return KeyOutcome::Ignored;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    if (kind_.zone) {
      const std::optional<ZoneKind> kind = parse_zone_kind(text);
      if (!kind) {
        return failed(
            "type what the zone is for: lawn, terrace, planting, kitchen, play, water, path, utility, "
            "wild or other");
      }
      session.zone_kind = *kind;
      return {};
    }
    if (!trim(text).empty()) {
      if (const std::optional<Edging> edging = parse_edging(text)) {
        edging_ = *edging;
        return {};
      }
    }
    const double thickness = QM_TRY(parse_typed_length(session, text));
    if (thickness < 0) return failed("the thickness must not be negative");
    thickness_ = thickness;
    return {};
  }

  void cancel(Session&) override {
    outline_.reset();
    message_.reset();
  }

  std::vector<ToolOption> options(const Session& session) const override {
    if (!kind_.zone) return {};
    return {{"kind", "Zone", ListOption{std::string(zone_kind_label(session.zone_kind)), zone_kind_labels()}}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (!kind_.zone || name != "kind") return Tool::set_option(session, name, value);
    const std::optional<ZoneKind> kind = value.is_string() ? parse_zone_kind(value.get<std::string>()) : std::nullopt;
    if (!kind) return failed("not a kind of zone");
    session.zone_kind = *kind;
    return {};
  }

  std::optional<Vec3> anchor() const override {
    return outline_.points.empty() ? std::nullopt : std::optional(outline_.points.back());
  }

  ToolView view(const Session& session) const override {
    ToolView view{.cursor = ToolCursor::Pencil};
    outline_preview(outline_, view, true);
    if (kind_.zone) {
      view.vcb_label = "Kind";
      view.vcb_value = zone_kind_label(session.zone_kind);
    } else {
      view.vcb_label = "Thickness";
      view.vcb_value = format_model_length(session, thickness_.value_or(kind_.thickness));
    }
    if (!outline_.points.empty()) {
      double plan = 0;
      std::vector<Vec3> line = outline_.points;
      if (outline_.hover) line.push_back(*outline_.hover);
      for (std::size_t i = 1; i < line.size(); ++i) {
        plan += distance(Vec2{line[i].x, line[i].y}, Vec2{line[i - 1].x, line[i - 1].y});
      }
      view.tooltip = "Length " + format_model_length(session, plan);
    }
    view.status = status_with(
        kind_.zone ? fmt::format("Zone ({}): click the corners of the zone; click the first point, double-click or "
                                 "press Enter to finish. Type what it is for (lawn, terrace, kitchen, play, …).",
                                 zone_kind_label(session.zone_kind))
                   : fmt::format("{}: click the corners of the outline; click the first point, double-click or "
                                 "press Enter to finish. Type a thickness or the edging (steel, kerb, none: {}).",
                                 kind_.name, word_of(edging_)),
        message_);
    return view;
  }

 private:
  void commit(Session& session) {
    if (outline_.points.size() < kMinAreaPoints) {
      message_ = fmt::format("click at least {} points", kMinAreaPoints);
      return;
    }
    Json args{{"outline", points_to_context_json(session, outline_.points)}};
    if (kind_.zone) {
      args["kind"] = word_of(session.zone_kind);
    } else {
      args["edging"] = word_of(edging_);
      if (thickness_) args["thickness"] = context_length(session, *thickness_);
    }
    outline_.points.clear();
    const CommandResult result = execute_command(session, kind_.id, args);
    if (!result) {
      message_ = result.error().message();
    } else if (result->is_object() && result->contains("plan_area_m2") && (*result)["plan_area_m2"].is_number()) {
      message_ = fmt::format("{:.2f} m²", result_number(*result, "plan_area_m2"));
    } else {
      message_.reset();
    }
  }

  const AreaTool& kind_;
  OutlineState outline_;
  std::optional<double> thickness_;
  std::optional<std::string> message_;
  Edging edging_ = Edging::None;
};

}  // namespace

NewTool new_garden_path_tool(Session&) { return std::make_unique<HardscapeTool>(kPath); }
NewTool new_garden_paving_tool(Session&) { return std::make_unique<HardscapeTool>(kPaving); }
NewTool new_garden_patio_tool(Session&) { return std::make_unique<HardscapeTool>(kPatio); }
NewTool new_garden_planting_bed_tool(Session&) { return std::make_unique<HardscapeTool>(kPlantingBed); }
NewTool new_garden_lawn_tool(Session&) { return std::make_unique<HardscapeTool>(kLawn); }
NewTool new_garden_decking_tool(Session&) { return std::make_unique<HardscapeTool>(kDecking); }
NewTool new_garden_zone_tool(Session&) { return std::make_unique<HardscapeTool>(kZone); }

}  // namespace qm
