// The hardscape tools: click the outline of a path, paving, patio, planting bed, lawn, decking or zone on the terrain,
// or the path of steps, a ramp or a retaining wall.

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/editing/hardscape_element.h"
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

// Runs ten garden tools from one class, each described by a constant HardscapeKind. Clicks and
// keys build up outline_ until it is completed, and commit then turns it into JSON arguments and
// executes the command that has the same name as the tool's id. The Shape decides how many points
// are needed, how typed text is read and which arguments are sent. Typed sizes and the edging live
// in the tool, while the zone kind lives in the Session. The outcome of the command, or its error,
// is shown behind the status text.
constexpr double kMinWidth = 0.001;

/// What the tool clicks and is typed: an area's outline and its thickness or edging, a zone's outline and what it is
/// for, or the path an element is built along and its width or thickness.
enum class Shape { Area, Zone, Path };

// One row of settings for HardscapeTool. Which fields matter depends on the shape: `status` and
// `typed` are read for Path alone, as the other shapes build their status when asked and have
// fixed argument names.
struct HardscapeKind {
  // Serves both as the id of the tool and as the name of the command it executes, so the two must
  // stay equal.
  std::string_view id;
  std::string_view name;
  Shape shape = Shape::Area;
  double shown = 0;  ///< The width or thickness shown until one is typed, where no area type gives it.
  std::string_view status{};
  std::string_view typed = "thickness";  ///< The argument the typed value goes to.
  std::string_view vcb_label = "Thickness";
  std::optional<AreaType> area{};  ///< The area its command builds, whose default thickness is shown.
};

constexpr HardscapeKind kPath{.id = "garden_path", .name = "Path", .area = AreaType::Path};
constexpr HardscapeKind kPaving{.id = "garden_paving", .name = "Paving", .area = AreaType::Paving};
constexpr HardscapeKind kPatio{.id = "garden_patio", .name = "Patio", .area = AreaType::Patio};
constexpr HardscapeKind kPlantingBed{
    .id = "garden_planting_bed", .name = "Planting Bed", .area = AreaType::PlantingBed};
constexpr HardscapeKind kLawn{.id = "garden_lawn", .name = "Lawn", .area = AreaType::Lawn};
constexpr HardscapeKind kDecking{.id = "garden_decking", .name = "Decking", .area = AreaType::Decking};
constexpr HardscapeKind kZone{"garden_zone", "Zone", Shape::Zone};
// Steps and ramp replace the default "thickness" with "width", so a typed value goes to that
// argument; the retaining wall keeps the default.
constexpr HardscapeKind kSteps{"garden_steps",
                               "Steps",
                               Shape::Path,
                               kDefaultStepsWidth,
                               "Steps: click the points of the path up or down the slope; double-click or press Enter "
                               "to finish. Type the width.",
                               "width",
                               "Width"};
constexpr HardscapeKind kRamp{"garden_ramp",
                              "Ramp",
                              Shape::Path,
                              kDefaultStepsWidth,
                              "Ramp: click the points of the path; double-click or press Enter to finish. Type the "
                              "width.",
                              "width",
                              "Width"};
constexpr HardscapeKind kRetainingWall{"garden_retaining_wall", "Retaining Wall", Shape::Path, kDefaultWallThickness,
                                       "Retaining Wall: click the points of the wall; double-click or press Enter to "
                                       "finish. Type the thickness."};

std::vector<std::string> zone_kind_labels() {
  std::vector<std::string> labels;
  // Follows the word table, so a kind added there appears in the option list without a change
  // here.
  for (const auto& [kind, word] : Words<ZoneKind>::table) labels.emplace_back(zone_kind_label(kind));
  return labels;
}

bool is_number(const Json& result, std::string_view key) {
  // The key must be known to exist before [] is used, because on a const Json that operator does
  // not add a missing one.
  return result.contains(key) && result[std::string(key)].is_number();
}

/// What the tool tells of what its command built.
std::optional<std::string> built_message(const Json& result) {
  // The message is picked by the keys found in the result, not by the kind of tool. The first
  // match wins, so the order of the tests counts when a result has several of these keys.
  if (!result.is_object()) return std::nullopt;
  if (is_number(result, "plan_area_m2")) return fmt::format("{:.2f} m²", result_number(result, "plan_area_m2"));
  // A zone tells its area under a name of its own.
  if (is_number(result, "area_m2")) return fmt::format("{:.2f} m²", result_number(result, "area_m2"));
  if (result.contains("count") && result["count"].is_number_unsigned()) {
    // Metres are shown as whole millimetres: a count of 5 with a riser_m of 0.15 and a tread_m of
    // 0.3 reads "5 steps, riser 150 mm, tread 300 mm".
    std::string told = fmt::format("{} steps, riser {:.0f} mm, tread {:.0f} mm", result["count"].get<std::uint64_t>(),
                                   result_number(result, "riser_m") * 1000, result_number(result, "tread_m") * 1000);
    // A flight that is uncomfortable to climb is still built, so its warnings are told with it.
    if (const auto warnings = result.find("warnings"); warnings != result.end() && warnings->is_array()) {
      // The first warning follows a colon and later ones a semicolon, as in "…tread 300 mm: first;
      // second". The joint changes only after a warning is added, so skipped entries leave no
      // stray mark.
      std::string_view joint = ": ";
      for (const Json& warning : *warnings) {
        if (!warning.is_string()) continue;
        told.append(joint).append(warning.get<std::string>());
        joint = "; ";
      }
    }
    return told;
  }
  if (is_number(result, "slope_percent")) return fmt::format("slope {:.1f} %", result_number(result, "slope_percent"));
  if (is_number(result, "face_area_m2")) {
    return fmt::format("wall face {:.2f} m²", result_number(result, "face_area_m2"));
  }
  // A result with none of these keys gives no message, which also clears the one shown before.
  return std::nullopt;
}

/// The outline only grows until it is sent, so the tool has one phase and no variant of phases.
class HardscapeTool final : public Tool {
 public:
  // Keeps a reference, so the kind must outlive the tool; the constants handed over by the
  // factories do.
  explicit HardscapeTool(const HardscapeKind& kind) : kind_(kind) {}

  std::string_view id() const override { return kind_.id; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const ClickOutcome outcome = outline_click(outline_, session, event);
    // The message about the last element stays until the first point of the next one is placed.
    if (outcome == ClickOutcome::Point) message_.reset();
    // The minimum is passed here and tested again in commit, because the finishing key gets there
    // with any number of points.
    if (click_completes(outcome, outline_, min_points())) commit(session);
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    const OutlineKey key = outline_key(outline_, event);
    if (key == OutlineKey::Finish) commit(session);
    // A finishing key counts as handled even when commit just asks for more points.
    return key == OutlineKey::Other ? KeyOutcome::Ignored : KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    // Zone and Path return from inside the switch; Area leaves it and goes on below.
    switch (kind_.shape) {
      case Shape::Zone: {
        const std::optional<ZoneKind> kind = parse_zone_kind(text);
        if (!kind) {
          return failed(
              "type what the zone is for: lawn, terrace, planting, kitchen, play, water, path, utility, "
              "wild or other");
        }
        // Stored in the Session, where the option list and the status text read it too.
        session.zone_kind = *kind;
        return {};
      }
      case Shape::Path: {
        const double width = QM_TRY(parse_typed_length(session, text));
        // Turns away zero, negative and NaN widths, as well as those no larger than kMinWidth.
        if (!(width > kMinWidth)) return failed("the width must be positive");
        typed_ = width;
        return {};
      }
      case Shape::Area: break;
    }
    if (!trim(text).empty()) {
      // Edging words are tried before lengths, so "steel" sets the edging and text that is no
      // edging goes on to the length parser. Empty text skips this step and is left to that
      // parser.
      if (const std::optional<Edging> edging = parse_edging(text)) {
        edging_ = *edging;
        return {};
      }
    }
    const double thickness = QM_TRY(parse_typed_length(session, text));
    // Unlike the width of a path shape, a thickness of zero is accepted.
    if (thickness < 0) return failed("the thickness must not be negative");
    typed_ = thickness;
    return {};
  }

  void cancel(Session&) override {
    // Drops the points and the message but keeps the typed size and the edging for the next
    // outline.
    outline_.reset();
    message_.reset();
  }

  std::vector<ToolOption> options(const Session& session) const override {
    if (kind_.shape != Shape::Zone) return {};
    return {{"kind", "Zone", ListOption{std::string(zone_kind_label(session.zone_kind)), zone_kind_labels()}}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (kind_.shape != Shape::Zone || name != "kind") return Tool::set_option(session, name, value);
    // A value that is not a string ends in the same error as an unknown word.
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
    // The last argument is true for Area and Zone, whose points bound a surface, and false for
    // Path, whose points form a line.
    outline_preview(outline_, view, kind_.shape != Shape::Path);
    if (kind_.shape == Shape::Zone) {
      view.vcb_label = "Kind";
      view.vcb_value = zone_kind_label(session.zone_kind);
      view.vcb_takes_words = true;
    } else {
      view.vcb_label = kind_.vcb_label;
      // A typed size comes first, then the default of the area type, then the kind's own `shown`.
      // With nothing typed, a patio shows the default patio thickness and steps show
      // kDefaultStepsWidth.
      view.vcb_value = format_model_length(
          session, typed_.value_or(kind_.area ? area_defaults(*kind_.area).thickness : kind_.shown));
      view.vcb_takes_words = kind_.shape == Shape::Area;  // the edging
    }
    if (!outline_.points.empty()) {
      double plan = 0;
      std::vector<Vec3> line = outline_.points;
      // The pointer position counts as a last point, so the length grows as it moves.
      if (outline_.hover) line.push_back(*outline_.hover);
      for (std::size_t i = 1; i < line.size(); ++i) {
        // Heights are left out: from (0,0,0) to (30,40,10) adds 50. The side from the last point
        // back to the first is not counted.
        plan += distance(Vec2{line[i].x, line[i].y}, Vec2{line[i - 1].x, line[i - 1].y});
      }
      view.tooltip = "Length " + format_model_length(session, plan);
    }
    view.status = status_with(status(session), message_);
    return view;
  }

 private:
  // Two points make a line to build along; a surface needs three corners.
  std::size_t min_points() const { return kind_.shape == Shape::Path ? 2 : 3; }

  std::string status(const Session& session) const {
    switch (kind_.shape) {
      case Shape::Zone:
        return fmt::format(
            "Zone ({}): click the corners of the zone; click the first point, double-click or press Enter to "
            "finish. Type what it is for (lawn, terrace, kitchen, play, …).",
            zone_kind_label(session.zone_kind));
      case Shape::Path: return std::string(kind_.status);
      case Shape::Area: break;
    }
    return fmt::format(
        "{}: click the corners of the outline; click the first point, double-click or press Enter to finish. Type a "
        "thickness or the edging (steel, kerb, none: {}).",
        kind_.name, word_of(edging_));
  }

  void commit(Session& session) {
    // With too few points the outline is kept and the message asks for more, so clicking can
    // continue.
    if (outline_.points.size() < min_points()) {
      message_ = fmt::format("click at least {} points", min_points());
      return;
    }
    // Converted to context coordinates while the points still exist, as they are cleared before
    // the command runs.
    const Json points = points_to_context_json(session, outline_.points);
    Json args;
    switch (kind_.shape) {
      case Shape::Area:
        // The edging is sent each time, but the thickness only once one has been typed.
        args = {{"outline", points}, {"edging", word_of(edging_)}};
        // typed_ is in world inches, while the command gets lengths of the open context, like the
        // points.
        if (typed_) args["thickness"] = context_length(session, *typed_);
        break;
      case Shape::Zone: args = {{"outline", points}, {"kind", word_of(session.zone_kind)}}; break;
      case Shape::Path:
        args = {{"path", points}};
        // The table names the argument: "width" for steps and ramp, "thickness" for the retaining
        // wall.
        if (typed_) args[std::string(kind_.typed)] = context_length(session, *typed_);
        break;
    }
    // The points go before the command's outcome is known, so after a failure the outline has to
    // be clicked again. The typed size and the edging carry over.
    outline_.points.clear();
    const CommandResult result = execute_command(session, kind_.id, args);
    // On success the message may be empty; on failure it holds the command's error, and the caller
    // gets no error return.
    message_ = result ? built_message(*result) : std::optional(result.error().message());
  }

  const HardscapeKind& kind_;
  OutlineState outline_;
  std::optional<double> typed_;  ///< World inches: the thickness or width.
  std::optional<std::string> message_;
  Edging edging_ = Edging::None;
};

}  // namespace

// Each factory passes a namespace constant, which satisfies the reference the tool keeps. A
// further kind needs such a constant and a factory of its own.
NewTool new_garden_path_tool(Session&) { return std::make_unique<HardscapeTool>(kPath); }
NewTool new_garden_paving_tool(Session&) { return std::make_unique<HardscapeTool>(kPaving); }
NewTool new_garden_patio_tool(Session&) { return std::make_unique<HardscapeTool>(kPatio); }
NewTool new_garden_planting_bed_tool(Session&) { return std::make_unique<HardscapeTool>(kPlantingBed); }
NewTool new_garden_lawn_tool(Session&) { return std::make_unique<HardscapeTool>(kLawn); }
NewTool new_garden_decking_tool(Session&) { return std::make_unique<HardscapeTool>(kDecking); }
NewTool new_garden_zone_tool(Session&) { return std::make_unique<HardscapeTool>(kZone); }
NewTool new_garden_steps_tool(Session&) { return std::make_unique<HardscapeTool>(kSteps); }
NewTool new_garden_ramp_tool(Session&) { return std::make_unique<HardscapeTool>(kRamp); }
NewTool new_garden_retaining_wall_tool(Session&) { return std::make_unique<HardscapeTool>(kRetainingWall); }

}  // namespace qm
