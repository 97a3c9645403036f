#pragma once

#include <string>

#include "dae/document.h"
#include "io/io_error.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// The model as a COLLADA document in inches with z up: components placed more than once, and groups placed more
/// than once, are library nodes; each container is one mesh with its holes cut into triangles.
IoResult<DaeDocument> build_dae_document(const Model& model, Visibility visibility);

/// The text of `build_dae_document`.
IoResult<std::string> export_dae(const Model& model, Visibility visibility);

}  // namespace qm
