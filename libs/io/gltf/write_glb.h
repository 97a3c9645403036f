#pragma once

#include "base/bytes.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// The model's faces as a binary glTF 2.0 file. Each instance is a node, and those of one definition that inherit the
/// same material share a mesh.
IoResult<Bytes> export_glb(const Model& model, Visibility visibility);

}  // namespace qm
