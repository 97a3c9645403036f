#pragma once

#include "engine/command.h"
#include "model/view/camera.h"

namespace qm {

/// Makes `camera` the view's and answers with it, or refuses a camera that is not valid.
CommandResult apply_camera(Session& session, const Camera& camera);

}  // namespace qm
