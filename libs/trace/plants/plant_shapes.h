#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "geom/mat.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/garden/plant_growth.h"
#include "trace/material.h"
#include "trace/plants/plant_shape.h"

// The plants of a photo: every placed plant gets a generated shape in place of its symbol, under a budget of
// triangles for the whole scene.
namespace qm {

struct Model;
struct PlantRecord;

/// Of a whole scene; a shape costs its triangles and twice its quads.
inline constexpr std::size_t kPlantTriangleBudget = 4'000'000;

struct PlantEntry {
  PlantShape shape;
  Mat4 world;  ///< From the plant's coordinates to the world's.
  DefinitionId definition;
  const PlantRecord* species = nullptr;
  PlantAppearance appearance;
};

/// By the instance path of each plant instance.
using PlantShapes = std::map<InstancePath, PlantEntry>;

/// The plants met first, depth first in id order, keep their shapes when the budget runs out.
PlantShapes collect_plant_shapes(const Model& model);

/// The tracer materials of plants, made once for each plant, colour and kind of quad.
class PlantMaterials {
 public:
  explicit PlantMaterials(std::vector<TraceMaterial>& materials) : materials_(materials) {}

  /// The material of the plant's tubes, in its bark's colour.
  std::uint32_t part(const PlantEntry& plant);
  /// The material of its quads of one kind, which shows a picture of a sprig once `paint` has drawn it.
  std::uint32_t texture(const PlantEntry& plant, PlantQuadKind kind);
  /// Draws the pictures of the materials that `texture` made, on all cores.
  void paint();

 private:
  struct Unpainted {
    std::uint32_t material;
    const PlantRecord* species;
    PlantAppearance appearance;
    PlantQuadKind kind;
  };

  std::vector<TraceMaterial>& materials_;
  std::vector<Unpainted> unpainted_;
  std::map<std::string, std::uint32_t, std::less<>> parts_;
  std::map<std::tuple<std::string, std::uint32_t, PlantQuadKind>, std::uint32_t> textures_;
};

/// `p` through `m`, divided by w when it is not 1, in single precision.
Vec3f transform_point_f32(const Mat4& m, const Vec3& p);

}  // namespace qm
