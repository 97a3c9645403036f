#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/import/import_mesh.h"
#include "io/import/reader.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/owner.h"
#include "skp/model.h"

// The working state of one conversion of a .skp model into a model of ours.
namespace qm {

/// How errors of the conversion name the format.
inline constexpr std::string_view kSkpFormat = ".skp";

struct SkpImportOptions {
  /// The most faces the whole import adds; none for no limit.
  std::optional<std::uint64_t> face_limit{};
  /// Puts the root's geometry into one group.
  bool wrap_in_component = false;
};

/// What one placed element of the file became.
struct SkpMade {
  Owner owner;
  std::vector<EntityId> entities;
};

struct SkpImportContext {
  const SkpModel& skp;
  Model model{};
  std::vector<TagId> tag_of_layer{};
  std::vector<MaterialId> material_of{};
  std::vector<std::optional<DefinitionId>> definition_of{};
  std::map<SkpPlacement, SectionId> section_of{};
  /// Only for the placements that scenes hide.
  std::map<SkpPlacement, SkpMade> made_from{};
  std::set<SkpPlacement> scene_hidden{};
  ImportCounters mesh_counters{};
  std::uint64_t faces_left = UINT64_MAX;
  std::uint64_t faces_over_limit = 0;
  std::uint64_t instances_skipped = 0;
  std::uint64_t sections_skipped = 0;
  std::uint64_t invalid_annotations = 0;
  std::vector<std::string> scene_notes{};

  /// The tag of a layer of `SkpModel::layers`.
  std::optional<TagId> tag(std::uint64_t layer) const {
    if (layer >= tag_of_layer.size()) return std::nullopt;
    return tag_of_layer[layer];
  }
  std::optional<TagId> tag(SkpSlot layer) const { return layer ? tag(std::uint64_t{*layer}) : std::nullopt; }
  std::optional<MaterialId> material(SkpSlot slot) const {
    if (!slot || *slot >= material_of.size()) return std::nullopt;
    return material_of[*slot];
  }
};

/// Adds the geometry of one container: its faces, with their texture maps, edges and curves.
IoResult<> convert_skp_entities(SkpImportContext& context, Owner owner, SkpOwner skp_owner,
                                const SkpContents& contents);

/// Carries over the camera, units, root annotations, location, shadows, axes, active section plane, style, animation
/// settings and scenes.
void convert_skp_views(SkpImportContext& context);

}  // namespace qm
