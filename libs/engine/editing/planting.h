#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/args.h"
#include "engine/error.h"
#include "engine/tool_option.h"
#include "model/garden/plant_growth.h"

// Planting in the open context: the arguments that every plant command reads, one plant, and the rows, beds and
// hedges that the commands and tools fill with plants. Positions are in the open context's coordinates.
namespace qm {

struct Session;

inline constexpr std::uint64_t kDefaultScatterSeed = 24301;
/// How far a plant of a bed may stray from its grid point, as a share of the spacing; rows keep to their line.
inline constexpr double kBedJitter = 0.15;
/// How much of a species text an error repeats.
inline constexpr std::size_t kQuotedSpeciesChars = 64;

/// What a new plant is planted with.
struct PlantPlacement {
  std::optional<PlantSize> size{};  ///< Metres; none follows the species' growth curve.
  double planted = 0;
};

/// A row along a polyline.
struct PlantRow {
  std::vector<Vec3> points;
};

/// A bed inside an outline, outside its holes.
struct PlantBed {
  std::vector<Vec3> outline;
  std::vector<std::vector<Vec3>> holes{};
};

using ScatterShape = std::variant<PlantRow, PlantBed>;

/// Where a plant goes, and its turn about the vertical in radians.
struct ScatterPosition {
  Vec3 point;
  double angle = 0;
  bool operator==(const ScatterPosition&) const = default;
};

/// The species that "species" names, else the session's choice, else the library's first.
EngineResult<const PlantRecord*> resolve_species(const Session& session, const Args& args);

/// "planted", from −200 to 200 years; 0 when absent.
EngineResult<double> read_planted(const Args& args);

/// "height" and the length named `second`, each in metres and from 1 cm to 150 m.
EngineResult<std::pair<std::optional<double>, std::optional<double>>> read_size_lengths(const Args& args,
                                                                                        std::string_view second);

/// "height" and "spread", the one not given completed from the species.
EngineResult<std::optional<PlantSize>> read_plant_size(const Args& args, const PlantRecord& species);

/// Adds a plant at `position`, turned by `angle` about the vertical.
EngineResult<InstanceId> place_plant_instance(Session& session, const PlantRecord& species, const Vec3& position,
                                              const PlantPlacement& placement, double angle);

/// The same for many plants of one species, in order.
EngineResult<std::vector<InstanceId>> place_plant_instances(Session& session, const PlantRecord& species,
                                                            std::span<const ScatterPosition> positions,
                                                            const PlantPlacement& placement);

/// Makes the new plants the selection.
void select_plants(Session& session, std::span<const InstanceId> ids);

/// Hedge plants turn with their row and stand square in a bed; all other plants turn at random.
ModelResult<std::vector<ScatterPosition>> scatter_positions(const PlantRecord& species, const ScatterShape& shape,
                                                            std::uint64_t seed, double spacing, double jitter);

/// A row or a bed of plants, as the command `scatter_plants` plants it.
EngineResult<std::vector<InstanceId>> place_scattered_plants(Session& session, const PlantRecord& species,
                                                             const ScatterShape& shape, std::uint64_t seed,
                                                             const PlantPlacement& placement, double spacing,
                                                             double jitter);

/// A failed scatter in the words of the command `command`.
CommandError scatter_error(std::string_view command, const ModelError& error);

/// The hedge species chosen last, else the species last planted, else beech, else the library's first hedge.
const PlantRecord* default_hedge_species(const Session& session);

/// The clipped size of the session's hedge settings, and for a hedge already there the years it has stood.
PlantPlacement hedge_plant_settings(const Session& session, const PlantRecord& species);

/// The hedge's clipped size as the settings make it, else the species' own; metres.
PlantSize hedge_size(const Session& session, const PlantRecord& species);

/// A plant every spacing along the line, turned along it; without the first when it stands at a joint already.
EngineResult<std::vector<ScatterPosition>> hedge_positions(const PlantRecord& species, std::span<const Vec3> line,
                                                           bool skip_first, double spacing);

EngineResult<std::vector<InstanceId>> plant_hedge(Session& session, const PlantRecord& species,
                                                  std::span<const Vec3> line, const PlantPlacement& placement,
                                                  double spacing, bool skip_first);

/// A length given in inches as metres within `low` to `high`, held to them where it misses one by a rounding error
/// (as "1cm" does); none outside.
std::optional<double> metres_within(double inches, double low, double high);

/// A size option of the plant tools, in metres from `low` to `high`: null or a blank text clears it (none), a number
/// is inches, and a text is read as typed into the Measurements box, its first length counting. Anything else fails
/// with `refusal`.
EngineResult<std::optional<double>> size_option_metres(const Model& model, const Json& value, double low, double high,
                                                       std::string_view refusal);

/// A length in inches as a tool option shows it, with its text in the model's units; empty for none.
LengthOption length_option_value(const Model& model, std::optional<double> inches);

/// The length of the lines between the points.
double polyline_length(std::span<const Vec3> points);

}  // namespace qm
