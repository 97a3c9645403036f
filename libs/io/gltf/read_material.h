#pragma once

#include <cstdint>
#include <optional>

#include "io/gltf/document.h"
#include "io/io_error.h"

namespace qm {

/// The model's material for one of the file's, made when first asked for. None, with a warning, if the file lacks it.
IoResult<std::optional<MaterialId>> gltf_material(GltfDocument& document, std::uint64_t index);

}  // namespace qm
