#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "base/words.h"
#include "engine/error.h"
#include "model/core/ids.h"

// Taking entities of the open context out of the model or out of sight. Ids that name nothing are passed over, and
// counts are of the entities that were found.
namespace qm {

struct Session;

enum class EraseMode { Erase, Hide, Soften, Unsoften };

template <>
struct Words<EraseMode> {
  using enum EraseMode;
  static constexpr Word<EraseMode> table[]{
      {Erase, "erase"}, {Hide, "hide"}, {Soften, "soften"}, {Unsoften, "unsoften"}};
};

/// `ids` without the locked instances.
std::vector<EntityId> without_locked(const Session& session, std::span<const EntityId> ids);

/// Hides or shows the edges, faces and instances among `ids`.
std::size_t set_hidden_flags(Session& session, std::span<const EntityId> ids, bool hidden);

/// What the eraser does to `ids`. Locked instances are not erased, and only edges are softened.
EngineResult<std::size_t> erase_by_ids(Session& session, std::span<const EntityId> ids, EraseMode mode);

}  // namespace qm
