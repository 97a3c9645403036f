#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// One placement of a face.
using FaceKey = std::pair<InstancePath, FaceId>;

/// A bit for each surface of faces that meet across smooth edges, numbered by the first face met; faces that touch no
/// smooth edge are not listed. Placements of one definition are surfaces of their own.
std::map<FaceKey, std::uint32_t> collect_smoothing_groups(const Model& model, Visibility visibility);

}  // namespace qm
