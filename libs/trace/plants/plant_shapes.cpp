/*
 * Finds the plants of a model, gives them shapes, and keeps the materials they are drawn with.
 * `PlantWalk` lists the plants depth first, and `collect_plant_shapes` makes their shapes in
 * parallel batches but charges them to the triangle budget one by one in that order, so the result
 * does not depend on thread timing. `PlantMaterials` appends to the caller's vector and hands out
 * indices; pictures are left for `paint`, which has to run after the `texture` calls it serves.
 */
#include "trace/plants/plant_shapes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>

#include "base/parallel.h"
#include "model/core/definition.h"
#include "model/core/model.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_library.h"
#include "trace/constants.h"
#include "trace/plants/plant_texture.h"
#include "trace/rng.h"

namespace qm {
namespace {

/// Stable for an unchanged model, so that a plant looks the same in every render.
std::uint64_t path_seed(const InstancePath& path) {
  std::uint64_t h = 0x2545F4914F6CDD1Dull;
  // Folds in each id of the path, so that copies of a plant inside different instances get seeds
  // of their own.
  for (const InstanceId id : path) h = splitmix64(h ^ id.value);
  return h;
}

/// How many plants have their shapes made side by side before the budget takes them: it bounds the shapes held
/// that the budget then turns away.
constexpr std::size_t kShapesAtOnce = 128;

/// A plant instance as the walk meets it.
struct FoundPlant {
  InstancePath path;
  PlantLook look;
  Mat4 world;
  DefinitionId definition;
};

class PlantWalk {
 public:
  explicit PlantWalk(const Model& model) : model_(model) {}

  void walk(Owner owner, const Mat4& parent, int depth) {
    // Ends the recursion at a fixed depth, whatever the nesting of the definitions.
    if (depth > kMaxNestingDepth) return;
    const auto entities = entities_of(model_, owner);
    if (!entities) return;
    for (const auto& [id, instance] : (*entities)->instances) {
      path_.push_back(id);
      const Mat4 world = mat4_mul(parent, instance.transform);
      // A definition with a plant look is not searched further, and one without a species is
      // passed over.
      if (const std::optional<PlantLook> look = plant_render_look(model_, instance.definition)) {
        if (look->species) found_.push_back({path_, *look, world, instance.definition});
      } else {
        walk(Owner{instance.definition}, world, depth + 1);
      }
      path_.pop_back();
    }
  }

  // Leaves the walk's list empty, so it is good for one call.
  std::vector<FoundPlant> take() { return std::move(found_); }

 private:
  const Model& model_;
  InstancePath path_;
  std::vector<FoundPlant> found_;
};

}  // namespace

PlantShapes collect_plant_shapes(const Model& model) {
  PlantWalk walk(model);
  walk.walk(Owner::root(), Mat4{}, 0);
  const std::vector<FoundPlant> found = walk.take();
  PlantShapes shapes;
  std::size_t budget = kPlantTriangleBudget;
  std::vector<std::optional<PlantShape>> made;
  for (std::size_t begin = 0; begin < found.size(); begin += kShapesAtOnce) {
    const std::size_t count = std::min(kShapesAtOnce, found.size() - begin);
    // Clears the slots of the batch before, which may still hold shapes that the budget turned
    // away.
    made.assign(count, std::nullopt);
    parallel_for(count, [&](std::size_t i) {
      const FoundPlant& plant = found[begin + i];
      // Each task writes only its own slot, so no lock is needed.
      made[i] = plant_shape(*plant.look.species, plant.look.appearance, path_seed(plant.path));
    });
    // In the walk's order, so that the plants met first keep their shapes.
    for (std::size_t i = 0; i < count; ++i) {
      if (!made[i]) continue;
      const std::size_t cost = made[i]->triangles.size() + 2 * made[i]->quads.size();
      // Goes on instead of stopping: with 300 left, a plant that costs 500 is turned away, and a
      // later one at 200 still fits.
      if (budget < cost) continue;
      budget -= cost;
      const FoundPlant& plant = found[begin + i];
      shapes[plant.path] = {*std::move(made[i]), plant.world, plant.definition, plant.look.species,
                            plant.look.appearance};
    }
  }
  return shapes;
}

// Plants of one species share a material, whatever their appearance.
std::uint32_t PlantMaterials::part(const PlantEntry& plant) {
  const std::string& name = plant.species->id;
  if (const auto found = parts_.find(name); found != parts_.end()) return found->second;
  materials_.push_back(plain_trace_material(decode_srgb_pixel(plant.species->bark), 1, trace::kPlantPartRoughness));
  const auto index = static_cast<std::uint32_t>(materials_.size() - 1);
  parts_.emplace(name, index);
  return index;
}

std::uint32_t PlantMaterials::texture(const PlantEntry& plant, PlantQuadKind kind) {
  const Rgba8 colour = plant.appearance.colour;
  // Red in the lowest byte: (16, 32, 48, 255) packs to 0xFF302010.
  const std::uint32_t packed = colour.r | colour.g << 8 | colour.b << 16 | std::uint32_t{colour.a} << 24;
  auto key = std::tuple{plant.species->id, packed, kind};
  if (const auto found = textures_.find(key); found != textures_.end()) return found->second;
  // The plain leaf colour serves until `paint`, and stays if the picture cannot be decoded.
  materials_.push_back(plain_trace_material(decode_srgb_pixel(colour), 1, trace::kPlantTextureRoughness));
  const auto index = static_cast<std::uint32_t>(materials_.size() - 1);
  textures_.emplace(std::move(key), index);
  // Refers to the material by index, because the vector may move its elements as it grows.
  unpainted_.push_back({index, plant.species, plant.appearance, kind});
  return index;
}

// Tasks write to different materials, and the vector must not grow while they run.
void PlantMaterials::paint() {
  parallel_for(unpainted_.size(), [&](std::size_t i) {
    const Unpainted& u = unpainted_[i];
    if (auto decoded = decoded_texture_new(plant_texture(*u.species, u.appearance, u.kind))) {
      materials_[u.material].base_texture = std::make_shared<const DecodedTexture>(*std::move(decoded));
    }
  });
  // A later call then draws only the pictures asked for since.
  unpainted_.clear();
}

Vec3f transform_point_f32(const Mat4& t, const Vec3& p) {
  const auto& m = t.m;
  double x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
  double y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
  double z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
  const double w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
  // A w of 1, as any affine matrix gives, needs no division; one close to 0 is left undivided to
  // avoid overflow.
  if (w != 1 && std::abs(w) > 1e-300) x /= w, y /= w, z /= w;
  // Narrowed only here, so that the sums keep double precision.
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

}  // namespace qm
