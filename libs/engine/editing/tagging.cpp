/*
 * Works out which entities a pick reaches, and puts entities, dimensions and texts on a tag. A
 * spread first gathers candidates from the selection, the connected geometry or the whole open
 * context, and then sheds vertices and, in the same-tag modes, what lies on another tag. The
 * functions that write a tag stop at the first failure and do not undo here what they changed
 * before it.
 */
#include "engine/editing/tagging.h"

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/references.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/core/assign.h"
#include "model/core/drawables.h"
#include "model/core/tags.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTagSpread = 1'000'000;

std::vector<EntityId> within_reach(const Session& session, EntityId seed, TagSpread spread) {
  if (spread == TagSpread::Single) return with_selection_if_part(session, seed);
  const Entities& entities = open_entities(session);
  // SameTagConnected gathers without regard to tags, which are compared only afterwards in
  // tag_spread. An edge on the seed's tag is thus kept even if it joins the seed only through
  // edges on other tags.
  if (spread != TagSpread::SameTag) return connected_selection(entities, seed).ids();
  std::vector<EntityId> all;
  for_each_drawable(entities, [&](EntityId id, const auto&) { all.push_back(id); });
  return all;
}

}  // namespace

std::optional<TagId> entity_tag_id(const Entities& entities, EntityId id) {
  return match(
      id, [](VertexId) { return std::optional<TagId>(); },
      [&](auto drawable) {
        const auto* record = store_of(entities, drawable).get(drawable);
        return record ? std::optional(attrs_of(*record).tag) : std::nullopt;
      });
}

std::vector<EntityId> tag_spread(const Session& session, EntityId seed, TagSpread spread) {
  const Entities& entities = open_entities(session);
  const bool same_tag_only = spread == TagSpread::SameTag || spread == TagSpread::SameTagConnected;
  const auto seed_tag = entity_tag_id(entities, seed);

  std::vector<EntityId> ids = within_reach(session, seed, spread);
  // A vertex seed has no tag, so in the same-tag modes nothing matches it and the result is empty.
  std::erase_if(ids, [&](EntityId id) {
    return std::holds_alternative<VertexId>(id) || (same_tag_only && entity_tag_id(entities, id) != seed_tag);
  });
  // Cut after the filtering, so that dropped entities do not use up the limit.
  if (ids.size() > kMaxTagSpread) ids.resize(kMaxTagSpread);
  return ids;
}

std::optional<TagId> resolve_tag(const Model& model, const Json& value) {
  const auto id = parse_id_value<TagId>(value);
  // An id that parses but names no existing tag is tried as a name too.
  return id && get_tag(model.tags, *id) ? id : find_tag(model.tags, text_or_empty(value));
}

EngineResult<std::size_t> tag_entities(Session& session, std::span<const EntityId> ids, TagId tag) {
  const Owner context = edit_context(session);
  std::size_t count = 0;
  for (const EntityId id : ids) {
    if (std::holds_alternative<VertexId>(id)) continue;
    QM_TRY(set_entity_tag(model_mut(session), context, id, tag));
    ++count;
  }
  return count;
}

EngineResult<std::size_t> tag_annotations(Session& session, std::span<const AnnotationId> ids, TagId tag) {
  for (const AnnotationId id : ids) {
    Annotation* annotation = model_mut(session).annotations.items.get_mut(id);
    if (!annotation) return failed("no annotation {}", id);
    annotation->tag = tag;
  }
  return ids.size();
}

TagId current_tool_tag(const Session& session) {
  const Tags& tags = session.model.tags;
  return session.tag_tool_tag && tags.tags.contains(*session.tag_tool_tag) ? *session.tag_tool_tag : tags.active;
}

}  // namespace qm
