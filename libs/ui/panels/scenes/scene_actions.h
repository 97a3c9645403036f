#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "model/view/scene.h"

// What the user asks of the scenes, and the guard that keeps it from losing changes to the style.
namespace qm::ui {

struct GuiApp;

struct GoToScene {
  enum class Way : std::uint8_t { Directly, Next, Previous };

  std::size_t scene = 0;
  Way way = Way::Directly;
};

struct AddScene {};

struct UpdateScene {
  std::size_t scene = 0;
  SceneProperties properties{};  ///< Those to capture again.
};

using SceneAction = std::variant<GoToScene, AddScene, UpdateScene>;

/// An action that waits for the user to say what becomes of the changed style.
struct StyleWarning {
  SceneAction action;
  bool dont_show_again = false;
};

enum class StyleWarningChoice : std::uint8_t { SaveAsNewStyle, UpdateStyle, DoNotSave, Cancel };

/// Runs the action's command, or parks it as the pending warning when changes to the style are at stake.
void request_scene_action(GuiApp& app, const SceneAction& action);

/// The same, once the panels are drawn.
void request_after_drawing(GuiApp& app, SceneAction action);

std::optional<StyleWarning>& pending_style_warning(const GuiApp& app);

/// Ends the pending warning: keeps the style as chosen, then runs its action.
void resolve_style_warning(GuiApp& app, StyleWarningChoice choice);

/// How the control port names an action: "Add", "Switch(2)" or "Update { scene: 2, properties: … }".
std::string style_warning_text(const SceneAction& action);

/// None when the model has no selected scene, or it lies outside the list.
std::optional<std::size_t> selected_scene(const Scenes& scenes);

}  // namespace qm::ui
