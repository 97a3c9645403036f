/*
 * Places plants one by one, scattered over rows and beds, or as hedges, and reads the options that
 * commands give for them. All placing ends in `place_plant_instances`, which shares one definition
 * among the plants of a call and adds them together. Scattering only computes positions from a
 * shape and a seed, so it can be done without changing the model. Selecting the new plants is a
 * separate step for the caller. Lengths arrive in inches and plant sizes are metres, with
 * `metres_within` as the bridge between them.
 */
#include "engine/editing/planting.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "engine/typed_entry.h"
#include "geom/mat.h"
#include "geom/polygon.h"
#include "json/json.h"
#include "model/components/instances.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_scatter.h"
#include "model/terrain/plan_rings.h"
#include "model/view/length_format.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kMaxPlantDistance = 1e9;
constexpr std::uint64_t kTurnSalt = 0xA5A5;
constexpr double kBoundSlack = 1e-12;

// Null counts as no hedge, so the result of a search can be passed in directly.
bool is_hedge(const PlantRecord* species) { return species && species->type == PlantType::Hedge; }

// An angle that is not finite becomes 0, as a plant can do without its turn. Positions are not
// mended like this but refused beforehand.
Mat4 plant_transform(const Vec3& position, double angle) {
  if (!std::isfinite(angle)) angle = 0;
  return mat4_translation(position) * mat4_rotation(kUnitZ, angle).value_or(Mat4{});
}

ModelResult<> require_plant_position(const Vec3& position) {
  // The negated comparison also refuses a length that overflowed to infinity. A position that is
  // merely too far away gets the same error.
  if (!is_finite(position) || !(length(position) <= kMaxPlantDistance)) return fail(ModelError::non_finite());
  return {};
}

}  // namespace

// The argument comes first, then the session's choice, then the first plant of the library. An
// unknown name in the argument is an error, while a session choice that is not found is passed
// over.
EngineResult<const PlantRecord*> resolve_species(const Session& session, const Args& args) {
  if (const auto text = QM_TRY(args.optional_text("species"))) {
    if (const PlantRecord* species = find_plant(*text)) return species;
    return args.invalid("unknown plant species `{}` (see plant_library)", first_chars(*text, kQuotedSpeciesChars));
  }
  if (session.plant_choice) {
    if (const PlantRecord* species = find_plant(*session.plant_choice)) return species;
  }
  if (plant_library().empty()) return failed("the plant library is empty");
  return &plant_library().front();
}

EngineResult<double> read_planted(const Args& args) {
  const double planted = QM_TRY(args.number_or("planted", 0));
  // Negated so that NaN is refused too; both ends of the range are allowed.
  if (!(std::abs(planted) <= kMaxPlantedYear)) {
    return args.invalid("`planted`: {} is out of range (\u2212{}\u2026{})", number_text(planted), kMaxPlantedYear,
                        kMaxPlantedYear);
  }
  return planted;
}

EngineResult<std::pair<std::optional<double>, std::optional<double>>> read_size_lengths(const Args& args,
                                                                                        std::string_view second) {
  // An argument that is absent stays empty and is no error, so that a caller can tell it from a
  // given size.
  const auto metres = [&](std::string_view key) -> EngineResult<std::optional<double>> {
    const auto inches = QM_TRY(args.optional_length(key));
    if (!inches) return std::optional<double>{};
    const auto value = metres_within(*inches, kMinPlantSize, kMaxPlantSize);
    if (!value) return args.invalid("`{}` must be a length between 1 cm and {} m", key, kMaxPlantSize);
    return value;
  };
  const auto height = QM_TRY(metres("height"));
  const auto other = QM_TRY(metres(second));
  return std::pair{height, other};
}

EngineResult<std::optional<PlantSize>> read_plant_size(const Args& args, const PlantRecord& species) {
  const auto [height, spread] = QM_TRY(read_size_lengths(args, "spread"));
  return complete_plant_size(species, height, spread);
}

EngineResult<InstanceId> place_plant_instance(Session& session, const PlantRecord& species, const Vec3& position,
                                              const PlantPlacement& placement, double angle) {
  const ScatterPosition one{position, angle};
  return QM_TRY(place_plant_instances(session, species, {&one, 1}, placement)).front();
}

EngineResult<std::vector<InstanceId>> place_plant_instances(Session& session, const PlantRecord& species,
                                                            std::span<const ScatterPosition> positions,
                                                            const PlantPlacement& placement) {
  // Returns before a definition is ensured, so that an empty scatter leaves the model untouched.
  if (positions.empty()) return std::vector<InstanceId>{};
  QM_TRY(require_plant_position(positions.front().point));
  const Owner owner = edit_context(session);
  Model& model = model_mut(session);
  const DefinitionId definition = QM_TRY(ensure_plant_definition(model, species.id, placement.size, placement.planted));
  std::vector<ComponentInstance> instances;
  instances.reserve(positions.size());
  for (const ScatterPosition& position : positions) {
    // All positions are checked before `add_instances` runs, so one bad position means that no
    // plant is added.
    QM_TRY(require_plant_position(position.point));
    instances.push_back({.definition = definition, .transform = plant_transform(position.point, position.angle)});
  }
  return QM_TRY(add_instances(model, owner, instances));
}

ModelResult<std::vector<ScatterPosition>> scatter_positions(const PlantRecord& species, const ScatterShape& shape,
                                                            std::uint64_t seed, double spacing, double jitter) {
  std::vector<ScatterPosition> positions;
  if (const auto* row = std::get_if<PlantRow>(&shape)) {
    for (const LinePosition& p : QM_TRY(scatter_line(row->points, seed, spacing, jitter))) {
      positions.push_back({p.point, p.heading});
    }
  } else {
    const auto& bed = std::get<PlantBed>(shape);
    std::vector<PlanRing> holes;
    // The scatter knows only the outline, so plants in holes are taken out afterwards. The test is
    // made in plan and ignores heights.
    for (const std::vector<Vec3>& hole : bed.holes) holes.push_back(plan_ring_of(hole));
    for (const Vec3& p : QM_TRY(scatter_area(bed.outline, seed, spacing, jitter))) {
      const bool in_hole =
          std::ranges::any_of(holes, [&](const PlanRing& hole) { return ring_contains(hole, p.xy()); });
      if (!in_hole) positions.push_back({p, 0});
    }
  }
  // Hedge plants keep the heading of their row, or 0 in a bed; all others are turned at random.
  // This comes after the holes, so k counts only the plants that remain.
  if (!is_hedge(&species)) {
    for (std::size_t k = 0; k < positions.size(); ++k) {
      // The salt gives the turns a seed of their own, apart from the one that the positions use. A
      // draw of 0.25 makes a quarter turn, and the same seed and k repeat it.
      positions[k].angle = kTau * scatter_random(seed ^ kTurnSalt, k);
    }
  }
  return positions;
}

EngineResult<std::vector<InstanceId>> place_scattered_plants(Session& session, const PlantRecord& species,
                                                             const ScatterShape& shape, std::uint64_t seed,
                                                             const PlantPlacement& placement, double spacing,
                                                             double jitter) {
  auto positions = scatter_positions(species, shape, seed, spacing, jitter);
  if (!positions) return std::unexpected(scatter_error("scatter_plants", positions.error()));
  return place_plant_instances(session, species, *positions, placement);
}

// Rewords the two errors that a caller can cure by changing the spacing, and passes on the rest as
// they are. `invalid_params` gives a failed result, from which only the error is taken.
CommandError scatter_error(std::string_view command, const ModelError& error) {
  switch (error.kind) {
    case ModelError::Kind::OutOfRange: return invalid_params(command, "the spacing is too small").error();
    case ModelError::Kind::LimitExceeded:
      return invalid_params(command, fmt::format("too many plants (at most {} per scatter); use a larger spacing",
                                                 kMaxScatterPlants))
          .error();
    default: return CommandError(error);
  }
}

void select_plants(Session& session, std::span<const InstanceId> ids) {
  EntitySet selection;
  selection.instances.insert(ids.begin(), ids.end());
  // The new plants replace the whole selection and are not added to it.
  commit_change(session, std::move(selection));
}

// The first name that leads to a hedge wins. The general plant choice may well be another type and
// is then passed over. The result is null only when the library holds no hedge at all, so callers
// must check it.
const PlantRecord* default_hedge_species(const Session& session) {
  for (const auto& name : {session.hedge_species, session.plant_choice, std::optional<std::string>("fagus-hedge")}) {
    if (!name) continue;
    if (const PlantRecord* species = find_plant(*name); is_hedge(species)) return species;
  }
  for (const PlantRecord& species : plant_library()) {
    if (is_hedge(&species)) return &species;
  }
  return nullptr;
}

PlantPlacement hedge_plant_settings(const Session& session, const PlantRecord& species) {
  PlantPlacement placement{.size = complete_plant_size(species, session.hedge_height, session.hedge_width)};
  // An existing hedge gets a negative planting year, rounded up to whole years and at least one:
  // 7.2 years give -8, and 0 gives -1. Otherwise `planted` keeps its default.
  if (session.hedge_existing) placement.planted = -std::max(std::ceil(species.years), 1.0);
  return placement;
}

PlantSize hedge_size(const Session& session, const PlantRecord& species) {
  // Where no completed size comes back, the species' own height and spread stand in.
  return complete_plant_size(species, session.hedge_height, session.hedge_width)
      .value_or(PlantSize{species.height_m, species.spread_m});
}

EngineResult<std::vector<ScatterPosition>> hedge_positions(const PlantRecord& species, std::span<const Vec3> line,
                                                           bool skip_first, double spacing) {
  // A fixed seed and no jitter make the positions depend on the species, the line and the spacing
  // alone.
  auto positions = scatter_positions(species, PlantRow{{line.begin(), line.end()}}, kDefaultScatterSeed, spacing, 0);
  if (!positions) return std::unexpected(scatter_error("garden_hedge", positions.error()));
  // Dropped after the scatter, so that the other plants keep the places they have with the first
  // one present. If it was the only one, the list is empty and planting adds nothing.
  if (skip_first && !positions->empty()) positions->erase(positions->begin());
  return *positions;
}

EngineResult<std::vector<InstanceId>> plant_hedge(Session& session, const PlantRecord& species,
                                                  std::span<const Vec3> line, const PlantPlacement& placement,
                                                  double spacing, bool skip_first) {
  const auto positions = QM_TRY(hedge_positions(species, line, skip_first, spacing));
  return place_plant_instances(session, species, positions, placement);
}

std::optional<double> metres_within(double inches, double low, double high) {
  const double metres = inches / kInchesPerMeter;
  // The slack lets through a limit that lost its last digits in the conversion from inches, and
  // the clamp then restores it: 0.009999999999999999 against a low of 0.01 returns 0.01. NaN fails
  // the comparison and is refused.
  if (!(metres >= low * (1 - kBoundSlack) && metres <= high * (1 + kBoundSlack))) return std::nullopt;
  return std::clamp(metres, low, high);
}

// Null and blank text mean that no size was given. Numbers are inches; text is read as a typed
// entry, of which the first length counts. Anything else leaves `inches` at NaN, which the range
// check turns into `refusal`, whereas text that cannot be parsed returns the parser's own error.
EngineResult<std::optional<double>> size_option_metres(const Model& model, const Json& value, double low, double high,
                                                       std::string_view refusal) {
  if (value.is_null()) return std::optional<double>{};
  double inches = NAN;
  if (value.is_number()) {
    inches = value.get<double>();
  } else if (value.is_string()) {
    const std::string_view text = trim(value.get_ref<const std::string&>());
    if (text.empty()) return std::optional<double>{};
    const TypedEntry entry = QM_TRY(parse_typed_point(model, text));
    const auto* lengths = std::get_if<TypedLengths>(&entry);
    if (lengths && !lengths->lengths.empty()) inches = lengths->lengths.front();
  }
  const auto metres = metres_within(inches, low, high);
  if (!metres) return failed("{}", refusal);
  return metres;
}

LengthOption length_option_value(const Model& model, std::optional<double> inches) {
  // NaN with empty text stands for no length, so the number must be tested before it is used.
  if (!inches) return {NAN, ""};
  return {*inches, format_length_with_units(model.units, *inches)};
}

double polyline_length(std::span<const Vec3> points) {
  double total = 0;
  // The line is taken as open, with no side back to the start. Writing i + 1 < size keeps an empty
  // line from wrapping below zero. (0, 0, 0), (3, 4, 0), (3, 4, 2) gives 5 + 2 = 7.
  for (std::size_t i = 0; i + 1 < points.size(); ++i) total += distance(points[i], points[i + 1]);
  return total;
}

}  // namespace qm
