#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "model/core/model.h"
#include "model/garden/plant_growth.h"
#include "model/garden/plant_mesh.h"

// Plants in the model: a plant is an instance of a plant definition, one for each species, planted year and fixed
// size, whose geometry shows the plant at the model's garden time.
namespace qm {

inline constexpr std::string_view kPlantsTag = "Plants";
inline constexpr std::string_view kPlantSymbolsTag = "Plant symbols";
inline constexpr std::string_view kGardenFolder = "Garden";

struct PlantTags {
  TagId plants;
  TagId symbols;
};

/// Whether each plant tag is shown, its folders included.
struct PlantTagsShown {
  bool plants = false;
  bool symbols = false;
};

/// The plant definitions of a model by what makes two plants share one, so that placing many plants costs the same in
/// a model of any size. It holds for the model it was made from, as long as only its owner adds definitions.
class PlantDefinitionIndex {
 public:
  explicit PlantDefinitionIndex(const Model& model);
  /// The lowest id of a definition for exactly this plant.
  std::optional<DefinitionId> find(std::string_view species, double planted,
                                   const std::optional<PlantSize>& size) const;
  void add(DefinitionId id, const PlantAttr& plant);

 private:
  using Key = std::pair<std::string, std::optional<PlantSize>>;
  std::map<Key, std::multimap<double, DefinitionId>> by_plant_;
};

/// The definition for this species, size and planted year, made when the model has none. `index` is that of `model`.
ModelResult<DefinitionId> ensure_plant_definition(Model& model, std::string_view species, std::optional<PlantSize> size,
                                                  double planted);
ModelResult<DefinitionId> ensure_plant_definition(Model& model, PlantDefinitionIndex& index, std::string_view species,
                                                  std::optional<PlantSize> size, double planted);

/// Builds the plant's geometry again for the garden time; false when it is no plant of the library.
ModelResult<bool> rebuild_plant_definition(Model& model, DefinitionId id);

/// Rebuilds every plant, in id order; returns how many. The meshes are built in parallel, with the same result.
ModelResult<std::size_t> rebuild_plant_definitions(Model& model);

struct KeepPlantSize {};
struct ClearPlantSize {};
using PlantSizeEdit = std::variant<KeepPlantSize, ClearPlantSize, PlantSize>;

/// Gives a placed plant another species, planted year or size; returns the definition it now uses. A definition left
/// without instances goes.
ModelResult<DefinitionId> edit_plant_instance(Model& model, Owner owner, InstanceId instance,
                                              std::optional<std::string_view> species, std::optional<double> planted,
                                              const PlantSizeEdit& size);

/// The tags "Plants" and "Plant symbols", made in the folder "Garden" when missing; the user's are left as they are.
ModelResult<PlantTags> ensure_plant_tags(Model& model);

/// Files the tag in the top-level folder "Garden", made when missing; on any failure the tag stays where it was.
void move_tag_to_garden_folder(Model& model, TagId tag);

ModelResult<PlantTagsShown> set_plant_tags_visible(Model& model, std::optional<bool> plants,
                                                   std::optional<bool> symbols);

/// The material of that name, made or given the colour.
ModelResult<MaterialId> ensure_plant_material(Model& model, std::string_view name, Rgba8 colour, float roughness);

/// One plant definition at the model's garden time. Sizes are metres.
struct PlantInfo {
  std::optional<PlantSize> size{};
  const PlantRecord* species = nullptr;
  double planted = 0;
  double age = 0;
  double height_now = 0;
  double spread_now = 0;
  double height_mature = 0;
  double spread_mature = 0;
  double height_planted = 0;
  double spread_planted = 0;
  bool leaves = false;
  bool flowering = false;
  bool not_yet_planted = false;
  bool existing = false;
  int season = 0;
  int season_month = 1;
};

/// None when the definition is no plant of the library.
std::optional<PlantInfo> plant_info(const Model& model, DefinitionId id);

struct PlantLook {
  const PlantRecord* species = nullptr;
  PlantAppearance appearance;
};

/// What a plant looks like at the model's garden time; none when the definition is no plant of the library.
std::optional<PlantLook> plant_render_look(const Model& model, DefinitionId id);

/// The geometry of a plant in its look, as a container of its own.
ModelResult<Entities> build_plant_entities(const PlantRecord& species, const PlantAppearance& look,
                                           const PlantMeshStyle& style);

}  // namespace qm
