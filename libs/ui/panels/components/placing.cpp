#include "ui/panels/components/placing.h"

#include "engine/tool_input.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

constexpr std::string_view kPlacingTool = "place_component";

struct ComponentChoice {
  std::optional<DefinitionId> definition;
};

}  // namespace

std::optional<DefinitionId> chosen_component(const GuiApp& app) {
  const std::optional<DefinitionId> chosen = app.document_state<ComponentChoice>().definition;
  return chosen && app.session.model.definitions.contains(*chosen) ? chosen : std::nullopt;
}

void start_placing_component(GuiApp& app, DefinitionId definition) {
  app.document_state<ComponentChoice>().definition = definition;
  const bool same = std::exchange(app.session.place_definition, definition) == definition;
  if (!same || active_tool_id(app.session) != kPlacingTool) start_tool(app, kPlacingTool);
}

}  // namespace qm::ui
