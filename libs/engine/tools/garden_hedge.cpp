// The Hedge tool: a chain of straight runs, each planted with the hedge species as it is drawn.

#include <cmath>
#include <variant>

#include "base/overloaded.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/editing/planting.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/tool.h"
#include "engine/tools/feedback.h"
#include "engine/typed_entry.h"
#include "json/json.h"
#include "model/view/length_format.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Plants a hedge run by run, with clicks and typed entries both ending in click(). The first point
// moves the phase from NoStart to StartSet; each further point plants a run in its own "Hedge"
// transaction and becomes the next start under Chaining. Run points are kept in the open context,
// with a world copy for the anchor, and preview geometry is converted to the world. Species, sizes
// and the existing flag are stored in the Session, so they are shared with whatever else reads it
// and outlast the tool.
constexpr Rgba8 kRunColor{0, 0, 0};
constexpr Rgba8 kPlantColor{40, 140, 60};
constexpr double kSamePoint = 0.001;
// These limits are in metres. The error text in set_option spells them out as 5 cm and 50 m, so
// both have to change together.
constexpr double kMinHedgeSize = 0.05;
constexpr double kMaxHedgeSize = 50;
// Caps the markers drawn, not the count told: a run of 500 plants shows 400 dots and a tooltip of
// 500.
constexpr std::size_t kMaxPreviewPlants = 400;
constexpr std::string_view kNoHedges = "the plant library has no hedges";

class GardenHedgeTool final : public Tool {
 public:
  std::string_view id() const override { return "garden_hedge"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const RunStart* start = run_start();
    hover_ = pick_ground_in_context(session, event, start ? std::optional(start->point) : std::nullopt, inference_);
    // A point that is not finite in the open context plants nothing.
    if (event.kind == PointerKind::Down && event.button == PointerButton::Left) {
      // With no ground point under the pointer the press is ignored without an error.
      return hover_ ? click(session, *hover_) : EngineResult<>{};
    }
    // Ends the chain but leaves the planted runs alone; the next point starts a separate hedge.
    if (event.kind == PointerKind::DoubleClick) phase_ = NoStart{};
    return {};
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    // A typed point takes the same path as a click, so it can set the start as well as end a run.
    if (const auto* typed = std::get_if<TypedPoint>(&entry)) return click(session, typed->point);
    const auto* lengths = std::get_if<TypedLengths>(&entry);
    if (!lengths) return failed("type the length of the run (e.g. 12m) or [x,y,z]");
    if (lengths->lengths.size() != 1) return failed("type the length of the run (e.g. 12m)");
    const RunStart* start = run_start();
    if (!start) return failed("click the start of the hedge first");
    const double length = lengths->lengths.front();
    // The pointer supplies the direction, so a length alone is not enough. Writing the test as
    // !(length > 0) turns away NaN along with zero and negative lengths.
    if (!hover_ || !(length > 0) || !std::isfinite(length)) return failed("type the length of the run (e.g. 12m)");
    // Gives no direction when the pointer rests on the start, as a zero vector cannot be
    // normalized.
    const auto direction = vec3_normalize_checked(*hover_ - start->point);
    if (!direction) return failed("move the cursor the way the hedge goes");
    // From start (0,0,0) with the pointer at (30,40,0) the direction is (0.6,0.8,0), so a length
    // of 100 ends the run at (60,80,0).
    return click(session, start->point + *direction * length);
  }

  void cancel(Session&) override {
    phase_ = NoStart{};
    inference_.reset();
    hover_.reset();
  }

  std::optional<Vec3> anchor() const override {
    const RunStart* start = run_start();
    return start ? std::optional(start->anchor) : std::nullopt;
  }

  std::vector<ToolOption> options(const Session& session) const override {
    const PlantRecord* species = default_hedge_species(session);
    std::vector<std::string> names;
    for (const PlantRecord& record : plant_library()) {
      if (record.type == PlantType::Hedge) names.push_back(record.common);
    }
    std::optional<double> height;
    std::optional<double> width;
    if (species) {
      // The pair holds the height first and the width second, both in metres; the length options
      // are given inches.
      const PlantSize size = hedge_size(session, *species);
      height = size.first * kInchesPerMeter;
      width = size.second * kInchesPerMeter;
    }
    return {
        {"species", "Hedge", ListOption{species ? species->common : "", names}},
        {"height", "Height", length_option_value(session.model, height)},
        {"width", "Width", length_option_value(session.model, width)},
        {"existing", "Already there", BoolOption{session.hedge_existing}},
    };
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name == "width" || name == "height") {
      const auto metres = QM_TRY(size_option_metres(session.model, value, kMinHedgeSize, kMaxHedgeSize,
                                                    fmt::format("`{}` takes a length between 5 cm and 50 m", name)));
      (name == "width" ? session.hedge_width : session.hedge_height) = metres;
      return {};
    }
    if (name == "species") {
      const std::string_view text = value.is_string() ? std::string_view(value.get_ref<const std::string&>()) : "";
      const PlantRecord* found = find_plant(text);
      // The lookup can find plants of other types too, so the type is checked before the id is
      // stored.
      if (!found || found->type != PlantType::Hedge) {
        return failed("`{}` is not a hedge of the library", first_chars(text, kQuotedSpeciesChars));
      }
      session.hedge_species = found->id;
      return {};
    }
    if (name == "existing") {
      if (!value.is_boolean()) return failed("`existing` is true or false");
      session.hedge_existing = value.get<bool>();
      return {};
    }
    return Tool::set_option(session, name, value);
  }

  ToolView view(const Session& session) const override {
    ToolView view{.vcb_label = "Length", .cursor = ToolCursor::Pencil};
    const PlantRecord* species = default_hedge_species(session);
    const std::string name = species ? to_lower(species->common) : "hedge";
    std::string size_text;
    if (species) {
      const PlantSize size = hedge_size(session, *species);
      size_text = fmt::format("{} high, {} wide", format_model_length(session, size.first * kInchesPerMeter),
                              format_model_length(session, size.second * kInchesPerMeter));
    }
    const RunStart* start = run_start();
    const std::string run = start && hover_ ? format_model_length(session, distance(start->point, *hover_)) : "";
    view.vcb_value = run;
    view.status = start ? fmt::format("Click the end of the run, or type its length. Esc ends the {}.", name)
                        : fmt::format("Click the start of the {} ({}).", name, size_text);
    if (inference_) show_inference(view, *inference_);
    // From here on a species, a start and a pointer position are all needed; without them the view
    // has just its texts and the inference.
    if (!species || !start || !hover_) return view;
    preview_line(view.preview, {context_to_world(session, start->point), context_to_world(session, *hover_)},
                 kRunColor);
    const std::array<Vec3, 2> line{start->point, *hover_};
    // Takes the same line, spacing and chaining flag as plant_hedge in click(). Keep the two calls
    // in step, or the preview will differ from what gets planted. Spacing turns from metres to
    // inches: 0.5 m is about 19.7.
    const auto positions =
        hedge_positions(*species, line, std::holds_alternative<Chaining>(phase_), species->spacing_m * kInchesPerMeter);
    if (!positions) return view;
    view.tooltip = fmt::format("{} plants \u00b7 {}", positions->size(), run);
    for (std::size_t i = 0; i < positions->size() && i < kMaxPreviewPlants; ++i) {
      view.preview.points.push_back({context_to_world(session, (*positions)[i].point), kPlantColor});
    }
    return view;
  }

 private:
  /// Where the next run starts.
  struct RunStart {
    Vec3 point;   ///< In the open context.
    Vec3 anchor;  ///< The same point in the world.
  };
  struct NoStart {};
  /// Nothing is planted yet, so the first run plants its start too.
  struct StartSet {
    RunStart start;
  };
  /// A run ends at the start, so its plant is there already.
  struct Chaining {
    RunStart start;
  };
  using Phase = std::variant<NoStart, StartSet, Chaining>;

  // Null means no start is set. The generic lambda serves both StartSet and Chaining because each
  // has a `start` member. The pointer leads into phase_, so it must not be used after phase_ is
  // assigned.
  const RunStart* run_start() const {
    return match(
        phase_, [](const NoStart&) -> const RunStart* { return nullptr; },
        [](const auto& started) { return &started.start; });
  }

  // Sets the start or plants a run up to `point`, which is in the open context.
  EngineResult<> click(Session& session, const Vec3& point) {
    if (!is_finite(point)) return {};
    const RunStart* start = run_start();
    if (!start) {
      phase_ = StartSet{run_start_at(session, point)};
      return {};
    }
    // A repeated point, as a double-click may give, would make a run without length, so it is
    // dropped and the start stays.
    if (distance(start->point, point) < kSamePoint) return {};
    const PlantRecord* species = default_hedge_species(session);
    if (!species) return failed(kNoHedges);
    const PlantPlacement placement = hedge_plant_settings(session, *species);
    const std::array<Vec3, 2> line{start->point, point};
    // True once a run has been planted, which keeps the corner shared by two runs from getting a
    // second plant.
    const bool continuing = std::holds_alternative<Chaining>(phase_);
    // A failure returns here, before phase_ changes, so the old start remains and the end can be
    // chosen again.
    const auto ids = QM_TRY(transact(session, "Hedge", [&] {
      return plant_hedge(session, *species, line, placement, species->spacing_m * kInchesPerMeter, continuing);
    }));
    select_plants(session, ids);
    phase_ = Chaining{run_start_at(session, point)};
    return {};
  }

  static RunStart run_start_at(const Session& session, const Vec3& point) {
    return {point, context_to_world(session, point)};
  }

  Phase phase_;
  std::optional<Vec3> hover_;
  std::optional<InferenceResult> inference_;
};

}  // namespace

NewTool new_garden_hedge_tool(Session& session) {
  // Without a hedge species the tool is refused at once, with the same message click() uses.
  if (!default_hedge_species(session)) return failed(kNoHedges);
  return std::make_unique<GardenHedgeTool>();
}

}  // namespace qm
