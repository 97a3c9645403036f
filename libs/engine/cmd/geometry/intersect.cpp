// Drawing the lines along which faces meet.

#include "engine/command.h"
#include "engine/editing/transforms.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/solids/intersect_faces.h"

namespace qm {
namespace {

// The mode is a template parameter so that each instance has the plain signature that `run`
// expects and the three commands share one body. Another mode would need only its own entry in the
// table below.
template <IntersectMode Mode>
CommandResult intersect(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  // The message tells the user to select something, since `ids` falls back to the selection when
  // it is not passed.
  if (ids.empty()) return args.invalid("select faces, groups or components to intersect");
  // Targets are resolved before the model is opened for change, so ids that cannot be used end the
  // command with the model untouched.
  const EntitySet chosen = QM_TRY(collect_targets(session, ids));
  // The edit path tells the intersection which context is active. That is where the new edges go,
  // even when a chosen face lies inside a group.
  const IntersectResult result = QM_TRY(intersect_faces(model_mut(session), session.edit_path, chosen, Mode));
  return Json{{"edges", result.edges}, {"segments", result.segments}, {"pairs", result.pairs}};
}

}  // namespace

// The entries differ in their mode and texts but share the same `enabled` check on the selection.
// The body still tests for an empty list itself.
CommandList intersect_commands() {
  return {
      {.id = "intersect_with_model",
       .label = "With Model",
       .menu = {"Edit", "Intersect Faces", "With Model"},
       .aliases = {"intersect_faces"},
       .doc = R"({"ids"?: [...] (default: the selection)} — intersects the selected faces (and faces inside selected )"
              "groups/components) with everything in the model; the edges land in the active context → "
              R"({"edges", "segments", "pairs"})",
       .enabled = nothing_selected_check,
       .run = intersect<IntersectMode::WithModel>,
       .changes_model = true},
      {.id = "intersect_with_selection",
       .label = "With Selection",
       .menu = {"Edit", "Intersect Faces", "With Selection"},
       .doc = R"({"ids"?: [...]} — intersects the selected faces with each other → {"edges", "segments", "pairs"})",
       .enabled = nothing_selected_check,
       .run = intersect<IntersectMode::WithSelection>,
       .changes_model = true},
      {.id = "intersect_with_context",
       .label = "With Context",
       .menu = {"Edit", "Intersect Faces", "With Context"},
       .doc = R"({"ids"?: [...]} — intersects the selection with the active context (its faces and its )"
              R"(groups'/components' faces; those are read, never modified) → {"edges", "segments", "pairs"})",
       .enabled = nothing_selected_check,
       .run = intersect<IntersectMode::WithContext>,
       .changes_model = true},
  };
}

}  // namespace qm
