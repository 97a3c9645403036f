#pragma once

#include "json/fwd.h"
#include "ui/kit/ui.h"

// The "Site from Map" window: find an address, pick the plot's parcels on the aerial photo and the square around it,
// and capture the site into the model.
namespace qm::geo {
struct AddressHit;
}

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Takes a finished task's message, also while the window is closed, then draws the window when it is open.
void show_site_map_window(GuiApp& app, kit::Context& context);

/// The command `site_from_map`: opens or closes the window and does what a user would do in it. Gives its state.
Json site_from_map_command(GuiApp& app, const Json& params);

/// The drop-downs' entries: the capture square's side, metres, and the ground size of a photo pixel, metres.
void site_map_area_list(kit::Ui& ui, double& side);
void site_map_photo_detail_list(kit::Ui& ui, double& resolution);

}  // namespace qm::ui
