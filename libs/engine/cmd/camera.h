#pragma once

#include <string_view>

#include "engine/command.h"
#include "model/view/camera.h"

namespace qm {

/// The ids of the camera commands that other commands run or refuse.
inline constexpr std::string_view kZoomExtentsCommand = "zoom_extents";
inline constexpr std::string_view kZoomWindowCommand = "zoom_window";
inline constexpr std::string_view kViewTopCommand = "view_top";

/// Makes `camera` the view's and answers with it, or refuses a camera that is not valid.
CommandResult apply_camera(Session& session, const Camera& camera);

}  // namespace qm
