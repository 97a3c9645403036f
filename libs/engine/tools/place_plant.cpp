// The Plant tool: plants one at a click, a row between two clicks, or a bed inside clicked corners.

#include <cmath>
#include <span>
#include <utility>
#include <variant>

#include "base/number_text.h"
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
#include "model/garden/plant_scatter.h"
#include "model/view/length_format.h"
#include "model/view/units.h"

namespace qm {
namespace {

// The order matters: the values index kModeWords, and Alt steps through them by adding one.
enum class PlantMode { Single, Row, Area };

constexpr std::string_view kModeWords[]{"single", "row", "area"};
// Fixed, so the preview and the planting scatter from the same seed.
constexpr std::uint64_t kToolSeed = 0x5EED;
constexpr double kSamePoint = 0.001;
// Multiplied by the size of a pixel to give the distance at which a click counts as being on a
// corner.
constexpr double kClosePixels = 10;
constexpr std::size_t kMaxCorners = 1000;
// Limits the dots drawn, not the plants counted in the tooltip or planted.
constexpr std::size_t kMaxPreviewPlants = 400;
constexpr int kFootprintSegments = 16;
constexpr double kMaxTypedSpacing = 1'000'000;
constexpr Rgba8 kPlantColor{40, 140, 60};
constexpr std::string_view kNoPlant = "choose a plant in the Plants panel first";

/// The species to start with: the one chosen, else the library's first.
const PlantRecord* starting_plant(const Session& session) {
  if (session.plant_choice) {
    if (const PlantRecord* chosen = find_plant(*session.plant_choice)) return chosen;
  }
  // The tool holds this pointer for as long as it lives, so the library's records must stay in
  // place meanwhile.
  return plant_library().empty() ? nullptr : &plant_library().front();
}

// Single mode plants at once, while the other two gather points in phase_ until scatter takes them
// as one request. Clicks and typed points meet in click(). The last request and its step are
// remembered, so that typing a new spacing plants the same row or bed again instead of adding
// another.
class PlacePlantTool final : public Tool {
 public:
  explicit PlacePlantTool(const PlantRecord* plant) : plant_(plant) {}

  std::string_view id() const override { return "place_plant"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // This span looks into phase_, so it is stale once a point is added or the phase is reset.
    // That is why the points are copied into a PlantBed before scatter runs.
    const std::span<const Vec3> points = collected();
    const std::optional<Vec3> last = points.empty() ? std::nullopt : std::optional(points.back());
    point_ = pick_ground_in_context(session, event, last, inference_);
    // Depends on the pick just above having filled inference_, even when it returned no point.
    pixel_ = pixel_size_at(effective_pick_scale(event), inference_->point);
    // A point that is not finite in the open context plants nothing.
    if (event.kind == PointerKind::Down && event.button == PointerButton::Left) {
      return point_ ? click(session, *point_) : EngineResult<>{};
    }
    // The double click adds no corner of its own; it plants the corners already stored, if there
    // are at least three.
    if (event.kind == PointerKind::DoubleClick && mode_ == PlantMode::Area && points.size() > 2) {
      return scatter(session, PlantBed{{points.begin(), points.end()}});
    }
    return {};
  }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    if (event.released) return KeyOutcome::Ignored;
    const std::string key = normalize_key_name(event);
    if (key == "alt") {
      // Wraps round: Area is 2, and (2 + 1) % 3 is 0, which is Single again.
      mode_ = static_cast<PlantMode>((static_cast<int>(mode_) + 1) % 3);
      // Points gathered for a row or a bed do not carry over to another mode.
      phase_ = NoPoints{};
      return KeyOutcome::Handled;
    }
    const std::span<const Vec3> points = collected();
    if ((key == "enter" || key == "return") && mode_ == PlantMode::Area && points.size() > 2) {
      QM_TRY(scatter(session, PlantBed{{points.begin(), points.end()}}));
      return KeyOutcome::Handled;
    }
    return KeyOutcome::Ignored;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const TypedEntry entry = QM_TRY(parse_typed_point(session.model, text));
    // A typed point takes the same path as a click, so in Area mode one typed close enough to the
    // first corner also plants the bed.
    if (const auto* typed = std::get_if<TypedPoint>(&entry)) return click(session, typed->point);
    const auto* lengths = std::get_if<TypedLengths>(&entry);
    if (!lengths) return failed("type a spacing (e.g. 50cm) or [x,y,z]");
    // Written as a negated comparison so that NaN is refused too; infinity passes it and is caught
    // by the finite test.
    if (lengths->lengths.size() != 1 || !(lengths->lengths[0] >= kMinScatterSpacing) ||
        !std::isfinite(lengths->lengths[0])) {
      return failed("type one spacing (a length)");
    }
    // Must be set before the step is amended, because plant_scatter reads it through
    // spacing_in_use.
    spacing_ = lengths->lengths[0];
    // Only this tool's own newest row or bed is planted again; when that fails, it stays as it was.
    if (!last_ || !step_.is_newest(session)) return {};
    // Points already clicked for the next row or bed are set aside while the previous one is
    // planted again, and put back afterwards.
    Phase kept = std::exchange(phase_, NoPoints{});
    QM_TRY(step_.amend(session, "", [&] { return plant_scatter(session, *last_); }));
    if (auto* collecting = std::get_if<Collecting>(&kept)) {
      // The anchor is a world copy of the last point, so it is worked out again from the session
      // as the amended step left it. Taking back() is sound because Collecting is never empty.
      collecting->anchor = context_to_world(session, collecting->points.back());
    }
    phase_ = std::move(kept);
    return {};
  }

  void cancel(Session&) override {
    // Mode, spacing, last_ and step_ survive a cancel, so a spacing typed afterwards can still
    // replant the newest row or bed.
    phase_ = NoPoints{};
    inference_.reset();
    point_.reset();
  }

  std::optional<Vec3> anchor() const override {
    const auto* collecting = std::get_if<Collecting>(&phase_);
    return collecting ? std::optional(collecting->anchor) : std::nullopt;
  }

  std::vector<ToolOption> options(const Session& session) const override {
    // The session keeps plant sizes in metres, while length options are given in inches: 1.5 m
    // becomes about 59. An empty size stays empty.
    const auto inches = [](std::optional<double> metres) {
      return metres ? std::optional(*metres * kInchesPerMeter) : std::nullopt;
    };
    return {
        {"mode", "Mode", ChoiceOption{std::string(kModeWords[static_cast<int>(mode_)]), {"single", "row", "area"}},
         "Alt"},
        {"spacing", "Spacing", length_option_value(session.model, spacing_)},
        {"height", "Height", length_option_value(session.model, inches(session.plant_tool_size.height))},
        {"spread", "Spread", length_option_value(session.model, inches(session.plant_tool_size.spread))},
    };
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name == "height" || name == "spread") {
      // A reference, so the assignment below writes into the session, where the size outlives this
      // tool. If the value is refused, the macro returns before the assignment and the old size
      // stays.
      auto& stored = name == "height" ? session.plant_tool_size.height : session.plant_tool_size.spread;
      stored = QM_TRY(size_option_metres(session.model, value, kMinPlantSize, kMaxPlantSize,
                                         fmt::format("`{}` takes a length (empty: the species' own size)", name)));
      return {};
    }
    if (name == "mode") {
      // The string test sits in the loop condition, so any other kind of value skips the loop and
      // reaches the error, and get_ref sees only strings.
      for (int mode = 0; value.is_string() && mode < 3; ++mode) {
        if (!equal_ignoring_ascii_case(value.get_ref<const std::string&>(), kModeWords[mode])) continue;
        // Setting the mode already in use keeps the points clicked so far.
        if (static_cast<PlantMode>(mode) != mode_) {
          mode_ = static_cast<PlantMode>(mode);
          phase_ = NoPoints{};
        }
        return {};
      }
      return failed(R"(`mode` takes "single", "row" or "area")");
    }
    if (name == "spacing") {
      if (value.is_number()) {
        const double inches = value.get<double>();
        if (std::isfinite(inches) && inches >= kMinScatterSpacing && inches < kMaxTypedSpacing) {
          // The number is written as inches, 50 becoming 50", and sent through value(), so that it
          // is stored and replants just as typed text does. The method needs this-> because the
          // parameter has the same name.
          return this->value(session, number_text(inches) + "\"");
        }
      } else if (value.is_string()) {
        return this->value(session, value.get_ref<const std::string&>());
      }
      return failed("`spacing` takes a length");
    }
    return Tool::set_option(session, name, value);
  }

  ToolView view(const Session& session) const override {
    const PlantRecord* plant = plant_in_use(session);
    const std::string name = plant ? plant->common : "a plant";
    const std::string spacing = plant ? format_model_length(session, spacing_in_use(*plant)) : "";
    ToolView view{.vcb_label = "Spacing", .vcb_value = spacing, .cursor = ToolCursor::Pencil};
    switch (mode_) {
      case PlantMode::Single:
        view.status = fmt::format(
            "Click to plant {}. Alt: plant a row. Type [x,y,z] to plant at a point, or a spacing for rows and areas.",
            name);
        break;
      case PlantMode::Row:
        view.status = fmt::format(
            "Click the start and end of a row of {} (every {}). Alt: plant an area. Type a spacing.", name, spacing);
        break;
      case PlantMode::Area:
        view.status = fmt::format(
            "Click the corners of an area to fill with {} (every {}); click the first corner, double-click or press "
            "Enter to plant. Alt: single plants.",
            name, spacing);
        break;
    }
    if (inference_) {
      view.inference = inference_;
      preview_push_segment(view.preview, *inference_);
    }
    const std::span<const Vec3> points = collected();
    // The clicked points plus the one under the pointer, which is the shape the next click would
    // make. It stays in open-context coordinates for the scatter; the world copy is only for
    // drawing.
    std::vector<Vec3> outline(points.begin(), points.end());
    if (point_) outline.push_back(*point_);
    std::vector<Vec3> world;
    for (const Vec3& p : outline) world.push_back(context_to_world(session, p));
    preview_polyline(view.preview, world);
    if (mode_ == PlantMode::Area && world.size() > 2) {
      preview_line(view.preview, {world.back(), world.front()}, kOutlineColor, LineStyle::Dashed);
    }
    if (!plant) return view;
    if (mode_ == PlantMode::Single && point_) {
      show_footprint(session, view, *plant);
    } else if ((mode_ == PlantMode::Row && outline.size() >= 2) || (mode_ == PlantMode::Area && outline.size() >= 3)) {
      const ScatterShape shape = mode_ == PlantMode::Row ? ScatterShape(PlantRow{outline}) : PlantBed{outline};
      // Uses the seed, spacing and jitter that plant_scatter uses. This is computed again at each
      // view.
      const auto positions = scatter_positions(*plant, shape, kToolSeed, spacing_in_use(*plant), jitter_of(shape));
      // A shape that cannot be scattered simply shows no plants, without an error.
      if (positions) {
        view.tooltip = fmt::format("{} plants", positions->size());
        for (std::size_t i = 0; i < positions->size() && i < kMaxPreviewPlants; ++i) {
          view.preview.points.push_back({context_to_world(session, (*positions)[i].point), kPlantColor});
        }
      }
    }
    return view;
  }

 private:
  struct NoPoints {};
  /// The ends of a row or the corners of a bed, clicked so far.
  struct Collecting {
    std::vector<Vec3> points;  ///< In the open context; never empty.
    Vec3 anchor;               ///< The last point, in the world.
  };
  using Phase = std::variant<NoPoints, Collecting>;

  std::span<const Vec3> collected() const {
    const auto* collecting = std::get_if<Collecting>(&phase_);
    return collecting ? std::span<const Vec3>(collecting->points) : std::span<const Vec3>();
  }

  void add_point(const Session& session, const Vec3& point) {
    // Callers pass open-context points; only the anchor is turned into world coordinates.
    const Vec3 anchor = context_to_world(session, point);
    if (auto* collecting = std::get_if<Collecting>(&phase_)) {
      collecting->points.push_back(point);
      collecting->anchor = anchor;
    } else {
      // The phase starts with its first point inside, which keeps Collecting from ever being
      // empty.
      phase_ = Collecting{{point}, anchor};
    }
  }

  const PlantRecord* plant_in_use(const Session& session) const {
    // The session's choice is read at each use and wins over the starting plant, so choosing
    // another species takes effect while the tool is running.
    if (session.plant_choice) {
      if (const PlantRecord* chosen = find_plant(*session.plant_choice)) return chosen;
    }
    return plant_;
  }

  // A typed spacing holds for whichever species is in use. Without one, the species' own value is
  // converted: 0.5 m gives about 19.7 inches.
  double spacing_in_use(const PlantRecord& plant) const { return spacing_.value_or(plant.spacing_m * kInchesPerMeter); }

  static double jitter_of(const ScatterShape& shape) {
    // Plants in a row get no random offset; only beds do.
    return std::holds_alternative<PlantRow>(shape) ? 0 : kBedJitter;
  }

  static PlantPlacement placement_of(const Session& session, const PlantRecord& plant) {
    return {complete_plant_size(plant, session.plant_tool_size.height, session.plant_tool_size.spread),
            session.plant_tool_planted};
  }

  EngineResult<> click(Session& session, const Vec3& point) {
    if (!is_finite(point)) return {};
    const std::span<const Vec3> points = collected();
    switch (mode_) {
      case PlantMode::Single: return plant_one(session, point);
      case PlantMode::Row: {
        // A press on the start of the row is ignored, so a row always has some length.
        if (points.empty() || distance(point, points.front()) >= kSamePoint) add_point(session, point);
        // Fetched again because add_point may have replaced the phase or moved the vector, which
        // leaves the earlier span dangling.
        const std::span<const Vec3> ends = collected();
        if (ends.size() == 2) return scatter(session, PlantRow{{ends.begin(), ends.end()}});
        return {};
      }
      case PlantMode::Area: {
        // With 0.5 inches to a pixel the tolerance is 5 inches. The lower bound keeps it usable
        // when a pixel is tiny.
        const double tolerance = std::max(pixel_ * kClosePixels, kSamePoint);
        // Tested before the last corner, and without adding the point, so the bed does not end
        // with its first corner repeated.
        if (points.size() >= 3 && distance(point, points.front()) <= tolerance) {
          return scatter(session, PlantBed{{points.begin(), points.end()}});
        }
        // A second press on the last corner, or any press beyond the limit, is accepted but adds
        // nothing.
        if ((!points.empty() && distance(point, points.back()) <= tolerance) || points.size() >= kMaxCorners) {
          return {};
        }
        add_point(session, point);
        return {};
      }
    }
    return {};
  }

  EngineResult<> plant_one(Session& session, const Vec3& point) {
    const PlantRecord* plant = plant_in_use(session);
    if (!plant) return failed(kNoPlant);
    // The turn depends on the counter and the fixed seed. The counter moves on only after the
    // plant is placed, so a retry after a failure uses the same angle.
    const double angle = kTau * scatter_random(counter_, kToolSeed);
    QM_TRY(transact(session, "Place Plant", [&]() -> EngineResult<> {
      QM_TRY(place_plant_instance(session, *plant, point, placement_of(session, *plant), angle));
      return {};
    }));
    ++counter_;
    // Forgets the earlier row or bed, so a spacing typed after a single plant applies to later
    // ones only.
    last_.reset();
    step_.forget();
    return {};
  }

  EngineResult<> scatter(Session& session, const ScatterShape& request) {
    // Cleared before anything can fail, so a refused scatter drops the clicked points too. The
    // request has to own its points, as the span over the phase ends here.
    phase_ = NoPoints{};
    if (!plant_in_use(session)) return failed(kNoPlant);
    QM_TRY(step_.commit(session, "Scatter Plants", [&] { return plant_scatter(session, request); }));
    // Reached only when the step succeeded, so last_ describes something that was planted.
    last_ = request;
    return {};
  }

  /// The body of a "Scatter Plants" step: plants the request and selects what it planted.
  EngineResult<> plant_scatter(Session& session, const ScatterShape& request) {
    const PlantRecord& plant = *plant_in_use(session);
    const auto ids = QM_TRY(place_scattered_plants(session, plant, request, kToolSeed, placement_of(session, plant),
                                                   spacing_in_use(plant), jitter_of(request)));
    // Advances by the number planted, so the next single plant draws a different angle.
    counter_ += ids.size();
    select_plants(session, ids);
    return {};
  }

  void show_footprint(const Session& session, ToolView& view, const PlantRecord& plant) const {
    const PlantPlacement placement = placement_of(session, plant);
    PlantAttr attr{.species = plant.id, .planted = placement.planted};
    if (placement.size) attr.size = std::array<double, 2>{placement.size->first, placement.size->second};
    // The spread at the garden's current time, not the full-grown one, so the circle matches the
    // plant's age.
    const double spread = plant_size_at_time(attr, plant, clamped_garden_years(session.model.garden_time.years)).second;
    // Half the spread, from metres to inches: a spread of 2 m gives a radius of about 39.4.
    const double radius = spread * kInchesPerMeter * 0.5;
    std::vector<Vec3> circle;
    // Running up to and including the last step gives 17 points for 16 segments, and the last
    // falls on the first to close the circle.
    for (int i = 0; i <= kFootprintSegments; ++i) {
      const double angle = kTau * i / kFootprintSegments;
      // The circle lies flat in the open context at the height of the point, and is converted
      // afterwards, so it follows the tilt of the context.
      circle.push_back(
          context_to_world(session, *point_ + Vec3{radius * std::cos(angle), radius * std::sin(angle), 0}));
    }
    preview_polyline(view.preview, circle, kPlantColor);
  }

  // The fallback for when the session's choice finds no plant; null when the library is empty.
  const PlantRecord* plant_;
  PlantMode mode_ = PlantMode::Single;
  Phase phase_;
  std::optional<Vec3> point_;
  std::optional<InferenceResult> inference_;
  // Stands in for the pixel size until the first pointer event, as a point can be typed before
  // then.
  double pixel_ = 1;
  std::optional<double> spacing_;  ///< Typed, in inches.
  // The request that a new spacing plants again; empty until a scatter succeeds and after a single
  // plant.
  std::optional<ScatterShape> last_;
  AmendableStep step_;
  std::uint64_t counter_ = 0;
};

}  // namespace

NewTool new_place_plant_tool(Session& session) { return std::make_unique<PlacePlantTool>(starting_plant(session)); }

}  // namespace qm
