#pragma once

#include "ui/shell/control/methods.h"

// The methods through which a caller sees and uses the menus.
namespace qm::ui {

/// The engine's commands and then the window's, each with whether it can run.
Outcome engine_commands(const ControlCall& call);

Outcome menu_list(const ControlCall& call);

/// Chooses an entry as the user would. That its command fails is no error of the call, but part of the answer.
Outcome menu_invoke(const ControlCall& call);

}  // namespace qm::ui
