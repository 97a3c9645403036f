#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geom/vec.h"

// Three-dimensional plants for photos: tubes for trunks, stems, branches and twigs, and square quads that carry
// pictures of sprigs. The same species, look and seed always give the same plant.
namespace qm {

struct PlantRecord;
struct PlantAppearance;

enum class PlantQuadKind : std::uint8_t {
  Leaf,
  FlowerAmongLeaves,
  BareFlower,  ///< On a plant without leaves.
};

struct PlantQuad {
  std::array<Vec3, 4> corners;  ///< In order around the square.
  PlantQuadKind kind = PlantQuadKind::Leaf;
};

/// In inches, from the foot of the plant on the ground, z up.
struct PlantShape {
  std::vector<std::array<Vec3, 3>> triangles;  ///< At most `kMaxPlantTriangles`.
  std::vector<PlantQuad> quads;                ///< At most `kMaxPlantQuads`.
};

inline constexpr std::size_t kMaxPlantTriangles = 40'000;
inline constexpr std::size_t kMaxPlantQuads = 16'000;

/// The random sequence of the shapes and their pictures.
class ShapeRandom {
 public:
  explicit ShapeRandom(std::uint64_t state) : state_(state) {}
  /// In [0, 1).
  double next();
  double range(double low, double high) { return low + next() * (high - low); }

 private:
  std::uint64_t state_;
};

/// None for a plant that is drawn without a shape: one not yet planted or died back, and the kinds of plant that
/// stay low or thin.
std::optional<PlantShape> plant_shape(const PlantRecord& species, const PlantAppearance& look, std::uint64_t seed);

}  // namespace qm
