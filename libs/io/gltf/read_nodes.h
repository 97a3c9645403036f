#pragma once

#include "io/gltf/document.h"
#include "io/io_error.h"

namespace qm {

/// Builds the document's scene in its model. A node becomes a group, or a component when its contents occur more than
/// once. A lone root that is not transformed is the model's root itself.
IoResult<> import_gltf_scene(GltfDocument& document);

}  // namespace qm
