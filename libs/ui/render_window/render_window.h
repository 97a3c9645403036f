#pragma once

#include <optional>
#include <string>

#include "base/bytes.h"
#include "base/result.h"
#include "json/json.h"
#include "ui/render_window/render_state.h"

// The Render window: it path-traces the view of the model into a still picture, shows it refine and saves it as PNG.
// Its commands drive the same state without the window.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Once in every frame: follows the job, then draws the window when it is open and does what was pressed in it.
void render_window_show(GuiApp& app, kit::Context& context);

/// What "render_status" answers.
Json render_status_value(const GuiApp& app);

/// The last picture as a PNG file.
Result<Bytes> render_png_bytes(const RenderWindow& window);

/// Writes the last picture to `path`, or to a file that the user chooses. Answers {"path", "bytes"}.
Result<Json> render_save_png(GuiApp& app, std::optional<std::string> path);

/// The line beside the buttons: samples, time and how the job stands.
std::string render_status_line(const RenderWindow& window);

/// The scale of a picture of `image` pixels shown in `area` points: as large as fits, within 0.05..4.
double render_image_scale(Vec2 area, ImagePixels image);

}  // namespace qm::ui
