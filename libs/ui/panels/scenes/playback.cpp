/*
 * Advances the session's scene transition by the time between frames, repainting for as long as it
 * moves.
 */
#include "ui/panels/scenes/playback.h"

#include <utility>

#include "engine/view/transition.h"
#include "json/json.h"
#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/context.h"

namespace qm::ui {
namespace {

struct Playback {
  std::optional<double> last_frame_ms;  ///< None while nothing moves.
};

}  // namespace

void scene_animation_step(GuiApp& app, kit::Context& context) {
  std::optional<double>& last_frame_ms = app.state<Playback>().last_frame_ms;
  // Clearing the stored time first means each way out but the moving one leaves it empty. The
  // first frame of a movement then advances by 0; later, 1000 to 1016 ms gives 0.016 s.
  const double since_ms = std::exchange(last_frame_ms, std::nullopt).value_or(app.frame_ms);
  if (!app.session.scene_transition) return;
  if (advance_animation(app.session, (app.frame_ms - since_ms) / 1000)) {
    last_frame_ms = app.frame_ms;
    context.request_repaint();
  } else {
    refresh_model_view(app);
  }
}

void toggle_playback(GuiApp& app) {
  run_after_drawing(app, "play_animation", {{"on", !animation_is_playing(app.session)}});
}

}  // namespace qm::ui
