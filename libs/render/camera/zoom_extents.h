#pragma once

#include "model/view/camera.h"
#include "render/camera/view.h"

namespace qm {

struct Model;

/// The camera that frames the visible geometry itself, rather than its box, without turning.
Camera zoom_extents_camera(const ViewParams& view, const Model& model);

}  // namespace qm
