#pragma once

#include <optional>
#include <string>

#include "color/color.h"
#include "geom/vec.h"
#include "model/core/material.h"

namespace qm {

/// The colour in which a material is shown, with its opacity as alpha.
Rgba8 material_rgba(const Material& material);

/// What a mesh takes from a material.
struct MaterialLook {
  std::optional<Rgba8> color;  ///< None for a material that does not exist.
  std::string image;           ///< Of its texture; empty when it shows none.
  std::optional<Vec2> repeat;  ///< The inches that one repeat covers; none when it has neither a texture nor maps.
};

MaterialLook material_look(const Materials& materials, MaterialId id);

}  // namespace qm
