/*
 * Works out which contextual tabs the ribbon shows. Each selected instance is sorted into a kind
 * by its definition, and the resulting set is cached by the session's revision, so a large
 * selection is not walked again in every frame. ribbon_contexts then joins that set with the tool,
 * dialog, section and photo state, which it reads afresh on each call. The single-selection
 * lookups use the same sorting, so they agree with the tabs about what counts as a plant or a
 * garden object.
 */
#include "ui/ribbon/contexts.h"

#include <algorithm>
#include <ranges>
#include <set>

#include "engine/edit_context.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"
#include "ui/dialogs/tool_dialogs.h"

namespace qm::ui {
namespace {

// Bounds the work for a huge selection: a kind that occurs only after the first 10,000 instances
// brings up no tab. single_selected has no such bound, but stops at its second match.
constexpr std::size_t kMaxInstancesExamined = 10'000;

struct SelectionContexts {
  Cached<std::set<ContextKind>> kinds;
};

// The order decides: plant data wins over garden data, and garden data over the name. A null
// definition, as from an id that no longer resolves, counts as a plain group.
ContextKind kind_of(const ComponentDefinition* definition) {
  if (!definition) return ContextKind::Group;
  if (definition->plant) return ContextKind::Plant;
  if (definition->garden) {
    return std::holds_alternative<TerrainInfo>(*definition->garden) ? ContextKind::Terrain : ContextKind::GardenArea;
  }
  // A group without garden data is still terrain if its name begins with exactly "Terrain":
  // "Terrain 2" matches, "terrain" does not.
  return definition->is_group && definition->name.starts_with("Terrain") ? ContextKind::Terrain : ContextKind::Group;
}

std::set<ContextKind> selection_kinds(const Session& session) {
  const Definitions& definitions = session.model.definitions;
  const Entities& entities = open_entities(session);
  std::set<ContextKind> kinds;
  for (const InstanceId id : session.selection.instances | std::views::take(kMaxInstancesExamined)) {
    const ComponentInstance* instance = instance_by_id(entities, id);
    kinds.insert(kind_of(instance ? definitions.get(instance->definition) : nullptr));
  }
  if (!session.selection.faces.empty()) kinds.insert(ContextKind::Face);
  // While a terrain is open for editing its tab stays, even with nothing selected inside it.
  const Owner open = edit_context(session);
  if (open.definition && kind_of(definitions.get(*open.definition)) == ContextKind::Terrain) {
    kinds.insert(ContextKind::Terrain);
  }
  return kinds;
}

/// The one instance of the open context that is of `kind`, if the selection holds exactly one.
std::optional<InstanceId> single_selected(const Session& session, ContextKind kind) {
  const Entities& entities = open_entities(session);
  std::optional<InstanceId> found;
  for (const InstanceId id : session.selection.instances) {
    const ComponentInstance* instance = instance_by_id(entities, id);
    // Ids that don't resolve are passed over, so they neither match nor spoil a single match.
    if (!instance || kind_of(session.model.definitions.get(instance->definition)) != kind) continue;
    if (found) return std::nullopt;
    found = id;
  }
  return found;
}

}  // namespace

std::optional<InstanceId> single_selected_plant(const Session& session) {
  return single_selected(session, ContextKind::Plant);
}

std::optional<InstanceId> single_selected_garden_object(const Session& session) {
  return single_selected(session, ContextKind::GardenArea);
}

std::vector<ContextKind> ribbon_contexts(const GuiApp& app) {
  using enum ContextKind;
  const Session& session = app.session;
  const std::string_view tool = active_tool_id(session);
  const auto& selected =
      app.document_state<SelectionContexts>().kinds.get(session.revision, [&] { return selection_kinds(session); });

  std::vector<ContextKind> contexts;
  if (!tool_options(session).empty()) contexts.push_back(Tool);
  // The list, not the order of selection, fixes the order of the tabs.
  for (const ContextKind kind : {Group, Face, Terrain, Plant, GardenArea}) {
    if (selected.contains(kind)) contexts.push_back(kind);
  }
  if (tool == "text" || tool == "text3d" || tool == "dimension" || text_dialog_open(app))
    contexts.push_back(Annotation);
  if (tool == "section_plane" || !session.model.sections.planes.empty()) contexts.push_back(Section);
  if (session.match_photo_edit) contexts.push_back(MatchPhoto);
  return contexts;
}

}  // namespace qm::ui
