#pragma once

#include <cstddef>
#include <vector>

#include "model/view/camera.h"

namespace qm {

/// The views behind Previous and Next.
struct ViewHistory {
  std::vector<Camera> entries;  ///< Oldest first; at most 100.
  std::size_t cursor = 0;       ///< The entry of the present view.
};

/// Makes `camera` the present view and drops those after it. An unusable camera, or the present one, changes nothing.
void camera_history_push(ViewHistory& history, const Camera& camera);

}  // namespace qm
