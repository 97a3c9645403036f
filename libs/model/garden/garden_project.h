#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "color/color.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/garden/root_tally.h"

// A garden project: an ordinary model with a marker and the tags of a garden's layers, and the checklist of the steps
// that lead from a site to its plan sheet.
namespace qm {

struct GardenTagSpec {
  std::string_view name;
  Rgba8 color;
};

/// The garden tags in the order in which they are made.
inline constexpr GardenTagSpec kGardenTags[]{
    {"Site", {0x8c, 0x7b, 0x6b}},        {"Existing", {0x9a, 0x9a, 0x9a}},     {"Terrain", {0xa8, 0x8a, 0x5c}},
    {"Zones", {0xe6, 0xc8, 0x5a}},       {"Hardscape", {0xb0, 0xa8, 0x9c}},    {"Planting", {0x5f, 0x9e, 0x4f}},
    {"Annotations", {0x3d, 0x5a, 0x80}}, {"Surroundings", {0xb8, 0xb8, 0xb0}},
};

/// The model's dictionary that marks a garden project; its key "version" is the mark.
inline constexpr std::string_view kGardenDictionary = "quillmere.garden";

/// The dictionary in which the garden design keeps what it made: a proposal's group definition holds its "style", the
/// model what was used.
inline constexpr std::string_view kDesignDictionary = "quillmere.design";

/// The dictionary in which a site captured from the map keeps what it read: on the model where the site lies (its
/// region, origin, address and credits), on the plot boundary its parcel and area.
inline constexpr std::string_view kSiteDictionary = "quillmere.site";

/// Adds the garden tags that the model lacks; tags of those names keep their colours.
ModelResult<> add_garden_tags(Model& model);
/// Marks the model as a garden project of version 1.
ModelResult<> set_garden_marker(Model& model);
bool is_garden_project(const Model& model);

/// One step of the checklist.
struct GardenStep {
  std::optional<std::string_view> command;
  std::string_view id;
  std::string_view title;
  bool done = false;
  bool available = true;
  bool operator==(const GardenStep&) const = default;
};

/// The nine steps in their order, each decided from the model's root entities. `tally` has read `model`.
std::vector<GardenStep> garden_setup_steps(const Model& model, const RootTally& tally);
std::vector<GardenStep> garden_setup_steps(const Model& model);

/// Whether a design proposal lies at the root or the model records that one was used.
bool design_used(const Model& model, const RootTally& tally);
bool design_used(const Model& model);

/// The first root instance, by id, whose definition's name begins with "Plot boundary".
std::optional<InstanceId> find_plot_boundary(const Model& model);

/// Whether a root instance is a terrain: its definition is one, or, being no other garden element, it is on the tag
/// "Terrain" or its definition's name begins with "Terrain".
bool is_terrain(const Model& model, const ComponentInstance& instance);

}  // namespace qm
