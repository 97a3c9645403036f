#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/words.h"
#include "engine/error.h"
#include "json/fwd.h"
#include "model/core/ids.h"

// Putting entities of the open context on a tag.
namespace qm {

struct Entities;
struct Model;
struct Session;

/// What is tagged along with a picked entity.
enum class TagSpread : std::uint8_t {
  Single,  ///< The selection, if the entity is part of it.
  Connected,
  SameTag,
  SameTagConnected,
};

template <>
struct Words<TagSpread> {
  using enum TagSpread;
  static constexpr Word<TagSpread> table[]{
      {Single, "single"}, {Connected, "connected"}, {SameTag, "same_tag"}, {SameTagConnected, "same_tag_connected"}};
};

/// None for a vertex, and for what does not exist.
std::optional<TagId> entity_tag_id(const Entities& entities, EntityId id);

/// The edges, faces and instances that `spread` reaches from `seed`; the first million.
std::vector<EntityId> tag_spread(const Session& session, EntityId seed, TagSpread spread);

/// An existing tag, by its id or else by its name.
std::optional<TagId> resolve_tag(const Model& model, const Json& value);

/// Passes over vertices, and returns how many others there were.
EngineResult<std::size_t> tag_entities(Session& session, std::span<const EntityId> ids, TagId tag);

/// Puts the dimensions and texts on `tag`, which exists; refuses one that does not exist. Returns their number.
EngineResult<std::size_t> tag_annotations(Session& session, std::span<const AnnotationId> ids, TagId tag);

/// The tag that the Tag tool gives: its own while that exists, and otherwise the active one.
TagId current_tool_tag(const Session& session);

}  // namespace qm
