#pragma once

#include "image/image.h"
#include "trace/plants/plant_shape.h"

namespace qm {

inline constexpr std::uint32_t kPlantTextureSide = 256;

/// The picture of a sprig on the quads of one kind: a curved twig in the bark's colour with leaves or needles in the
/// season's foliage colour, and five-petalled flowers. What nothing paints stays transparent.
RgbaImage plant_texture(const PlantRecord& species, const PlantAppearance& look, PlantQuadKind kind);

}  // namespace qm
