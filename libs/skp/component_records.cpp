/*
 * Reads component definitions, their instances, relationships and the entity collections that
 * definitions own. Fields follow each other without gaps, so parts that are not kept must still be
 * read in order. References may open new objects in place, so these reads can nest and add to the
 * shared object lists. Each definition or instance is therefore built in a local and stored in its
 * slot once complete.
 */
#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

bool may_stand_in_entity_list(SkpClass kind) {
  using enum SkpClass;
  switch (kind) {
    case Edge:
    case Face:
    case ComponentInstance:
    case Group:
    case Image:
    case Text:
    case DimensionLinear:
    case DimensionRadial:
    case ConstructionLine:
    case ConstructionPoint:
    case SectionPlane: return true;
    default: return false;
  }
}

/// `count` references of one class, each read in full and not kept.
SkpStep<> read_refs(SkpObjectReader& state, std::string_view what, SkpClass kind) {
  // A reference takes at least its two-byte tag, which bounds the count.
  const std::uint64_t count = QM_TRY(read_count(state.reader, what, kMaxSkpListCount, 2));
  for (std::uint64_t i = 0; i < count; ++i) QM_TRY(read_ref(state, kind));
  return {};
}

}  // namespace

SkpStep<SkpEntities> read_entities(SkpObjectReader& state) {
  QM_TRY(read_entity_base(state));
  QM_TRY(read_refs(state, "materials", SkpClass::Material));
  QM_TRY(read_ref(state, SkpClass::Material));
  QM_TRY(read_entity_base(state));
  // Only the collection read outside any object is the model's own; a definition's layers are read
  // but not listed as model layers.
  const bool at_root = state.depth == 0;
  const std::uint64_t layers = QM_TRY(read_count(state.reader, "layers", kMaxSkpListCount, 2));
  for (std::uint64_t i = 0; i < layers; ++i) {
    const SkpSlot layer = QM_TRY(read_ref(state, SkpClass::Layer));
    if (layer && at_root) state.objects.model_layers.push_back(*layer);
  }
  QM_TRY(read_ref(state, SkpClass::Layer));
  QM_TRY(read_refs(state, "component definitions", SkpClass::ComponentDefinition));

  SkpEntities entities;
  const std::uint64_t count = QM_TRY(read_count(state.reader, "entities", kMaxSkpListCount, 2));
  // `read_count` has limited the count to half the bytes left, so a false count cannot reserve far
  // beyond the file's size.
  entities.entities.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // Taken before the object is read, so that an error points at its tag and not behind its body.
    const std::uint64_t at = state.reader.pos();
    std::optional<SkpRef> ref;
    if (!read_listed_object(state, ref)) return skp_stopped();
    // Null references are dropped, so the list may be shorter than the stored count.
    if (!ref) continue;
    if (!may_stand_in_entity_list(ref->kind)) {
      return state.reader.damaged(at, fmt::format("{} in an entity list", skp_class_name(ref->kind)));
    }
    entities.entities.emplace_back(ref->slot, ref->kind);
  }
  const std::uint64_t relationships = QM_TRY(read_count(state.reader, "relationships", kMaxSkpListCount, 2));
  for (std::uint64_t i = 0; i < relationships; ++i) QM_TRY(read_object(state));
  return entities;
}

SkpStep<> read_definition(SkpObjectReader& state, std::uint32_t slot) {
  SkpDefinition definition;
  QM_TRY(read_drawing_base(state));
  definition.entities = QM_TRY(read_entities(state));
  QM_TRY(state.reader.skip(2));
  const ByteView id = QM_TRY(state.reader.take(16));
  // `take` only borrows the bytes from the file, so the id is copied out.
  std::copy(id.begin(), id.end(), definition.id.begin());
  definition.name = QM_TRY(read_skp_string(state.reader));
  definition.description = QM_TRY(read_skp_string(state.reader));
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(state.reader.skip(4));
  // The block's size depends on two versions: 38 bytes for behavior version 4, otherwise 43 from
  // model version 26 on and 42 before. A wrong size would make the thumbnail reference start at
  // the wrong byte.
  const std::uint64_t behavior_size =
      state.versions.component_behavior == 4 ? 38 : (state.versions.model >= 26 ? 43 : 42);
  const ByteView behavior = QM_TRY(state.reader.take(behavior_size));
  definition.behavior.assign(behavior.begin(), behavior.end());
  QM_TRY(read_ref(state, SkpClass::Thumbnail));
  state.objects.definitions[slot] = std::move(definition);
  return {};
}

SkpStep<> read_instance(SkpObjectReader& state, std::uint32_t slot) {
  // The kind is already in the slot and is carried over, because the whole record is overwritten
  // at the end.
  SkpInstance instance{.kind = state.objects.instances[slot].kind};
  instance.base = QM_TRY(read_drawing_base(state));
  instance.definition = QM_TRY(read_ref(state, SkpClass::ComponentDefinition));
  for (double& value : instance.transform) value = QM_TRY(state.reader.f64());
  instance.name = QM_TRY(read_skp_string(state.reader));
  if (state.versions.component_instance == 5) QM_TRY(state.reader.skip(16));
  state.objects.instances[slot] = std::move(instance);
  return {};
}

SkpStep<> read_relationship(SkpObjectReader& state) {
  QM_TRY(read_entity_base(state));
  // The two objects are read for their bytes and any new objects they open; the link itself is
  // only counted.
  QM_TRY(read_object(state));
  QM_TRY(read_object(state));
  ++state.objects.counters.relationships_read;
  return {};
}

}  // namespace qm
