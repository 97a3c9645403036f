#pragma once

#include <optional>
#include <set>
#include <span>
#include <vector>

#include "base/words.h"
#include "json/fwd.h"
#include "model/core/entity_set.h"
#include "model/core/ids.h"

namespace qm {

struct Session;

/// Makes `selection` and `annotations` the selection, less what does not exist in the open context or the model, and
/// tells the host.
void commit_change(Session& session, EntitySet selection, std::set<AnnotationId> annotations = {});

/// Drops from the selection what no longer exists.
void purge_selection(Session& session);

/// {"selection": its ids}, and "annotations" when some are selected.
Json selection_json(const Session& session);

/// `commit_change`, answering with `selection_json`.
Json select_and_report(Session& session, EntitySet selection, std::set<AnnotationId> annotations = {});

/// Whether neither entities nor annotations are selected.
bool nothing_selected(const Session& session);

/// The selected section plane, while it exists.
std::optional<SectionId> selected_section_plane(const Session& session);

/// The dimensions and texts that are shown, which Select All takes at the top level.
std::set<AnnotationId> shown_labels(const Session& session);

/// What a click on `picked` acts on: the whole selection if it is part of that, and otherwise only itself.
std::vector<EntityId> with_selection_if_part(const Session& session, EntityId picked);

/// How a pick changes the selection.
enum class SelectOp { Replace, Add, Toggle, Remove };

template <>
struct Words<SelectOp> {
  static constexpr Word<SelectOp> table[]{{SelectOp::Replace, "replace"},
                                          {SelectOp::Add, "add"},
                                          {SelectOp::Toggle, "toggle"},
                                          {SelectOp::Remove, "remove"}};
};

/// `selection` after `op` with each of `picked` in turn: what is picked twice is toggled twice.
EntitySet combine_selection(EntitySet selection, SelectOp op, std::span<const EntityId> picked);
std::set<AnnotationId> combine_selection(std::set<AnnotationId> selection, SelectOp op,
                                         std::span<const AnnotationId> picked);

}  // namespace qm
