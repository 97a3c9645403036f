/*
 * Keeps a flag in the document's state; asking twice before it is taken still gives one zoom,
 * since taking clears it.
 */
#include "ui/app/view_requests.h"

#include <utility>

#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct PendingZoom {
  bool extents = false;
};

}  // namespace

void request_zoom_extents(GuiApp& app) { app.document_state<PendingZoom>().extents = true; }

bool take_zoom_extents_request(GuiApp& app) { return std::exchange(app.document_state<PendingZoom>().extents, false); }

}  // namespace qm::ui
