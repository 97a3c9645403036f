/*
 * Describes plants as JSON in three forms: a species by itself, a definition that is a plant, and
 * the rows of a planting schedule. The first two start from the members that `species_words_json`
 * makes and merge their own into them. The schedule builds a shorter entry for each row. Measures
 * go through `number_to_json`, and enumerations are written as words. Nothing is changed in the
 * model.
 */
#include "engine/plant_json.h"

#include "engine/results.h"
#include "json/json.h"
#include "model/garden/plant_definitions.h"

namespace qm {
namespace {

// An absent colour becomes a JSON null, so its key is still there for the reader.
Json colour_json(const std::optional<Rgba8>& colour) { return colour ? Json(hex_colour_text(*colour)) : Json(); }

/// What a species and a placed plant of it both tell.
Json species_words_json(const PlantRecord& species) {
  // Both callers merge further members into this object with `update`, which replaces equal keys.
  // A key added here must therefore not be one that they use for something else.
  return Json{{"botanical", species.botanical},
              {"common", species.common},
              {"type", word_of(species.type)},
              {"habit", word_of(species.habit)},
              {"foliage", word_of(species.foliage)},
              {"flowering", flower_months_text(species)},
              {"sun", sun_exposure_words(species.sun)},
              {"zone", species.zone},
              {"spacing", number_to_json(species.spacing_m)}};
}

}  // namespace

Json plant_json(const PlantRecord& species) {
  // The size at planting, which is reported next to the species' own height and spread.
  const auto [height, spread] = planting_size(species);
  Json json = species_words_json(species);
  // The bark has no null case, unlike the seasonal and flower colours, because each species has
  // one.
  json.update({{"id", species.id},
               {"height", number_to_json(species.height_m)},
               {"spread", number_to_json(species.spread_m)},
               {"years", number_to_json(species.years)},
               {"colors",
                {{"spring", colour_json(species.spring)},
                 {"summer", colour_json(species.summer)},
                 {"autumn", colour_json(species.autumn)},
                 {"winter", colour_json(species.winter)}}},
               {"flower_color", colour_json(species.flower_color)},
               {"bark", hex_colour_text(species.bark)},
               {"planting_height", number_to_json(height)},
               {"planting_spread", number_to_json(spread)}});
  return json;
}

// Gives a JSON null when `plant_info` finds no plant in the definition, so callers must check for
// that before they read members.
Json plant_info_json(const Model& model, DefinitionId definition) {
  const std::optional<PlantInfo> info = plant_info(model, definition);
  if (!info) return nullptr;
  const PlantRecord& species = *info->species;
  Json size = nullptr;
  // "size" is a pair in an array when the plant has a size of its own, and null otherwise.
  if (info->size) size = Json::array({number_to_json(info->size->first), number_to_json(info->size->second)});
  Json json = species_words_json(species);
  // The id of the species is under "species" here and in the schedule, but under "id" in
  // `plant_json`. The values for now, for the start and for maturity come from `info`, while the
  // years to maturity are those of the species.
  json.update({{"species", species.id},
               {"planted", number_to_json(info->planted)},
               {"age", number_to_json(info->age)},
               {"not_planted_yet", info->not_yet_planted},
               {"existing", info->existing},
               {"height_now", number_to_json(info->height_now)},
               {"spread_now", number_to_json(info->spread_now)},
               {"height_start", number_to_json(info->height_planted)},
               {"spread_start", number_to_json(info->spread_planted)},
               {"height_mature", number_to_json(info->height_mature)},
               {"spread_mature", number_to_json(info->spread_mature)},
               {"years_to_maturity", number_to_json(species.years)},
               {"month", info->season_month},
               {"season", season_word(info->season)},
               {"leaves", info->leaves},
               {"flowers", info->flowering},
               {"size", size}});
  return json;
}

// Keeps the order of `rows`. Without any rows the result is an empty array, not null.
Json plant_rows_json(const std::vector<PlantScheduleRow>& rows) {
  Json list = Json::array();
  for (const PlantScheduleRow& row : rows) {
    const PlantRecord& species = *row.species;
    const auto [height, spread] = planting_size(species);
    // A row covers `count` plants of one species, which may have several planting years, so these
    // are always written as an array, even for a single year.
    Json planted = Json::array();
    for (const double year : row.planted) planted.push_back(number_to_json(year));
    // "mature_height" and "mature_spread" carry the same values that `plant_json` calls "height"
    // and "spread".
    list.push_back({{"species", species.id},
                    {"botanical", species.botanical},
                    {"common", species.common},
                    {"type", word_of(species.type)},
                    {"count", row.count},
                    {"spacing", number_to_json(species.spacing_m)},
                    {"planting_height", number_to_json(height)},
                    {"planting_spread", number_to_json(spread)},
                    {"mature_height", number_to_json(species.height_m)},
                    {"mature_spread", number_to_json(species.spread_m)},
                    {"planted", planted}});
  }
  return list;
}

}  // namespace qm
