#pragma once

#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "image/image.h"
#include "json/fwd.h"
#include "ui/panels/site_map/site_map_state.h"

// The site map window's work on the network, each job on a thread "quillmere-site-map" of its own whose one message
// the window takes in a later frame. Starting a job drops the one before it, whose result is then never applied.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Looks up the typed address.
void spawn_site_search(GuiApp& app);
/// Chooses a found address and fetches the photo and the parcels around it.
void spawn_site_preview(GuiApp& app, std::size_t hit);
/// Downloads what the capture needs; the model takes it once it has come.
void spawn_site_capture(GuiApp& app);

/// Takes the running task's message, if it has come, without waiting for it.
void poll_site_map_task(GuiApp& app, kit::Context& context);

/// Runs `map_capture` on what was downloaded. Gives its answer or its failure.
Result<Json, std::string> apply_site_download(GuiApp& app, SiteDownload download);

/// A photo as the service sends it, in JPEG or another format that the image readers know.
std::optional<RgbaImage> preview_image_from_bytes(ByteView bytes);

}  // namespace qm::ui
