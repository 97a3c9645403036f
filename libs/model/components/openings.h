#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "model/core/model.h"
#include "model/core/walk.h"

// The holes that glued components such as windows cut. The face stays whole in the model and gets its openings only
// when it is drawn, picked or exported, so an opening moves and goes with its instance.

namespace qm {

using OpeningLoops = std::vector<std::vector<Vec3>>;

/// The openings of a container's faces, clockwise as holes are. They touch neither the face's loops nor each other.
using OpeningMap = std::map<FaceId, OpeningLoops>;

/// The outlines that a definition cuts: the outermost outer loops of its faces in its own xy plane.
OpeningLoops opening_loops(const Entities& contents);

/// The point of a definition's xy plane that must lie on a face for it to glue there.
Vec3 opening_anchor(const Entities& contents);

/// The openings that the container's glued instances cut. One that would not lie wholly on its face, or would overlap
/// an earlier one, is left out.
OpeningMap opening_holes(const Model& model, const Entities& entities, Visibility visibility);

/// Closes the real holes of the instance's face that its opening covers exactly, as the hole left by making a component
/// of something drawn on the face. Returns their number.
ModelResult<std::size_t> run_glue(Model& model, Owner owner, InstanceId instance);

}  // namespace qm
