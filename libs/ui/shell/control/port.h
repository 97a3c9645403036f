#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "base/function_ref.h"
#include "image/image.h"
#include "json/fwd.h"

// The window's side of the control port, through which another process on this machine drives it.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Starts listening and returns the port. A failure is logged, and the window runs on without.
std::optional<std::uint16_t> start_control_server(GuiApp& app, std::uint16_t port);

/// Runs and answers the requests that have come, except screenshots, which wait for their frame.
void serve_control_requests(GuiApp& app, kit::Context& context);

/// Gives the request being run its reply as soon as a file dialog that it opened waits for the user, who may take
/// longer than its caller waits. The reply is `reply` as it is then; the request's own outcome is dropped.
void reply_once_a_file_dialog_waits(GuiApp& app, std::function<Json()> reply);

/// While the window waits for a file dialog in the middle of a frame: answers the requests that only read and the
/// screenshots, and keeps the others for the frames after it.
void serve_control_requests_while_waiting(GuiApp& app);

/// Answers the screenshots that are due with the frame that was just shown.
void answer_screenshots(GuiApp& app, FunctionRef<std::optional<RgbaImage>()> capture);

}  // namespace qm::ui
