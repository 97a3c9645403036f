#pragma once

#include <optional>
#include <string>

#include "model/view/camera.h"
#include "model/view/rendering.h"
#include "ui/render_window/render_state.h"

// The Render window's depth-of-field row: the f-stop, the distance in focus and the focal length of the model's
// camera. It changes nothing itself: a choice leaves the arguments of `camera_lens` for the window to run.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// The distance in focus that the row shows, inches within 4..40000: the one being dragged, else the lens's own, else
/// the camera's distance to its target.
double shown_focus(const Camera& camera, const Lens& lens, std::optional<double> dragged);

/// "parallel projection: no depth of field", or the focal length of the camera on a full frame; none when it has
/// none.
std::optional<std::string> lens_caption(const Camera& camera, const Lens& lens);

void render_lens_row(kit::Ui& ui, const GuiApp& app, RenderWindow& window);

}  // namespace qm::ui
