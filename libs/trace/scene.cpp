#include "trace/scene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "base/disjoint_sets.h"
#include "base/parallel.h"
#include "base/touch_pages.h"
#include "model/core/definition.h"
#include "model/core/entities.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "render/display_meshes.h"
#include "render/light/environment.h"
#include "render/light/ground_patchwork.h"
#include "trace/constants.h"
#include "trace/gpu_scene.h"
#include "trace/plants/plant_shapes.h"

namespace qm {
namespace {

using namespace trace;

/// How many triangles are taken in between two looks at whether the build is still wanted.
constexpr std::size_t kTrianglesBetweenStops = 16'384;
/// The triangles that one task of the lights' pass takes.
constexpr std::size_t kLightRun = 16'384;
/// The smoothed triangles that one task of the normals' passes takes.
constexpr std::size_t kSmoothRun = 16'384;

/// What the faces of one container show with one inherited material.
struct FaceShading {
  std::optional<MaterialId> front, back;
  std::optional<std::uint32_t> smooth_class;  ///< Within the container; none when the face is smoothed with none.
  bool thin = false;
};

struct ContainerShading {
  std::unordered_map<std::uint64_t, FaceShading> faces;  ///< By face id.
  std::uint32_t smooth_classes = 0;
};

bool is_glass(const Model& model, const std::optional<MaterialId>& id) {
  if (!id) return false;
  const Material* material = model.materials.materials.get(*id);
  return material && material->pbr.transmission > 0;
}

ContainerShading container_shading(const Model& model, const Entities& entities,
                                   const std::optional<MaterialId>& inherited) {
  std::vector<FaceId> ids;
  ids.reserve(entities.faces.size());
  for (const auto& [id, face] : entities.faces) ids.push_back(id);
  const auto number = [&](FaceId id) -> std::optional<std::size_t> {
    const auto found = std::ranges::lower_bound(ids, id);
    if (found == ids.end() || *found != id) return std::nullopt;
    return static_cast<std::size_t>(found - ids.begin());
  };
  DisjointSets sets(ids.size());
  std::vector<std::uint8_t> glass(ids.size()), open(ids.size());
  std::vector<FaceShading> records(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const Face& face = entities.faces.at(ids[i]);
    records[i].front = face.attrs.front_material ? face.attrs.front_material : inherited;
    records[i].back = face.attrs.back_material ? face.attrs.back_material : inherited;
    glass[i] = is_glass(model, records[i].front) || is_glass(model, records[i].back);
  }
  for (const auto& [id, edge] : entities.edges) {
    std::vector<std::size_t> faces;
    for (const FaceId f : edge.faces) {
      if (const auto n = number(f)) faces.push_back(*n);
    }
    if (edge.attrs.smooth && faces.size() >= 2) {
      for (std::size_t k = 1; k < faces.size(); ++k) sets.unite(faces[k], faces[0]);
    }
    std::size_t glass_faces = 0;
    for (const std::size_t f : faces) glass_faces += glass[f];
    const bool closed = edge.faces.size() == 2 && faces.size() == 2 && glass_faces == 2;
    if (glass_faces != 0 && !closed) {
      for (const std::size_t f : faces) open[f] = 1;
    }
  }
  ContainerShading shading;
  std::vector<std::uint32_t> members(ids.size()), class_of(ids.size(), kNoSmoothGroup);
  for (std::size_t i = 0; i < ids.size(); ++i) ++members[sets.find(i)];
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const std::size_t root = sets.find(i);
    if (members[root] > 1) {
      if (class_of[root] == kNoSmoothGroup) class_of[root] = shading.smooth_classes++;
      records[i].smooth_class = class_of[root];
    }
    records[i].thin = glass[i] && open[i];
    shading.faces.emplace(ids[i].value, records[i]);
  }
  return shading;
}

/// The container at the end of a path and the material that the instances on the way hand down to it.
struct PathTarget {
  const Entities* entities = nullptr;
  std::optional<MaterialId> material;
  auto operator<=>(const PathTarget&) const = default;
};

std::optional<PathTarget> follow(const Model& model, const InstancePath& path) {
  PathTarget target{&model.root, std::nullopt};
  for (const InstanceId id : path) {
    const ComponentInstance* instance = instance_by_id(*target.entities, id);
    if (!instance) return std::nullopt;
    if (instance->material) target.material = instance->material;
    const ComponentDefinition* definition = find_definition(model, instance->definition);
    if (!definition) return std::nullopt;
    target.entities = &definition->entities;
  }
  return target;
}

/// The face shading of every path of a mesh, worked out once for each container and inherited material.
class ShadingIndex {
 public:
  ShadingIndex(const Model& model, const RenderMesh& mesh) : placements_(mesh.paths.size()) {
    std::uint64_t next_group = 0;
    for (std::size_t p = 0; p < mesh.paths.size(); ++p) {
      const std::optional<PathTarget> target = follow(model, mesh.paths[p]);
      if (!target) continue;
      auto [at, made] = containers_.try_emplace(*target);
      if (made) at->second = container_shading(model, *target->entities, target->material);
      // Smoothing groups never repeat within a scene, so each placement takes groups of its own.
      placements_[p] = {&at->second, next_group};
      next_group += at->second.smooth_classes;
    }
  }

  /// The materials that the faces' records name, each once.
  std::vector<MaterialId> materials() const {
    std::vector<MaterialId> ids;
    for (const auto& [target, container] : containers_) {
      for (const auto& [face, shading] : container.faces) {
        for (const std::optional<MaterialId>& id : {shading.front, shading.back}) {
          if (id) ids.push_back(*id);
        }
      }
    }
    std::ranges::sort(ids);
    ids.erase(std::ranges::unique(ids).begin(), ids.end());
    return ids;
  }

  /// The record of a face and its smoothing group, if it has one.
  std::pair<FaceShading, std::uint32_t> at(const FaceRef& ref) const {
    if (ref.path >= placements_.size() || !placements_[ref.path].container) return {{}, kNoSmoothGroup};
    const Placement& placement = placements_[ref.path];
    const auto found = placement.container->faces.find(ref.face.value);
    if (found == placement.container->faces.end()) return {{}, kNoSmoothGroup};
    const FaceShading& face = found->second;
    std::uint32_t group = kNoSmoothGroup;
    if (face.smooth_class) {
      const std::uint64_t g = placement.first_group + *face.smooth_class;
      if (g < kNoSmoothGroup) group = static_cast<std::uint32_t>(g);
    }
    return {face, group};
  }

 private:
  struct Placement {
    const ContainerShading* container = nullptr;
    std::uint64_t first_group = 0;
  };
  std::map<PathTarget, ContainerShading> containers_;
  std::vector<Placement> placements_;
};

/// A tracer material is made once for each material id or colour.
struct MaterialKey {
  std::optional<MaterialId> id;
  std::array<std::uint32_t, 4> colour{};  ///< The bits of four floats.
  auto operator<=>(const MaterialKey&) const = default;
};

class MaterialTable {
 public:
  MaterialTable(const Model& model, std::vector<TraceMaterial>& materials) : model_(model), materials_(materials) {}

  /// Decodes the images of the materials `ids` on all cores, before the materials are made one at a time as they are
  /// first met. Past the cache's bound, which images it keeps depends on the order that they are met in, so they are
  /// then left to be decoded as they are met.
  void decode_textures(const std::vector<MaterialId>& ids) {
    std::vector<std::string> names;
    for (const MaterialId id : ids) {
      const Material* material = model_.materials.materials.get(id);
      if (!material) continue;
      if (material->texture && !material->texture->image.empty()) names.push_back(material->texture->image);
      for (const auto map : kPbrMaps) {
        if (const std::optional<std::string>& name = material->pbr.*map) names.push_back(*name);
      }
    }
    std::ranges::sort(names);
    names.erase(std::ranges::unique(names).begin(), names.end());
    if (names.size() > kMaxCachedTextures) return;
    std::vector<SharedTexture> decoded(names.size());
    parallel_for(names.size(), [&](std::size_t i) {
      TraceTextureCache own;
      decoded[i] = texture_lookup(own, model_, names[i]);
    });
    for (std::size_t i = 0; i < names.size(); ++i) textures_.entries.emplace(names[i], std::move(decoded[i]));
  }

  std::uint32_t index_of(const std::optional<MaterialId>& id, Rgba8 colour) {
    MaterialKey key;
    if (id) {
      key.id = id;
    } else {
      const RgbaF c = rgba8_to_floats(colour);
      for (int i = 0; i < 4; ++i) key.colour[i] = std::bit_cast<std::uint32_t>(c[i]);
    }
    if (const auto found = indices_.find(key); found != indices_.end()) return found->second;
    const Material* material = id ? model_.materials.materials.get(*id) : nullptr;
    if (!material) return add_colour(key, colour);
    materials_.push_back(trace_material_from(model_, *material, textures_));
    const auto index = static_cast<std::uint32_t>(materials_.size() - 1);
    indices_.emplace(key, index);
    return index;
  }

 private:
  std::uint32_t add_colour(const MaterialKey& key, Rgba8 colour) {
    materials_.push_back(plain_trace_material(decode_srgb_pixel(colour), rgba8_to_floats(colour)[3], kPlainRoughness));
    const auto index = static_cast<std::uint32_t>(materials_.size() - 1);
    indices_.emplace(key, index);
    return index;
  }

  const Model& model_;
  std::vector<TraceMaterial>& materials_;
  TraceTextureCache textures_;
  std::map<MaterialKey, std::uint32_t> indices_;
};

Vec3f face_normal(const TraceTriangle& t) { return unit_or(cross(t.p1 - t.p0, t.p2 - t.p0), {0, 0, 1}); }

Vec2f finite_uv(const RenderMesh& mesh, FaceSide side, std::uint32_t index) {
  const Vec2f uv = mesh.uv(side, index);
  return std::isfinite(uv.x) && std::isfinite(uv.y) ? uv : Vec2f{};
}

float corner_angle(Vec3f a, Vec3f b) {
  const float la = length(a), lb = length(b);
  if (!std::isfinite(la) || !(la > 1e-30f) || !std::isfinite(lb) || !(lb > 1e-30f)) return 0;
  return std::acos(std::clamp(dot(a * (1 / la), b * (1 / lb)), -1.0f, 1.0f));
}

struct CornerKey {
  std::uint32_t group;
  std::array<std::uint32_t, 3> bits;
  auto operator<=>(const CornerKey&) const = default;
};
struct CornerHash {
  std::size_t operator()(const CornerKey& k) const {
    std::uint64_t h = k.group;
    for (const std::uint32_t b : k.bits) h = split(h ^ b);
    return static_cast<std::size_t>(h);
  }
  static std::uint64_t split(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 27);
  }
};

CornerKey corner_key(std::uint32_t group, Vec3f p) {
  return {group,
          {std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(p.z)}};
}

/// The corners of the smoothed triangles are summed in shards, a shard for each part of the keys' hashes: each shard
/// adds the corners of a key in the triangles' order, so that every sum is the one that adding them in that order
/// gives.
constexpr std::size_t kCornerShards = 64;

/// The angle-weighted normal that a corner of a smoothed triangle adds to its key's sum.
struct CornerShare {
  CornerKey key;
  std::size_t hash = 0;
  Vec3f share;
};

void smooth_normals(TraceScene& scene, const std::vector<std::uint32_t>& groups) {
  std::vector<std::uint32_t> smoothed;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (groups[i] != kNoSmoothGroup) smoothed.push_back(static_cast<std::uint32_t>(i));
  }
  if (smoothed.empty()) return;
  std::vector<CornerShare> corners(3 * smoothed.size());
  parallel_runs(smoothed.size(), kSmoothRun, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const std::uint32_t i = smoothed[k];
      const TraceTriangle& t = scene.triangles[i];
      const Vec3f n = face_normal(t);
      const std::array<Vec3f, 3> p{t.p0, t.p1, t.p2};
      for (int c = 0; c < 3; ++c) {
        const float angle = corner_angle(p[(c + 1) % 3] - p[c], p[(c + 2) % 3] - p[c]);
        CornerShare& corner = corners[3 * k + c];
        corner.key = corner_key(groups[i], p[c]);
        corner.hash = CornerHash{}(corner.key);
        corner.share = n * angle;
      }
    }
  });
  const auto shard_of = [](std::size_t hash) { return (hash >> 32) % kCornerShards; };
  std::vector<std::uint32_t> by_shard(corners.size()), shard_first(kCornerShards + 1, 0);
  for (const CornerShare& corner : corners) ++shard_first[shard_of(corner.hash) + 1];
  for (std::size_t s = 0; s < kCornerShards; ++s) shard_first[s + 1] += shard_first[s];
  std::vector<std::uint32_t> next(shard_first.begin(), shard_first.end() - 1);
  for (std::size_t j = 0; j < corners.size(); ++j)
    by_shard[next[shard_of(corners[j].hash)]++] = static_cast<std::uint32_t>(j);

  // Within a shard the corners of one key, sorted together in the triangles' order, are added up from zero.
  std::vector<Vec3f> sums(corners.size());
  parallel_for(kCornerShards, [&](std::size_t s) {
    const std::span<std::uint32_t> shard(by_shard.data() + shard_first[s], by_shard.data() + shard_first[s + 1]);
    const auto key_of = [&](std::uint32_t j) -> const CornerKey& { return corners[j].key; };
    std::ranges::stable_sort(shard, {}, key_of);
    for (std::size_t first = 0; first < shard.size();) {
      std::size_t last = first;
      Vec3f sum{};
      for (; last < shard.size() && key_of(shard[last]) == key_of(shard[first]); ++last) {
        sum = sum + corners[shard[last]].share;
      }
      for (; first < last; ++first) sums[shard[first]] = sum;
    }
  });
  parallel_runs(smoothed.size(), kSmoothRun, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      TriangleShading& shading = scene.shading[smoothed[k]];
      for (int c = 0; c < 3; ++c) shading.normals[c] = unit_or(sums[3 * k + c], shading.normals[c]);
    }
  });
}

/// An emitting side of a triangle and its share of the emitted power, before the shares are made to sum to 1.
struct LitSide {
  std::uint32_t triangle = 0;
  std::uint8_t side = 0;
  float weight = 0;
};

/// The emitting sides of the triangles in their order, each weighed by its luminance and area, in one pass over the
/// triangles and their shading on all cores. Given the room of `records`, the pass also writes each triangle's
/// shading record as the graphics card reads it into its slot, while the triangle is at hand: the memory of the
/// records is written out of order, the scene is read in its own.
void gather_lights(TraceScene& scene, const BvhList<std::uint32_t>& slot_of, std::uint32_t* records) {
  const std::size_t count = std::min(scene.triangles.size(), scene.shading.size());
  std::vector<std::vector<LitSide>> lit((count + kLightRun - 1) / kLightRun);
  parallel_runs(count, kLightRun, [&](std::size_t begin, std::size_t end) {
    std::vector<LitSide>& run = lit[begin / kLightRun];
    for (std::size_t i = begin; i < end; ++i) {
      const TraceTriangle& t = scene.triangles[i];
      const float area = 0.5f * length(cross(t.p1 - t.p0, t.p2 - t.p0));
      const TriangleShading& s = scene.shading[i];
      if (records != nullptr) write_triangle_record(scene, slot_of, records, i, end, area);
      if (!std::isfinite(area) || !(area > 0)) continue;
      const int sides = s.flags & kTriGlass ? 1 : 2;
      for (int side = 0; side < sides; ++side) {
        const std::uint32_t m = side == 0 ? s.material_front : s.material_back;
        if (m >= scene.materials.size()) continue;
        const LinearRgb e = scene.materials[m].emission;
        if (!(max3(e) > 0)) continue;
        const float weight = luminance(e) * area;
        if (!std::isfinite(weight) || !(weight > 0)) continue;
        run.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(side), weight});
      }
    }
  });
  std::vector<double> weights;
  for (const std::vector<LitSide>& run : lit) {
    for (const LitSide& l : run) {
      scene.lights.push_back({l.triangle, l.side});
      weights.push_back(l.weight);
    }
  }
  double total = 0;
  for (const double w : weights) total += w;
  if (scene.lights.empty() || !(total > 0)) {
    scene.lights.clear();
    return;
  }
  double running = 0;
  scene.light_cdf.reserve(weights.size());
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += weights[i];
    scene.light_cdf.push_back(static_cast<float>(running / total));
    const EmissiveLight& light = scene.lights[i];
    const auto probability = static_cast<float>(weights[i] / total);
    scene.light_pmf[light_key(light.triangle, light.side)] = probability;
  }
}

void add_ground(TraceScene& scene, const Model& model) {
  const Vec3f lo = scene.bounds_min, hi = scene.bounds_max;
  const float dx = hi.x - lo.x, dy = hi.y - lo.y, h = hi.z - lo.z;
  const float area = dx * dy;
  if (std::isfinite(area) && area > 0 && 3 * std::max(h, 0.0f) <= std::min(dx, dy)) {
    const float level = lo.z + 0.3f * std::max(h, 0.0f) + 0.001f;
    // The shares are found on all cores and added in the triangles' order, which fixes the sum.
    std::vector<double> shares(scene.triangles.size());
    parallel_runs(shares.size(), kLightRun, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) {
        const TraceTriangle& t = scene.triangles[i];
        if (t.p0.z > level || t.p1.z > level || t.p2.z > level) continue;
        const Vec3f n = cross(t.p1 - t.p0, t.p2 - t.p0);
        const float l = length(n);
        if (!(l > 0) || !(std::fabs(n.z) / l > 0.9f)) continue;
        shares[i] = 0.5 * std::fabs(n.z);
      }
    });
    double covered = 0;
    for (const double share : shares) covered += share;
    if (covered >= kGroundCoverShare * area) return;
  }
  scene.ground.albedo = ground_plane_albedo(model.rendering.style.background);
  scene.ground.z = std::min(lo.z, 0.0f) - kGroundGap * std::max(1.0f, std::sqrt(dx * dx + dy * dy + h * h));
  scene.ground.kind = scene.ground.albedo == kGrassAlbedo ? GroundKind::Patterned : GroundKind::Plain;
}

TriangleShading plant_shading(std::uint32_t material, const std::array<Vec2f, 3>& uv, Vec3f normal) {
  TriangleShading s;
  s.material_front = s.material_back = material;
  s.uv_front = s.uv_back = uv;
  s.normals = {normal, normal, normal};
  return s;
}

/// A plant whose shape the scene takes, with the materials made for it and where its triangles go.
struct PlacedPlant {
  const PlantEntry* plant = nullptr;
  std::uint32_t part = 0;
  std::array<std::uint32_t, 3> textures{};  ///< By `PlantQuadKind`, for the kinds that its quads have.
  std::size_t first = 0;                    ///< Its first triangle in the scene.
};

/// Writes a plant's triangles, then two for each of its quads, from `placed.first` on.
void write_plant(TraceScene& scene, const PlacedPlant& placed) {
  const PlantEntry& plant = *placed.plant;
  const auto place = [&](const Vec3& p) { return transform_point_f32(plant.world, p); };
  std::size_t at = placed.first;
  for (const auto& [a, b, c] : plant.shape.triangles) {
    const TraceTriangle t{place(a), place(b), place(c)};
    scene.triangles[at] = t;
    scene.shading[at++] = plant_shading(placed.part, {}, face_normal(t));
  }
  for (const PlantQuad& quad : plant.shape.quads) {
    const std::uint32_t material = placed.textures[static_cast<std::size_t>(quad.kind)];
    const std::array<Vec3f, 4> q{place(quad.corners[0]), place(quad.corners[1]), place(quad.corners[2]),
                                 place(quad.corners[3])};
    const Vec3f n = face_normal({q[0], q[1], q[2]});
    scene.triangles[at] = {q[0], q[1], q[2]};
    scene.shading[at++] = plant_shading(material, {Vec2f{0, 0}, Vec2f{1, 0}, Vec2f{1, 1}}, n);
    scene.triangles[at] = {q[0], q[2], q[3]};
    scene.shading[at++] = plant_shading(material, {Vec2f{0, 0}, Vec2f{1, 1}, Vec2f{0, 1}}, n);
  }
}

/// The shapes of the plants whose symbols the mesh shows. Their materials are made in the plants' order, one plant at
/// a time, and their triangles are written on all cores.
void add_plants(TraceScene& scene, const PlantShapes& plants, const RenderMesh& mesh,
                const std::vector<std::uint8_t>& plant_path, std::vector<std::uint32_t>& groups) {
  if (plants.empty()) return;
  std::set<InstancePath> seen;
  for (std::size_t p = 0; p < plant_path.size(); ++p) {
    if (plant_path[p] == 2) seen.insert(mesh.paths[p]);
  }
  PlantMaterials materials(scene.materials);
  std::vector<PlacedPlant> placed;
  std::size_t end = scene.triangles.size();
  for (const auto& [path, plant] : plants) {
    if (!seen.contains(path)) continue;
    PlacedPlant& p = placed.emplace_back(PlacedPlant{.plant = &plant, .part = materials.part(plant), .first = end});
    std::array<bool, 3> made{};
    for (const PlantQuad& quad : plant.shape.quads) {
      const auto kind = static_cast<std::size_t>(quad.kind);
      if (made[kind]) continue;
      made[kind] = true;
      p.textures[kind] = materials.texture(plant, quad.kind);
    }
    end += plant.shape.triangles.size() + 2 * plant.shape.quads.size();
  }
  // Reserved at once to their final size, so that the lists are neither moved now nor shrunk later, and backed on all
  // cores before they are set on one.
  const auto room = [end](auto& list) {
    list.reserve(end);
    touch_pages(list.data() + list.size(), (end - list.size()) * sizeof(list[0]));
  };
  room(scene.triangles);
  room(scene.shading);
  room(groups);
  scene.triangles.resize(end);
  scene.shading.resize(end);
  groups.resize(end, kNoSmoothGroup);
  parallel_for(placed.size(), [&](std::size_t i) { write_plant(scene, placed[i]); });
  materials.paint();
}

/// The triangles of the model as it is shown, with their shading and materials and the plants' shapes, into `built`.
/// The display meshes and the tables that shade them are let go of at the end, before the hierarchy is built.
Result<void, TraceError> gather_triangles(const Model& model, TraceScene& built, const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  const RenderMesh mesh = display_meshes(model);
  if (stopped()) return fail(trace_errors::Stopped{});
  const ShadingIndex shading_index(model, mesh);
  const PlantShapes plants = collect_plant_shapes(model);
  std::vector<std::uint8_t> plant_path(mesh.paths.size());  // 1 for the path of a plant, 2 once it is seen
  if (!plants.empty()) {
    for (std::size_t p = 0; p < mesh.paths.size(); ++p) plant_path[p] = plants.contains(mesh.paths[p]);
  }

  // The triangles that the scene takes and their materials, in the mesh's order, so that each material is made where
  // it is first met; a face's triangles follow each other and share its shading. Their corners, normals and
  // coordinates are written afterwards, on all cores.
  struct Kept {
    std::uint32_t triangle;
    TriangleShading shading;
    std::uint32_t group;
  };
  const std::size_t limit = std::min<std::size_t>(mesh.triangles.size(), kMaxBvhTriangles);
  std::vector<Kept> kept;
  try {
    kept.reserve(limit);
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
  MaterialTable materials(model, built.materials);
  materials.decode_textures(shading_index.materials());
  std::optional<std::uint32_t> last_face;
  TriangleShading face_shading;
  std::uint32_t face_group = kNoSmoothGroup;
  for (std::size_t i = 0; i < limit; ++i) {
    if (i % kTrianglesBetweenStops == 0 && stopped()) return fail(trace_errors::Stopped{});
    const MeshTriangle& triangle = mesh.triangles[i];
    if (triangle.face >= mesh.faces.size()) continue;
    const MeshFace& face = mesh.faces[triangle.face];
    if (face.hidden) continue;
    if (face.source && face.source->path < plant_path.size() && plant_path[face.source->path] != 0) {
      plant_path[face.source->path] = 2;
      continue;
    }
    if (std::ranges::any_of(triangle.corners, [&](std::uint32_t c) { return c >= mesh.positions.size(); })) continue;
    if (last_face != triangle.face) {
      last_face = triangle.face;
      const auto [record, group] =
          face.source ? shading_index.at(*face.source) : std::pair<FaceShading, std::uint32_t>{{}, kNoSmoothGroup};
      TriangleShading& s = face_shading;
      s = {};
      s.material_front = materials.index_of(record.front, face.front.color);
      s.material_back = materials.index_of(record.back, face.back.color);
      if (built.materials[s.material_front].transmission > 0) {
        s.flags = kTriGlass;
        s.material_back = s.material_front;
      } else if (built.materials[s.material_back].transmission > 0) {
        s.flags = kTriGlass | kTriGlassFlip;
        s.material_front = s.material_back;
      }
      if (s.flags != 0 && record.thin) s.flags |= kTriThin;
      if (group != kNoSmoothGroup) s.flags |= kTriSmooth;
      face_group = group;
    }
    kept.push_back({static_cast<std::uint32_t>(i), face_shading, face_group});
  }

  std::vector<std::uint32_t> groups;
  try {
    built.triangles.resize(kept.size());
    built.shading.resize(kept.size());
    groups.resize(kept.size());
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
  parallel_runs(kept.size(), kTrianglesBetweenStops, [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const MeshTriangle& triangle = mesh.triangles[kept[k].triangle];
      const TraceTriangle corners{mesh.positions[triangle.corners[0]], mesh.positions[triangle.corners[1]],
                                  mesh.positions[triangle.corners[2]]};
      TriangleShading s = kept[k].shading;
      const Vec3f n = face_normal(corners);
      s.normals = {n, n, n};
      for (int c = 0; c < 3; ++c) {
        s.uv_front[c] = finite_uv(mesh, FaceSide::Front, triangle.corners[c]);
        s.uv_back[c] = finite_uv(mesh, FaceSide::Back, triangle.corners[c]);
      }
      built.triangles[k] = corners;
      built.shading[k] = s;
      groups[k] = kept[k].group;
    }
  });
  kept = {};

  add_plants(built, plants, mesh, plant_path, groups);
  smooth_normals(built, groups);
  return {};
}

/// The hierarchy, the emitter table, the figures and the bounds, and where `records` is given the shading records of
/// the hierarchy's slots as the graphics card reads them, written in the pass that gathers the lights.
Result<void, TraceError> index_scene(TraceScene& scene, BvhList<std::uint32_t>* records) {
  scene.bvh = QM_TRY(bvh_build(scene.triangles));
  scene.stats.triangles = scene.bvh.prepared.size();
  scene.stats.bvh_nodes = scene.bvh.nodes.size();
  scene.bounds_min = scene.bounds_max = {};
  if (!scene.bvh.nodes.empty()) {
    scene.bounds_min = scene.bvh.nodes[0].min;
    scene.bounds_max = scene.bvh.nodes[0].max;
  }
  scene.lights.clear();
  scene.light_cdf.clear();
  scene.light_pmf.clear();
  try {
    if (records != nullptr) {
      const BvhList<std::uint32_t> slot_of = slots_of_triangles(scene, *records);
      gather_lights(scene, slot_of, records->data());
      // The hierarchy just built names each of its triangles once.
      finish_slot_records(scene, slot_of, records->data(), false);
    } else {
      gather_lights(scene, {}, nullptr);
    }
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
  scene.stats.emissive_triangles = scene.lights.size();
  scene.stats.materials = scene.materials.size();
  return {};
}

Result<TraceScene, TraceError> build_scene(const Model& model, const TraceSceneOptions& options,
                                           const std::atomic<bool>* stop, BvhList<std::uint32_t>* records) {
  const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  TraceScene built;
  QM_TRY(gather_triangles(model, built, stop));
  // Only the scene's own lists are held while the hierarchy is built, and sized to what they hold.
  built.triangles.shrink_to_fit();
  built.shading.shrink_to_fit();
  if (stopped()) return fail(trace_errors::Stopped{});
  QM_TRY(index_scene(built, records));
  if (stopped()) return fail(trace_errors::Stopped{});

  TraceScene scene = trace_scene_lighting(model, options.turbidity);
  scene.bvh = std::move(built.bvh);
  scene.triangles = std::move(built.triangles);
  scene.shading = std::move(built.shading);
  scene.materials = std::move(built.materials);
  scene.lights = std::move(built.lights);
  scene.light_cdf = std::move(built.light_cdf);
  scene.light_pmf = std::move(built.light_pmf);
  scene.stats = built.stats;
  scene.bounds_min = built.bounds_min;
  scene.bounds_max = built.bounds_max;
  if (options.ground && !scene.bvh.nodes.empty()) add_ground(scene, model);
  scene.stats.materials = scene.materials.size();
  return scene;
}

}  // namespace

Result<TraceScene, TraceError> trace_scene_from_model(const Model& model, const TraceSceneOptions& options,
                                                      const std::atomic<bool>* stop) {
  return build_scene(model, options, stop, nullptr);
}

Result<void, TraceError> index_trace_scene(TraceScene& scene) { return index_scene(scene, nullptr); }

Result<CardReadyScene, TraceError> trace_scene_for_card(const Model& model, const TraceSceneOptions& options,
                                                        const std::atomic<bool>* stop) {
  BvhList<std::uint32_t> records;
  TraceScene scene = QM_TRY(build_scene(model, options, stop, &records));
  return CardReadyScene(std::move(scene), std::move(records));
}

Result<CardReadyScene, TraceError> index_trace_scene_for_card(TraceScene scene) {
  BvhList<std::uint32_t> records;
  QM_TRY(index_scene(scene, &records));
  return CardReadyScene(std::move(scene), std::move(records));
}

std::optional<ChosenLight> sample_emissive_light(const TraceScene& scene, float u) {
  if (scene.lights.empty()) return std::nullopt;
  const auto after = std::upper_bound(scene.light_cdf.begin(), scene.light_cdf.end(), u);
  const std::size_t i =
      std::min<std::size_t>(static_cast<std::size_t>(after - scene.light_cdf.begin()), scene.lights.size() - 1);
  const EmissiveLight light = scene.lights[i];
  const auto found = scene.light_pmf.find(light_key(light.triangle, light.side));
  return ChosenLight{light.triangle, light.side, found == scene.light_pmf.end() ? 0.0f : found->second};
}

}  // namespace qm
