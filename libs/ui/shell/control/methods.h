#pragma once

#include <string_view>

#include "ui/app/gui_app.h"

namespace qm::ui {

namespace kit {
class Context;
}

/// One request of the control port, as its method gets it.
struct ControlCall {
  GuiApp& app;
  kit::Context& context;
  const Json& params;  ///< Read them through ui/app/params.h.
};

/// Runs a method of the control port, with the same effect as the user's input.
Outcome control_execute(std::string_view method, const ControlCall& call);

/// Whether a method may run right after another, with no frame drawn in between, and answer as it would after one.
bool runs_without_drawing(std::string_view method, const Json& params);

/// What every method that drives the tool answers.
Json tool_state_value(const GuiApp& app);

/// The answer of "ui.inspect".
Json inspect_window(const GuiApp& app, const kit::Context& context);

}  // namespace qm::ui
