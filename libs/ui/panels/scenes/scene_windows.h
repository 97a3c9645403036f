#pragma once

#include <cstddef>
#include <optional>

#include "json/fwd.h"

namespace qm {
struct SceneProperties;
}

// The Update Scene and Animation windows, and the question about a changed style.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
class Ui;
}  // namespace kit

/// Without such a scene, the status bar asks the user to select one.
void open_update_scene(GuiApp& app, std::optional<std::size_t> scene);
void open_animation_settings(GuiApp& app);

void draw_scene_windows(GuiApp& app, kit::Context& context);

/// A check box for each flag. Returns the place in `kSceneProperties` of the one that was flipped.
std::optional<std::size_t> scene_property_boxes(kit::Ui& ui, SceneProperties& properties);

/// What the control port tells of the scene tabs, the animation and these windows.
Json inspect_scenes(const GuiApp& app);

}  // namespace qm::ui
