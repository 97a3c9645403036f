#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Moves a glide to a scene, or the playing animation, on by the time since the last frame, and asks for the next.
///
/// Going to a scene puts the camera there at once. So this is due just before the view is drawn, or the end of a glide
/// would flash up ahead of its start.
void scene_animation_step(GuiApp& app, kit::Context& context);

/// Has the animation started or stopped, once the panels are drawn.
void toggle_playback(GuiApp& app);

}  // namespace qm::ui
