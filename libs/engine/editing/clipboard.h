#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/error.h"
#include "geom/mat.h"
#include "geom/segment.h"
#include "model/core/entity_set.h"
#include "model/core/model.h"

namespace qm {

struct Session;

/// What Copy or Cut took. It never changes, outlives its document and is never written anywhere.
struct EntityClipboard {
  /// The document as it was, with only the copied entities at its root and only the definitions that they use.
  Model contents;
  std::vector<Segment> preview_segments;  ///< Some of its edges, where they were in the world.
  Mat4 source_transform;                  ///< From the coordinates of `contents` to the world.
  Vec3 min_corner;                        ///< Of its box in the world.
  std::vector<bool> was_glued;            ///< For each instance at its root, in id order.
  std::uint64_t document_generation = 0;  ///< Of the session when it was taken.
  /// In that document the definition ids up to this one still name what they named. Undo has freed the later ones.
  DefinitionId last_kept_definition;
};

/// Puts `targets`, of the open context, on the session's clipboard.
EngineResult<> capture_clipboard(Session& session, const EntitySet& targets);

/// Call before the model changes: the ids that undo has freed since the copy may now go to other definitions.
void note_freed_definition_ids(Session& session);

/// Refuses while the clipboard is empty.
Refusal empty_clipboard_check(const Session& session);

/// The session's clipboard, or that refusal.
EngineResult<std::shared_ptr<const EntityClipboard>> require_clipboard(const Session& session);

/// Adds the contents to the open context, `offset` away in the world from where they were copied. Selects and returns
/// the new entities.
EngineResult<std::vector<EntityId>> paste_clipboard(Session& session, const EntityClipboard& clipboard,
                                                    const Vec3& offset);

}  // namespace qm
