#pragma once

#include <span>
#include <vector>

#include "json/fwd.h"
#include "model/core/entity_set.h"

namespace qm {

struct Session;

/// Makes `selection` the selection, less what does not exist in the open context, and tells the host.
void commit_change(Session& session, EntitySet selection);

/// Drops from the selection what no longer exists.
void purge_selection(Session& session);

/// {"selection": its ids}.
Json selection_json(const Session& session);

/// How a pick changes the selection.
enum class SelectOp { Replace, Add, Toggle, Remove };

/// `selection` after `op` with each of `picked`, which must not repeat an entity.
EntitySet combine_selection(EntitySet selection, SelectOp op, std::span<const EntityId> picked);

}  // namespace qm
