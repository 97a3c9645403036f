#pragma once

// What the view of the model is asked to do on its next frame, by whatever replaced the document.
namespace qm::ui {

struct GuiApp;

/// Has the next frame frame the whole model, once the size of the view is known.
void request_zoom_extents(GuiApp& app);

/// Whether that was asked for the open document since the last call, which takes the request.
bool take_zoom_extents_request(GuiApp& app);

}  // namespace qm::ui
