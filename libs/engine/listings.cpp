/*
 * Turns the named records of a model into JSON arrays for commands to report. Each public function
 * passes one collection and a small describing function to `listing`, which walks the collection
 * and adds the id and the name. The describing functions therefore supply just the fields peculiar
 * to their kind of record. The model is only read.
 */
#include "engine/listings.h"

#include "engine/edit_context.h"
#include "engine/results.h"
#include "model/components/definitions.h"
#include "model/core/model.h"
#include "model/core/tags.h"

namespace qm {
namespace {

/// An array of `describe(id, record)` for each of `records`, with the id and the name that all entries have.
template <class Records, class Describe>
Json listing(const Records& records, Describe describe) {
  Json entries = Json::array();
  for (const auto& [id, record] : records) {
    Json entry = describe(id, record);
    // The id and the name are set after `describe` has returned, so they would replace members of
    // the same keys that it had set.
    entry["id"] = id;
    entry["name"] = record.name;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Json tag_summary(TagId, const Tag& tag) { return {{"color", hex_colour_text(tag.color)}, {"visible", tag.visible}}; }

}  // namespace

Json materials_to_json(const Model& model) {
  return listing(model.materials.materials, [](MaterialId, const Material& material) {
    return Json{{"alpha", number_to_json(material.alpha)}, {"color", hex_colour_text(material.color)}};
  });
}

Json tags_summary_to_json(const Model& model) { return listing(model.tags.tags, tag_summary); }

Json tags_to_json(const Model& model) {
  return listing(model.tags.tags, [&](TagId id, const Tag& tag) {
    Json entry = tag_summary(id, tag);
    // `update` merges into the summary. "visible" stays the tag's own switch, while "shown" also
    // takes its folders into account, so a tag can be visible and yet not shown.
    entry.update(
        {{"dash", word_of(tag.dash)}, {"folder", or_null(tag.folder)}, {"shown", tag_visible(model.tags, id)}});
    return entry;
  });
}

Json tag_folders_to_json(const Model& model) {
  return listing(model.tags.folders, [](TagFolderId, const TagFolder& folder) {
    return Json{{"parent", or_null(folder.parent)}, {"visible", folder.visible}};
  });
}

Json definitions_to_json(const Model& model) {
  // The placements are counted once for the whole model, before the listing, and then looked up
  // for each definition.
  auto uses = placement_counts(model);
  return listing(model.definitions, [&](DefinitionId id, const ComponentDefinition& definition) {
    return Json{{"group", definition.is_group}, {"instances", uses[id]}};
  });
}

Json section_planes_to_json(const Model& model) {
  return listing(model.sections.planes, [](SectionId, const SectionPlane& plane) {
    const auto& definition = plane.container.definition;
    // A plane whose container names no definition lies at the top of the model and is reported as
    // "root".
    return Json{{"active", plane.active},
                {"container", definition ? id_text(*definition) : "root"},
                {"normal", plane.normal},
                {"origin", plane.origin}};
  });
}

}  // namespace qm
