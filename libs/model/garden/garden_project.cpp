/*
 * Sets up a garden project inside an ordinary model and works out how far it has come. No progress
 * is stored as such: the checklist is derived on each call from definition names, tags, materials
 * and attributes. A `RootTally` supplies the counts of what stands at the root, so definitions
 * that are not placed there do not count. The overloads without a tally read the model for one
 * themselves; a caller that has one saves that pass.
 */
#include "model/garden/garden_project.h"

#include <cmath>

#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/garden/plant_growth.h"

namespace qm {
namespace {

/// A tag of exactly this name that a root edge, face or instance carries.
bool tag_in_use(const Model& model, const RootTally& tally, std::string_view name) {
  const auto tag = find_tag(model.tags, name);
  return tag && tally.tagged(*tag) != 0;
}

// A plant was there already if its clamped planted year is below 0. The finite check comes first,
// so that NaN and infinity never reach the clamping.
bool is_existing_plant(const ComponentDefinition& definition) {
  if (!definition.plant || !std::isfinite(definition.plant->planted)) return false;
  return clamped_planted_year(definition.plant->planted) < 0;
}

bool is_design(const Model& model, DefinitionId id, const ComponentDefinition& definition) {
  return definition.is_group && lookup_attribute(model.attributes, id, kDesignDictionary, "style");
}

// False for a missing attribute, one of another type and an empty string alike.
bool is_text_of_some_length(const AttrValue* value) {
  const auto* text = value ? std::get_if<std::string>(&value->value) : nullptr;
  return text && !text->empty();
}

}  // namespace

ModelResult<> add_garden_tags(Model& model) {
  // Tags already there are skipped, so a second call adds nothing. A failure returns at once, and
  // the tags added before it stay.
  for (const GardenTagSpec& spec : kGardenTags)
    if (!find_tag(model.tags, spec.name)) QM_TRY(add_tag(model.tags, spec.name, spec.color));
  return {};
}

ModelResult<> set_garden_marker(Model& model) {
  QM_TRY(assign_attribute(model.attributes, WholeModel{}, kGardenDictionary, "version", AttrValue{std::int64_t{1}}));
  return {};
}

bool is_garden_project(const Model& model) {
  return lookup_attribute(model.attributes, WholeModel{}, kGardenDictionary, "version") != nullptr;
}

// Placed proposals are looked for first. The model's own "used" entry still answers yes once no
// proposal group stands at the root any more.
bool design_used(const Model& model, const RootTally& tally) {
  for (const auto& [id, placed] : tally.instances()) {
    const ComponentDefinition* definition = model.definitions.get(id);
    if (definition && is_design(model, id, *definition)) return true;
  }
  return is_text_of_some_length(lookup_attribute(model.attributes, WholeModel{}, kDesignDictionary, "used"));
}

bool design_used(const Model& model) { return design_used(model, root_tally(model)); }

std::optional<InstanceId> find_plot_boundary(const Model& model) {
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition* definition = model.definitions.get(instance.definition);
    if (definition && definition->name.starts_with("Plot boundary")) return id;
  }
  return std::nullopt;
}

bool is_terrain(const Model& model, const ComponentInstance& instance) {
  const ComponentDefinition* definition = model.definitions.get(instance.definition);
  // Garden data on the definition decides alone: a pond whose definition is named "Terrain pond"
  // is no terrain. Tag and name count only where there is no such data.
  if (definition && definition->garden) return std::holds_alternative<TerrainInfo>(*definition->garden);
  const Tag* tag = get_tag(model.tags, instance.tag);
  return (tag && tag->name == "Terrain") || (definition && definition->name.starts_with("Terrain"));
}

std::vector<GardenStep> garden_setup_steps(const Model& model, const RootTally& tally) {
  bool base_drawing = false, boundary = false, existing_plant = false, terrain = false;
  for (const auto& [id, placed] : tally.instances()) {
    const ComponentDefinition* definition = model.definitions.get(id);
    if (!definition) continue;
    // The base drawing must match its name in full, the boundary and the terrain only by their
    // beginning: "Plot boundary 2" counts, "Base drawing 2" does not.
    base_drawing = base_drawing || definition->name == "Base drawing";
    boundary = boundary || definition->name.starts_with("Plot boundary");
    existing_plant = existing_plant || is_existing_plant(*definition);
    terrain = terrain || definition->name.starts_with("Terrain");
  }
  const auto terrain_tag = find_tag(model.tags, "Terrain");
  // Counts instances only, where `tag_in_use` would also accept a loose edge or face on the tag.
  terrain = terrain || (terrain_tag && tally.instances_tagged(*terrain_tag) != 0);
  // Both are needed: the material without a recorded region, or the region without the material,
  // leaves the step to the base drawing.
  const bool site_photo = find_material(model.materials, "Site photo") &&
                          lookup_attribute(model.attributes, WholeModel{}, kSiteDictionary, "region") != nullptr;
  const bool existing = tag_in_use(model, tally, "Existing") || existing_plant;

  // Two steps share the command "map_capture", so the id tells steps apart, not the command.
  // `available` is not given and stays true.
  return {
      {"add_location", "location", "Location", model.rendering.location.is_set},
      {"map_capture", "base_drawing", "Base drawing", site_photo || base_drawing},
      {"map_capture", "boundary", "Plot boundary", boundary},
      {"rotated_rectangle", "existing", "Existing situation", existing},
      {"sandbox_from_scratch", "ground", "Ground", terrain},
      {"sun_hours", "conditions", "Sun & conditions", tag_in_use(model, tally, "Sun hours")},
      {"garden_zone", "zones", "Zoning", tag_in_use(model, tally, "Zones")},
      {"garden_design", "design", "Design proposals", design_used(model, tally)},
      {"plan_sheet", "plan", "Plan sheet",
       lookup_attribute(model.attributes, WholeModel{}, kGardenDictionary, "plan_sheet") != nullptr},
  };
}

std::vector<GardenStep> garden_setup_steps(const Model& model) { return garden_setup_steps(model, root_tally(model)); }

}  // namespace qm
