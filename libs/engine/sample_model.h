#pragma once

#include "model/core/model.h"
#include "model/core/model_error.h"

namespace qm {

/// The small house on a lawn that the program offers as its sample. It is made with the ordinary operations, and uses
/// much of the model: textures and relief maps, tags, nested groups, and windows that cut their openings.
ModelResult<Model> build_sample_model();

}  // namespace qm
