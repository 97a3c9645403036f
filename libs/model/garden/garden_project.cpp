#include "model/garden/garden_project.h"

#include <cmath>

#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/garden/plant_growth.h"

namespace qm {
namespace {

constexpr std::string_view kDesignDictionary = "quillmere.design";

const ComponentDefinition* definition_of(const Model& model, const ComponentInstance& instance) {
  return model.definitions.get(instance.definition);
}

bool definition_name_starts(const Model& model, const ComponentInstance& instance, std::string_view prefix) {
  const ComponentDefinition* definition = definition_of(model, instance);
  return definition && definition->name.starts_with(prefix);
}

/// A tag of exactly this name that a root edge, face or instance carries.
bool tag_in_use(const Model& model, std::string_view name) {
  const auto tag = find_tag(model.tags, name);
  if (!tag) return false;
  const Entities& root = model.root;
  for (const auto& [id, edge] : root.edges)
    if (edge.attrs.tag == *tag) return true;
  for (const auto& [id, face] : root.faces)
    if (face.attrs.tag == *tag) return true;
  for (const auto& [id, instance] : root.instances)
    if (instance.tag == *tag) return true;
  return false;
}

bool is_existing_plant(const Model& model, const ComponentInstance& instance) {
  const ComponentDefinition* definition = definition_of(model, instance);
  if (!definition || !definition->plant || !std::isfinite(definition->plant->planted)) return false;
  return clamped_planted_year(definition->plant->planted) < 0;
}

bool is_terrain(const Model& model, const ComponentInstance& instance) {
  const auto terrain = find_tag(model.tags, "Terrain");
  return (terrain && instance.tag == *terrain) || definition_name_starts(model, instance, "Terrain");
}

bool is_text_of_some_length(const AttrValue* value) {
  const auto* text = value ? std::get_if<std::string>(&value->value) : nullptr;
  return text && !text->empty();
}

}  // namespace

ModelResult<> add_garden_tags(Model& model) {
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

bool design_used(const Model& model) {
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition* definition = definition_of(model, instance);
    if (definition && definition->is_group &&
        lookup_attribute(model.attributes, instance.definition, kDesignDictionary, "style"))
      return true;
  }
  return is_text_of_some_length(lookup_attribute(model.attributes, WholeModel{}, kDesignDictionary, "used"));
}

std::optional<InstanceId> find_plot_boundary(const Model& model) {
  for (const auto& [id, instance] : model.root.instances)
    if (definition_name_starts(model, instance, "Plot boundary")) return id;
  return std::nullopt;
}

std::vector<GardenStep> garden_setup_steps(const Model& model) {
  bool base_drawing = false, boundary = false, existing_plant = false, terrain = false;
  for (const auto& [id, instance] : model.root.instances) {
    const ComponentDefinition* definition = definition_of(model, instance);
    if (!definition) continue;
    base_drawing = base_drawing || definition->name == "Base drawing";
    boundary = boundary || definition->name.starts_with("Plot boundary");
    existing_plant = existing_plant || is_existing_plant(model, instance);
    terrain = terrain || is_terrain(model, instance);
  }
  const bool site_photo = find_material(model.materials, "Site photo") &&
                          lookup_attribute(model.attributes, WholeModel{}, "quillmere.site", "region") != nullptr;
  const bool existing = tag_in_use(model, "Existing") || existing_plant;

  return {
      {"add_location", "location", "Location", model.rendering.location.is_set},
      {"map_capture", "base_drawing", "Base drawing", site_photo || base_drawing},
      {"map_capture", "boundary", "Plot boundary", boundary},
      {"rotated_rectangle", "existing", "Existing situation", existing},
      {"sandbox_from_scratch", "ground", "Ground", terrain},
      {"sun_hours", "conditions", "Sun & conditions", tag_in_use(model, "Sun hours")},
      {"garden_zone", "zones", "Zoning", tag_in_use(model, "Zones")},
      {"garden_design", "design", "Design proposals", design_used(model)},
      {"plan_sheet", "plan", "Plan sheet",
       lookup_attribute(model.attributes, WholeModel{}, kGardenDictionary, "plan_sheet") != nullptr},
  };
}

}  // namespace qm
