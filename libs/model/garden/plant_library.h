#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/words.h"
#include "color/color.h"

// The built-in catalogue of garden species, parsed once from the table compiled into the program. Sizes are metres,
// times years.
namespace qm {

enum class PlantType : std::uint8_t { Tree, Shrub, Perennial, Grass, Groundcover, Hedge };

template <>
struct Words<PlantType> {
  using enum PlantType;
  static constexpr Word<PlantType> table[]{
      {Tree, "tree"},  {Shrub, "shrub"}, {Perennial, "perennial"}, {Grass, "grass"}, {Groundcover, "groundcover"},
      {Hedge, "hedge"}};
};

/// "Tree", "Shrub", ...: how a plant definition names the type.
std::string_view plant_type_display_name(PlantType type);

/// Trees, shrubs and hedges show their bark when bare; the others die back.
constexpr bool is_woody(PlantType type) {
  return type == PlantType::Tree || type == PlantType::Shrub || type == PlantType::Hedge;
}

/// The shape of the crown.
enum class PlantHabit : std::uint8_t {
  Round,
  Oval,
  Spreading,
  Conical,
  Columnar,
  Weeping,
  Vase,
  Multistem,
  Mound,
  Upright,
  Clump,
  Mat,
  Box
};

template <>
struct Words<PlantHabit> {
  using enum PlantHabit;
  static constexpr Word<PlantHabit> table[]{{Round, "round"},     {Oval, "oval"},           {Spreading, "spreading"},
                                            {Conical, "conical"}, {Columnar, "columnar"},   {Weeping, "weeping"},
                                            {Vase, "vase"},       {Multistem, "multistem"}, {Mound, "mound"},
                                            {Upright, "upright"}, {Clump, "clump"},         {Mat, "mat"},
                                            {Box, "box"}};
};

/// The height where a tree's crown starts, as a fraction of the tree's height, for the habits that a tree's crown
/// is shaped by; empty for the others, whose callers each choose.
std::optional<double> tree_crown_base_fraction(PlantHabit habit);

enum class Foliage : std::uint8_t { Deciduous, Evergreen, SemiEvergreen };

template <>
struct Words<Foliage> {
  using enum Foliage;
  static constexpr Word<Foliage> table[]{
      {Deciduous, "deciduous"}, {Evergreen, "evergreen"}, {SemiEvergreen, "semi-evergreen"}};
};

/// The light a species tolerates; at least one is set in every record.
struct SunExposure {
  bool full = false;
  bool partial = false;
  bool shade = false;
  bool operator==(const SunExposure&) const = default;
};

/// First and last month, 1 to 12; a first month after the last runs over the new year.
using FlowerMonths = std::pair<std::uint8_t, std::uint8_t>;

/// One species of the library.
struct PlantRecord {
  std::string id;  ///< Lower-case ASCII letters, digits and "-".
  std::string botanical;
  std::string common;
  PlantType type = PlantType::Tree;
  PlantHabit habit = PlantHabit::Round;
  double height_m = 1;  ///< Mature.
  double spread_m = 1;
  double years = 1;  ///< From planting to the mature size.
  Foliage foliage = Foliage::Deciduous;
  std::optional<Rgba8> spring{};  ///< None when bare or died back.
  std::optional<Rgba8> summer{};  ///< Always present in a parsed record.
  std::optional<Rgba8> autumn{};
  std::optional<Rgba8> winter{};
  std::optional<FlowerMonths> flowers{};
  std::optional<Rgba8> flower_color{};
  Rgba8 bark{};
  std::uint8_t zone = 1;  ///< Coldest USDA hardiness zone.
  SunExposure sun{};
  double spacing_m = 1;
  bool operator==(const PlantRecord&) const = default;

  /// The foliage colour of a season: spring 0, summer 1, autumn 2, winter 3.
  const std::optional<Rgba8>& season_colour(int season) const;
};

struct PlantLibraryParse {
  std::vector<PlantRecord> records;  ///< In table order.
  std::vector<std::string> errors;   ///< One for each row left out, in table order.
};

/// The filter of `find_plants`; heights in metres.
struct PlantQuery {
  std::optional<double> min_height{};
  std::optional<double> max_height{};
  std::string text{};
  std::optional<std::string> sun{};  ///< "sun", "full", "part", "partial" or "shade".
  std::optional<PlantType> type{};
};

inline constexpr std::size_t kMaxPlantSpecies = 10'000;

/// Reads a table; a bad row costs one error text and is left out.
PlantLibraryParse parse_plant_library(std::string_view text);

/// The built-in species, in table order; parsed on the first call, by one thread however many ask.
std::span<const PlantRecord> plant_library();

/// The species that a typed id, botanical or common name names, ids before botanical before common names.
const PlantRecord* find_plant(std::string_view text);

/// The species that match every part of the query, in table order.
std::vector<const PlantRecord*> find_plants(const PlantQuery& query);

/// One of the six type words, trimmed and in any ASCII case.
std::optional<PlantType> parse_plant_type(std::string_view text);

/// "full|partial|shade", leaving out those not set.
std::string sun_exposure_words(SunExposure sun);

/// "", "5" or "12-4".
std::string flower_months_text(const PlantRecord& record);

/// Whether species `a` comes before `b`: by their place in the library, an id that it lacks after all, then by bytes.
bool plant_library_order(std::string_view a, std::string_view b);

}  // namespace qm
