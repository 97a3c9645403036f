/*
 * Carries attribute dictionaries, hidden entries and section planes over from old ids to new ones.
 * Single entities go through hand_over, which copies or moves depending on whether the original
 * still exists; whole definitions go through inherit_from_definition, which copies in each case.
 * Each scene's hidden set is bounded, and all additions to it here pass through hide_in.
 */
#include "model/components/heirs.h"

#include <string>
#include <vector>

#include "model/core/id_counter.h"
#include "model/view/scenes.h"
#include "model/view/sections.h"

namespace qm {
namespace {

void hide_in(Scene& scene, const HiddenEntity& entity) {
  // A scene whose set is full is left as it is, without an error, so the entity stays visible
  // there.
  if (scene.hidden->size() < kMaxHiddenEntities) scene.hidden.edit().insert(entity);
}

void copy_definition_attributes(Attributes& attributes, DefinitionId from, DefinitionId to) {
  copy_attributes(attributes, from, to);
  const std::string prefix = id_text(from) + "/";
  // The loop reads from a copy because it inserts into the original. Keys are sorted, so those
  // with the prefix stand together and the first other key ends the run.
  const Attributes before = attributes;
  for (auto entry = before.lower_bound(prefix); entry != before.end() && (*entry).first.starts_with(prefix); ++entry) {
    const auto& [key, dictionaries] = *entry;
    // Only the part before the slash changes: for a copy of A named C, the key "A/B" yields "C/B".
    attributes.insert(id_text(to) + "/" + key.substr(prefix.size()), dictionaries);
  }
}

void copy_hidden_in_scenes(Scenes& scenes, Owner from, Owner to) {
  for (Scene& scene : scenes.list) {
    // Gathered first, since hide_in changes the very set that is being walked.
    std::vector<HiddenEntity> copies;
    auto entry = scene.hidden->lower_bound({from, VertexId{}});
    for (; entry != scene.hidden->end() && entry->container == from; ++entry) copies.push_back({to, entry->id});
    for (const HiddenEntity& copy : copies) hide_in(scene, copy);
  }
}

void copy_section_planes(Model& model, Owner from, Owner to) {
  auto& [planes, counter] = model.sections;
  // The copies join the end of the map, and are passed over there.
  for (const auto& [id, plane] : planes) {
    // The limit is tested again for each plane, so copying stops when the map is full.
    if (plane.container != from || planes.size() >= kMaxSectionPlanes) continue;
    const auto copy = take_next_id<SectionId>(counter, "section planes");
    if (!copy) return;
    (planes[*copy] = plane).container = to;
    for (Scene& scene : model.scenes.list) {
      // A copy cuts in just those scenes in which its original cuts.
      if (scene.active_sections.contains(id)) scene.active_sections.insert(*copy);
    }
  }
}

}  // namespace

void inherit_attributes(Attributes& attributes, const OwnedEntity& original, const OwnedEntity& heir) {
  if (!attributes.empty() && !attributes_of(attributes, heir)) copy_attributes(attributes, original, heir);
}

void inherit_hidden_in_scenes(Scenes& scenes, const OwnedEntity& original, const OwnedEntity& heir) {
  for (Scene& scene : scenes.list) {
    if (scene.hidden->contains({original.owner, original.id})) hide_in(scene, {heir.owner, heir.id});
  }
}

void hand_over(Model& model, const OwnedEntity& original, const OwnedEntity& heir) {
  // This must come first: the original's hidden entry, which it reads, may be erased below.
  inherit_hidden_in_scenes(model.scenes, original, heir);
  if (attribute_owner_exists(model, original)) return inherit_attributes(model.attributes, original, heir);

  if (!model.attributes.empty()) move_attributes(model.attributes, original, heir);
  const HiddenEntity gone{original.owner, original.id};
  for (Scene& scene : model.scenes.list) {
    if (scene.hidden->contains(gone)) scene.hidden.edit().erase(gone);
  }
}

void inherit_from_definition(Model& model, DefinitionId original, DefinitionId copy) {
  copy_definition_attributes(model.attributes, original, copy);
  copy_hidden_in_scenes(model.scenes, Owner{original}, Owner{copy});
  copy_section_planes(model, Owner{original}, Owner{copy});
}

}  // namespace qm
