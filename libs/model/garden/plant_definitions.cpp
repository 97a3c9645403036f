/*
 * Keeps plant definitions in the model: finds or creates one for a species, size and planted year,
 * and builds its geometry for the current garden time. Definitions are shared, so changing one
 * plant points its instance at another definition instead of altering the shared one. Building has
 * three stages: tags and materials are prepared in the model, the mesh is made without touching
 * the model, and the entities are put in place. The info and render queries work out the
 * appearance in the same way but change nothing.
 */
#include "model/garden/plant_definitions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "base/parallel.h"
#include "base/text.h"
#include "model/components/definitions.h"
#include "model/core/id_counter.h"
#include "model/core/materials.h"
#include "model/core/names.h"
#include "model/core/tags.h"
#include "model/edit/import.h"
#include "model/garden/planting_list.h"

namespace qm {
namespace {

// Planted years closer than this count as the same year, so rounding neither splits a definition
// in two nor delays a planting.
constexpr double kSameYear = 1e-9;
constexpr std::size_t kQuotedSpeciesChars = 64;
constexpr Rgba8 kPlantsTagColour{96, 150, 72, 255};
constexpr Rgba8 kSymbolsTagColour{46, 112, 64, 255};
constexpr float kFoliageRoughness = 0.85f;
constexpr float kFlowerRoughness = 0.7f;
constexpr float kBarkRoughness = 0.9f;

/// A stored size to the centimetre, halves away from zero.
PlantSize rounded_size(PlantSize size) {
  // Clamping comes before rounding. Whole centimetres let sizes be compared exactly as keys: 1.234
  // and 1.231 both become 1.23 when within the limits.
  const auto round = [](double v) { return std::round(std::clamp(v, kMinPlantSize, kMaxPlantSize) * 100) / 100; };
  return {round(size.first), round(size.second)};
}

// A size that is not finite and positive in both directions counts as no size, not as an error.
std::optional<PlantSize> usable_size(const std::optional<PlantSize>& size) {
  if (!size) return std::nullopt;
  const auto [h, s] = *size;
  if (!std::isfinite(h) || !std::isfinite(s) || !(h > 0) || !(s > 0)) return std::nullopt;
  return rounded_size(*size);
}

// Returns the size as it stands in the definition, without the checks and rounding of usable_size.
std::optional<PlantSize> stored_size(const PlantAttr& plant) {
  if (!plant.size) return std::nullopt;
  return PlantSize{(*plant.size)[0], (*plant.size)[1]};
}

std::string plant_definition_name(const PlantRecord& species, double planted, const std::optional<PlantSize>& size) {
  std::string name = species.botanical;
  // The sign of the year carries meaning: a positive one is a planting during the garden's time,
  // -5 is a plant already about 5 years old at the start, and 0 adds nothing to the name.
  if (planted > 0) name += fmt::format(" (planted year {})", format_short_number(planted));
  if (planted < 0) name += fmt::format(" (existing, about {} years)", format_short_number(-planted));
  if (size) {
    name += fmt::format(" {} \u00d7 {} m", format_short_number(size->first), format_short_number(size->second));
  }
  return name;
}

/// What a plant shows at the model's garden time.
struct GardenMoment {
  double years;
  int season_month;
};

GardenMoment garden_moment(const Model& model) {
  return {clamped_garden_years(model.garden_time.years), season_month(model.garden_time, model.rendering.location)};
}

PlantAppearance look_now(const PlantAttr& plant, const PlantRecord& species, GardenMoment moment) {
  PlantAppearance look = plant_appearance(plant, species, moment.season_month, moment.years);
  // The margin makes a plant of year 3 count as planted when the garden time reaches 3, even if
  // rounding leaves it a hair below.
  look.not_yet_planted = moment.years + kSameYear < clamped_planted_year(plant.planted);
  return look;
}

/// The species' three materials in their colours of the moment.
ModelResult<PlantMeshStyle> prepare_style(Model& model, const PlantTags& tags, const PlantRecord& species,
                                          const PlantAppearance& look) {
  PlantMeshStyle style{.plants = tags.plants, .symbols = tags.symbols};
  // The materials are named after the species alone, so all its definitions share them and the
  // last one prepared sets the colours.
  style.foliage = QM_TRY(
      ensure_plant_material(model, fmt::format("Plant: {} foliage", species.common), look.colour, kFoliageRoughness));
  // Without a flower colour of its own, the species uses the foliage colour of the moment.
  style.flowers = QM_TRY(ensure_plant_material(model, fmt::format("Plant: {} flowers", species.common),
                                               species.flower_color.value_or(look.colour), kFlowerRoughness));
  style.bark =
      QM_TRY(ensure_plant_material(model, fmt::format("Plant: {} bark", species.common), species.bark, kBarkRoughness));
  return style;
}

/// A plant definition ready to be built: all that touches the model is done.
struct PlantBuild {
  DefinitionId id;
  const PlantRecord* species;
  PlantAppearance look;
  PlantMeshStyle style;
};

ModelResult<std::optional<PlantBuild>> prepare_build(Model& model, DefinitionId id, GardenMoment moment) {
  const PlantAttr* plant = plant_of(model, id);
  const PlantRecord* species = plant ? find_plant(plant->species) : nullptr;
  // An empty result means there is nothing to build, because the definition is no plant or its
  // species is unknown. Errors are left for tags and materials that could not be made.
  if (!species) return std::optional<PlantBuild>{};
  // `plant` points into the model, so it is read for the last time here, before tags and materials
  // change the model.
  const PlantAppearance look = look_now(*plant, *species, moment);
  const PlantTags tags = QM_TRY(ensure_plant_tags(model));
  const PlantMeshStyle style = QM_TRY(prepare_style(model, tags, *species, look));
  return std::optional<PlantBuild>{PlantBuild{id, species, look, style}};
}

ModelResult<> put_in_place(Model& model, DefinitionId id, Entities entities) {
  if (!find_definition(model, id)) return fail(ModelError::missing(id));
  // Replaces all the definition's old entities; nothing is merged.
  QM_TRY(definition_mut(model, id))->entities = std::move(entities);
  return {};
}

/// Whether some container of the model places the definition.
bool is_placed(const Model& model, DefinitionId id) {
  bool placed = false;
  for_each_container(model, [&](Owner, const Entities& entities) {
    // The walk itself is not stopped, so the containers after a match are passed over here.
    if (placed) return;
    for (const auto& [instance_id, instance] : entities.instances) {
      if (instance.definition == id) {
        placed = true;
        return;
      }
    }
  });
  return placed;
}

}  // namespace

// A snapshot of the model at this moment: definitions made later are found only if they are passed
// to `add`.
PlantDefinitionIndex::PlantDefinitionIndex(const Model& model) {
  for (const auto& [id, definition] : model.definitions) {
    if (definition.plant) add(id, *definition.plant);
  }
}

std::optional<DefinitionId> PlantDefinitionIndex::find(std::string_view species, double planted,
                                                       const std::optional<PlantSize>& size) const {
  const auto group = by_plant_.find(Key{std::string(species), size});
  if (group == by_plant_.end()) return std::nullopt;
  std::optional<DefinitionId> best;
  // The years are sorted, so the search begins just below the wanted year and ends at the first
  // one clearly above it. For year 3, an entry at 3.0000000005 matches and one at 4 ends the loop.
  for (auto it = group->second.upper_bound(planted - kSameYear); it != group->second.end(); ++it) {
    if (!(std::abs(it->first - planted) < kSameYear)) {
      if (it->first > planted) break;
      continue;
    }
    // Among several matches the lowest id wins, so the answer does not depend on the order in
    // which they were added.
    if (!best || it->second < *best) best = it->second;
  }
  return best;
}

void PlantDefinitionIndex::add(DefinitionId id, const PlantAttr& plant) {
  // The year is clamped just as ensure_plant_definition clamps the one it looks for; without that,
  // a year beyond the limits would not be found again.
  by_plant_[Key{plant.species, stored_size(plant)}].emplace(clamped_planted_year(plant.planted), id);
}

ModelResult<DefinitionId> ensure_plant_definition(Model& model, std::string_view species, std::optional<PlantSize> size,
                                                  double planted) {
  // Indexes every plant definition for a single lookup. To make many plants, build one index and
  // pass it to the other overload.
  PlantDefinitionIndex index(model);
  return ensure_plant_definition(model, index, species, size, planted);
}

ModelResult<DefinitionId> ensure_plant_definition(Model& model, PlantDefinitionIndex& index, std::string_view species,
                                                  std::optional<PlantSize> size, double planted) {
  const PlantRecord* record = find_plant(species);
  if (!record) {
    // The quoted name is cut to 64 characters, so that overlong input does not fill the message.
    return fail(ModelError::missing(fmt::format("plant species `{}`", first_chars(species, kQuotedSpeciesChars))));
  }
  // Year and size are brought to their stored form before the search, so that requests differing
  // only by rounding share one definition.
  const double year = clamped_planted_year(planted);
  const std::optional<PlantSize> fixed = usable_size(size);
  if (const auto found = index.find(record->id, year, fixed)) return *found;

  // The name is checked before an id is taken or anything inserted, so a refused name leaves the
  // model as it was.
  const std::string name = QM_TRY(validate_name(plant_definition_name(*record, year, fixed)));
  // A damaged file can hold a counter below its ids: a stored definition is never overwritten.
  DefinitionId id;
  do {
    id = QM_TRY(take_next_id<DefinitionId>(model.next_definition, "definition ids"));
  } while (model.definitions.contains(id));
  PlantAttr plant{.species = record->id, .planted = year};
  if (fixed) plant.size = std::array<double, 2>{fixed->first, fixed->second};
  model.definitions.insert(id, ComponentDefinition{.name = name,
                                                   .description = fmt::format("{} ({}, {})", record->common,
                                                                              plant_type_display_name(record->type),
                                                                              word_of(record->foliage)),
                                                   .plant = plant});
  index.add(id, plant);
  // Rebuilding reads the plant back from the model by its id, so the definition must already be
  // inserted.
  QM_TRY(rebuild_plant_definition(model, id));
  return id;
}

ModelResult<Entities> build_plant_entities(const PlantRecord& species, const PlantAppearance& look,
                                           const PlantMeshStyle& style) {
  // Works only from its arguments and takes no model, which lets rebuild_plant_definitions run it
  // on several threads.
  const IndexedMesh mesh = QM_TRY(build_plant_mesh(species, look, style));
  Entities entities;
  QM_TRY(import_indexed_mesh(entities, mesh));
  for (const EdgeId id : entities.edges.ids()) {
    Edge& edge = entities.edges.at_mut(id);
    // Needed because all_of is true for an empty list: an edge without faces would otherwise be
    // tagged as a symbol.
    if (edge.faces.empty()) continue;
    const bool symbol = std::ranges::all_of(
        edge.faces, [&](FaceId face) { return entities.faces.at(face).attrs.tag == style.symbols; });
    // An edge belongs to the symbol only if all its faces do; one shared with the plant body takes
    // the plants tag. Symbol edges stay hard so that their lines show, and box-shaped plants have
    // soft edges but no smooth shading.
    edge.attrs.tag = symbol ? style.symbols : style.plants;
    edge.attrs.soft = !symbol;
    edge.attrs.smooth = !symbol && species.habit != PlantHabit::Box;
  }
  return entities;
}

ModelResult<bool> rebuild_plant_definition(Model& model, DefinitionId id) {
  const auto build = QM_TRY(prepare_build(model, id, garden_moment(model)));
  // False tells the caller that nothing was built, which is not a failure.
  if (!build) return false;
  // The entities are complete before the old ones are replaced, so a failed build leaves the
  // definition's geometry as it was.
  QM_TRY(put_in_place(model, id, QM_TRY(build_plant_entities(*build->species, build->look, build->style))));
  return true;
}

ModelResult<std::size_t> rebuild_plant_definitions(Model& model) {
  std::vector<DefinitionId> ids;
  for (const auto& [id, definition] : model.definitions) {
    if (definition.plant) ids.push_back(id);
  }
  // Read once, so that all plants are built for the same year and month.
  const GardenMoment moment = garden_moment(model);
  // Tags and materials first, in id order, so that their ids do not depend on the threads.
  std::vector<PlantBuild> builds;
  // A failed preparation ends the collecting, but the plants prepared before it are still built
  // and put in place. The error is returned after that, much as if the plants had been rebuilt one
  // by one.
  std::optional<ModelError> stop;
  for (const DefinitionId id : ids) {
    auto build = prepare_build(model, id, moment);
    if (!build) {
      stop = std::move(build).error();
      break;
    }
    if (*build) builds.push_back(**build);
  }
  // One slot for each build: the threads write to separate elements and need no lock. The optional
  // gives a slot an empty state until its result arrives.
  std::vector<std::optional<ModelResult<Entities>>> built(builds.size());
  parallel_for(builds.size(), [&](std::size_t i) {
    built[i] = build_plant_entities(*builds[i].species, builds[i].look, builds[i].style);
  });
  std::size_t count = 0;
  // Back on one thread, the results go in by position, so the first failure in that order is the
  // one reported, whichever thread finished first. Plants before it keep their new geometry.
  for (std::size_t i = 0; i < builds.size(); ++i) {
    if (!*built[i]) return fail(std::move(*built[i]).error());
    QM_TRY(put_in_place(model, builds[i].id, std::move(**built[i])));
    ++count;
  }
  if (stop) return fail(std::move(*stop));
  return count;
}

ModelResult<DefinitionId> edit_plant_instance(Model& model, Owner owner, InstanceId instance,
                                              std::optional<std::string_view> species, std::optional<double> planted,
                                              const PlantSizeEdit& size) {
  const Entities* entities = QM_TRY(entities_of(model, owner));
  const ComponentInstance* placed = entities->instances.get(instance);
  if (!placed) return fail(ModelError::missing_entity(instance));
  const DefinitionId old = placed->definition;
  const PlantAttr* plant = plant_of(model, old);
  if (!plant) return fail(ModelError::not_allowed("not a plant"));
  // `placed` and `plant` point into the model, so the values needed are copied out before
  // ensure_plant_definition may insert a definition. The instance is looked up afresh afterwards.
  const std::string new_species = species ? std::string(*species) : plant->species;
  const double new_planted = planted.value_or(plant->planted);
  // Stays empty when the edit neither keeps the size nor gives one, which removes a fixed size.
  std::optional<PlantSize> new_size;
  if (std::holds_alternative<KeepPlantSize>(size)) new_size = stored_size(*plant);
  if (const auto* given = std::get_if<PlantSize>(&size)) new_size = *given;

  const DefinitionId now = QM_TRY(ensure_plant_definition(model, new_species, new_size, new_planted));
  // Only this instance moves to the other definition; other placements of the old one stay as they
  // are.
  QM_TRY(entities_of_mut(model, owner))->instances.at_mut(instance).definition = now;
  // Must follow the change above, or the search would still find this instance. When the edit
  // leads back to the same definition, there is nothing to remove.
  if (now != old && !is_placed(model, old)) {
    model.definitions.erase(old);
    // Section planes inside the erased definition would otherwise name a container that is gone.
    std::erase_if(model.sections.planes, [&](const auto& entry) { return entry.second.container == Owner{old}; });
  }
  return now;
}

void move_tag_to_garden_folder(Model& model, TagId tag) {
  std::optional<TagFolderId> garden;
  for (const auto& [id, folder] : model.tags.folders) {
    // Only a folder at the top level counts; one of the same name inside another folder is passed
    // over.
    if (!folder.parent && folder.name == kGardenFolder) {
      garden = id;
      break;
    }
  }
  if (!garden) {
    auto added = add_tag_folder(model.tags, kGardenFolder, std::nullopt);
    // Filing the tag is a convenience: if the folder cannot be made, the tag stays where it is and
    // the caller is not told.
    if (!added) return;
    garden = *added;
  }
  (void)set_tag_folder(model.tags, tag, garden);
}

ModelResult<PlantTags> ensure_plant_tags(Model& model) {
  PlantTags tags{};
  // Tags are found by name and used as they are. Folder, colour and visibility are set only on
  // creation, so later changes by the user survive a rebuild.
  if (const auto found = find_tag(model.tags, kPlantsTag)) {
    tags.plants = *found;
  } else {
    tags.plants = QM_TRY(add_tag(model.tags, kPlantsTag, kPlantsTagColour));
    move_tag_to_garden_folder(model, tags.plants);
  }
  if (const auto found = find_tag(model.tags, kPlantSymbolsTag)) {
    tags.symbols = *found;
  } else {
    tags.symbols = QM_TRY(add_tag(model.tags, kPlantSymbolsTag, kSymbolsTagColour));
    // New symbols start hidden, so the plants and their symbols do not show together until asked
    // for.
    QM_TRY(set_tag_visible(model.tags, tags.symbols, false));
    move_tag_to_garden_folder(model, tags.symbols);
  }
  return tags;
}

ModelResult<PlantTagsShown> set_plant_tags_visible(Model& model, std::optional<bool> plants,
                                                   std::optional<bool> symbols) {
  // Creates missing tags even when neither argument is given. An empty argument leaves that tag's
  // visibility alone, and the result reports both as they stand afterwards.
  const PlantTags tags = QM_TRY(ensure_plant_tags(model));
  if (plants) QM_TRY(set_tag_visible(model.tags, tags.plants, *plants));
  if (symbols) QM_TRY(set_tag_visible(model.tags, tags.symbols, *symbols));
  return PlantTagsShown{tag_visible(model.tags, tags.plants), tag_visible(model.tags, tags.symbols)};
}

ModelResult<MaterialId> ensure_plant_material(Model& model, std::string_view name, Rgba8 colour, float roughness) {
  if (const auto found = find_material(model.materials, name)) {
    // An existing material gets only a new colour, and only if it differs; its roughness is left
    // alone, so `roughness` matters just on creation.
    if (material_by_id(model.materials, *found)->color != colour) {
      QM_TRY(set_material_color(model.materials, *found, colour));
    }
    return *found;
  }
  const MaterialId id = QM_TRY(add_material(model.materials, name, colour));
  QM_TRY(set_material_pbr(model.materials, id, Pbr{.roughness = roughness}));
  return id;
}

std::optional<PlantInfo> plant_info(const Model& model, DefinitionId id) {
  const PlantAttr* plant = plant_of(model, id);
  const PlantRecord* species = plant ? find_plant(plant->species) : nullptr;
  if (!species) return std::nullopt;
  const GardenMoment moment = garden_moment(model);
  const PlantAppearance look = look_now(*plant, *species, moment);
  const PlantGrowthOffset offset = plant_growth_offset(*plant, *species);
  PlantInfo info;
  info.size = usable_plant_size(*plant);
  info.species = species;
  info.planted = clamped_planted_year(plant->planted);
  // Held at 0 until planting: planted in year 3 and seen in year 1 gives 0, while planted at -5
  // and seen in year 2 gives 7.
  info.age = std::max(moment.years - info.planted, 0.0);
  std::tie(info.height_now, info.spread_now) = plant_size_at_time(*plant, *species, moment.years);
  // The growth offset scales the species' mature size for this plant, so a plant can end up larger
  // or smaller than its record says.
  info.height_mature = species->height_m * offset.height_scale;
  info.spread_mature = species->spread_m * offset.spread_scale;
  // A plant that was there before the start is measured at year 0, the garden's beginning, and not
  // at its negative planted year.
  std::tie(info.height_planted, info.spread_planted) =
      plant_size_at_time(*plant, *species, info.planted > 0 ? info.planted : 0);
  // A plant that has died back shows no leaves, whatever its leaf state says.
  info.leaves = look.leaves && !look.died_back;
  info.flowering = look.flowering;
  info.not_yet_planted = look.not_yet_planted;
  info.existing = info.planted < 0;
  info.season = season_of_month(moment.season_month);
  info.season_month = moment.season_month;
  return info;
}

std::optional<PlantLook> plant_render_look(const Model& model, DefinitionId id) {
  const PlantAttr* plant = plant_of(model, id);
  const PlantRecord* species = plant ? find_plant(plant->species) : nullptr;
  if (!species) return std::nullopt;
  // Uses the same look_now as the mesh build, so both agree on season and growth for the same
  // garden time.
  return PlantLook{species, look_now(*plant, *species, garden_moment(model))};
}

}  // namespace qm
