/*
 * Connects a choice in the panel with the placing tool. Starting records the definition for the
 * document and for the session, then starts the tool if needed. Pointer events of a drag are
 * passed on only while that tool is active, so starting has to come first.
 */
#include "ui/panels/components/placing.h"

#include "engine/tool_input.h"
#include "ui/app/gui_app.h"
#include "ui/app/tool_events.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

constexpr std::string_view kPlacingTool = "place_component";

struct ComponentChoice {
  std::optional<DefinitionId> definition;
};

}  // namespace

std::optional<DefinitionId> chosen_component(const GuiApp& app) {
  const std::optional<DefinitionId> chosen = app.document_state<ComponentChoice>().definition;
  // The stored id can outlast its definition. It is checked on reading and not cleared, so it
  // counts again if the model regains that id.
  return chosen && app.session.model.definitions.contains(*chosen) ? chosen : std::nullopt;
}

void start_placing_component(GuiApp& app, DefinitionId definition) {
  app.document_state<ComponentChoice>().definition = definition;
  const bool same = std::exchange(app.session.place_definition, definition) == definition;
  // Choosing the same definition again leaves a running tool undisturbed; a different one restarts
  // it.
  if (!same || active_tool_id(app.session) != kPlacingTool) start_tool(app, kPlacingTool);
}

void panel_pointer_to_viewport(GuiApp& app, PointerKind kind, Vec2 position) {
  // Were another tool still active, the press would draw or erase with it.
  if (active_tool_id(app.session) != kPlacingTool) return;
  if (!app.viewport_rect || !app.viewport_rect->contains(position)) return;
  // The tool side works from the viewport's corner: a pointer at (340, 120) with the corner at
  // (300, 100) is sent as (40, 20).
  const PointerEvent event = pointer_event_at(app, position - app.viewport_rect->min, kind);
  if (const auto sent = send_pointer_event(app, event); !sent) set_status(app, sent.error());
}

}  // namespace qm::ui
