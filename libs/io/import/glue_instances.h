#pragma once

#include "model/core/model.h"

namespace qm {

/// Glues each instance that lies on a face of its container as its definition allows, and lets it cut its opening.
void reglue_imported_instances(Model& model);

}  // namespace qm
