#pragma once

#include <string_view>

#include "model/core/material.h"

// Many files give a material only a name and a colour. Its shading is then guessed from the words of the name.
namespace qm {

/// Water, glass, a metal, glossy or matte. `alpha` is the material's opacity.
Pbr material_from_name(std::string_view name, float alpha);

/// Guesses the shading of each material that still has the default.
void apply_name_materials(Materials& materials);

}  // namespace qm
