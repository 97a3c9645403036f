#include "ui/app/tool_events.h"

#include "engine/tool_input.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

/// What the tool last heard of the pointer, for the open document.
struct HeardPointer {
  std::optional<Vec2> last_position;
  bool left_view = false;  ///< The pointer went elsewhere after the tool last heard of it.
};

}  // namespace

Result<void> send_pointer_event(GuiApp& app, const PointerEvent& event) {
  HeardPointer& heard = app.document_state<HeardPointer>();
  heard.last_position = Vec2{event.x, event.y};
  heard.left_view = false;
  const auto taken = tool_pointer_event(app.session, event);
  refresh_model_view(app);
  if (!taken) return fail(taken.error().message());
  return {};
}

std::optional<Vec2> last_tool_position(const GuiApp& app) { return app.document_state<HeardPointer>().last_position; }

bool pointer_left_view(const GuiApp& app) { return app.document_state<HeardPointer>().left_view; }

void note_pointer_left_view(GuiApp& app) { app.document_state<HeardPointer>().left_view = true; }

}  // namespace qm::ui
