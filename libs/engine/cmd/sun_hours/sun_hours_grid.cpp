#include "engine/cmd/sun_hours/sun_hours_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/parallel.h"
#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "geom/polygon.h"
#include "mesh/build_meshes.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/core/walk.h"
#include "model/garden/garden_project.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_growth.h"
#include "render/display_meshes.h"
#include "trace/bvh.h"

namespace qm {
namespace {

constexpr double kGroundSearchHeight = 393.7007874015748;  // 10 m above the highest point
constexpr float kMaxRootGroundHeight = 11.811024f;         // 0.3 m
constexpr double kSunRayLift = 7.874015748031496;          // 0.2 m
constexpr float kSunRayStart = 0.5f;
constexpr double kMinutesPerDay = 1440;
constexpr std::array kMonthLengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

enum class SurfaceClass : std::uint8_t { Ground, Plant, Obstacle, Excluded };

/// Triangles of a day's model, as the rays see them.
struct ScenePart {
  TraceBvh bvh;
  std::vector<SurfaceClass> classes;  ///< By index in the list the hierarchy was built from.
};

/// A day's model: what no month changes, shared by every day, and the plants as they have grown in the day's month.
struct SunScene {
  const ScenePart& fixed;
  const ScenePart& grown;
};

bool has_attribute(const Model& model, DefinitionId definition, std::string_view dictionary, std::string_view key) {
  return lookup_attribute(model.attributes, definition, dictionary, key) != nullptr;
}

bool named_ground(const ComponentDefinition& definition) {
  // Plans and photos laid flat under the garden are where it stands, as a terrain is.
  return definition.name.starts_with("Terrain") || definition.name == "Base drawing" || definition.name == "Site photo";
}

/// The definitions that `chain` (outermost instance first) passes through, outermost first, while it can be followed.
template <class Visit>
void for_each_in_chain(const Model& model, const InstancePath& chain, Visit&& visit) {
  const ComponentDefinition* definition = nullptr;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const ComponentInstance* instance =
        i == 0 ? model.root.instances.get(chain[i]) : definition->entities.instances.get(chain[i]);
    if (!instance) return;
    definition = find_definition(model, instance->definition);
    if (!definition || !visit(*definition)) return;
  }
}

/// What the faces reached through `chain` (outermost instance first) are to the rays; an empty chain is the root's.
SurfaceClass chain_class(const Model& model, const InstancePath& chain) {
  const ComponentInstance* outer = model.root.instances.get(chain.front());
  if (!outer) return SurfaceClass::Obstacle;
  const ComponentDefinition* definition = find_definition(model, outer->definition);
  if (!definition) return SurfaceClass::Obstacle;
  if (has_attribute(model, outer->definition, kSunHoursDictionary, "days") ||
      has_attribute(model, outer->definition, kDesignDictionary, "style"))
    return SurfaceClass::Excluded;
  if (definition->garden) {
    if (std::holds_alternative<TerrainInfo>(*definition->garden) ||
        std::holds_alternative<AreaInfo>(*definition->garden))
      return SurfaceClass::Ground;
    if (std::holds_alternative<ZoneInfo>(*definition->garden)) return SurfaceClass::Excluded;
  }
  const Tag* tag = get_tag(model.tags, outer->tag);
  if (tag && tag->name == "Terrain") return SurfaceClass::Ground;
  if (named_ground(*definition)) return SurfaceClass::Ground;
  SurfaceClass surface = SurfaceClass::Obstacle;
  for_each_in_chain(model, chain, [&](const ComponentDefinition& inner) {
    if (inner.plant) surface = SurfaceClass::Plant;
    return surface != SurfaceClass::Plant;
  });
  return surface;
}

/// Whether what is reached through `chain` changes with the month: it lies in a plant.
bool grows(const Model& model, const InstancePath& chain) {
  bool plant = false;
  for_each_in_chain(model, chain, [&](const ComponentDefinition& definition) {
    plant = definition.plant.has_value();
    return !plant;
  });
  return plant;
}

Result<ScenePart, std::string> scene_part(const Model& model, const RenderMesh& mesh) {
  std::vector<std::optional<SurfaceClass>> path_classes(mesh.paths.size());
  std::vector<TraceTriangle> triangles;
  ScenePart part;
  for (const MeshTriangle& triangle : mesh.triangles) {
    if (std::ranges::any_of(triangle.corners, [&](std::uint32_t c) { return c >= mesh.positions.size(); })) continue;
    const TraceTriangle corners{mesh.positions[triangle.corners[0]], mesh.positions[triangle.corners[1]],
                                mesh.positions[triangle.corners[2]]};
    const std::optional<FaceRef> source =
        triangle.face < mesh.faces.size() ? mesh.faces[triangle.face].source : std::nullopt;
    const std::uint32_t path = source ? source->path : 0;
    SurfaceClass surface = SurfaceClass::Ground;
    if (path < mesh.paths.size() && !mesh.paths[path].empty()) {
      if (!path_classes[path]) path_classes[path] = chain_class(model, mesh.paths[path]);
      surface = *path_classes[path];
    } else if (std::max({corners.p0.z, corners.p1.z, corners.p2.z}) > kMaxRootGroundHeight) {
      surface = SurfaceClass::Obstacle;
    }
    if (surface == SurfaceClass::Excluded) continue;
    triangles.push_back(corners);
    part.classes.push_back(surface);
  }
  auto bvh = bvh_build(triangles);
  if (!bvh) return fail(std::string("out of memory"));
  part.bvh = std::move(*bvh);
  return part;
}

/// The part of the model's display mesh whose placements grow with the month (`growing`) or do not. A section cut
/// shapes the mesh as a whole, so under one the growing part is all of it and the other part nothing.
Result<ScenePart, std::string> display_part(const Model& model, bool growing) {
  if (shown_cut_colours(model)) return scene_part(model, growing ? display_meshes(model) : RenderMesh{});
  std::vector<MeshPlacement> placements = shown_placements(model, {});
  std::erase_if(placements, [&](const MeshPlacement& p) { return grows(model, p.visit.path) != growing; });
  return scene_part(model, build_placed_meshes(model, placements, display_mesh_options(model.rendering.style)));
}

bool has_plants(const Model& model) {
  bool found = false;
  walk_entities(model, TreeScope{}, {}, [&](const Visit& visit) {
    if (found) return;
    for (const auto& [id, instance] : visit.entities->instances) {
      const ComponentDefinition* definition = find_definition(model, instance.definition);
      if (definition && definition->plant) {
        found = true;
        return;
      }
    }
  });
  return found;
}

/// The model with its plants grown as in `month`.
Result<Model, std::string> model_in_month(const Model& model, int month) {
  if (month < 1 || month > 12) return fail(ModelError::out_of_range().message());
  Model copy = model;
  copy.garden_time = {.years = clamped_garden_years(copy.garden_time.years), .month = static_cast<std::uint8_t>(month)};
  if (const auto rebuilt = rebuild_plant_definitions(copy); !rebuilt) return fail(rebuilt.error().message());
  return copy;
}

/// The directions towards the sun, as it stands above the horizon at the day's sample times.
std::vector<Vec3f> sun_directions(const GeoLocation& location, int day_of_year, double step, std::uint64_t samples) {
  std::vector<Vec3f> directions;
  for (std::uint64_t k = 0; k < samples; ++k) {
    const SunPosition sun = sun_position(day_of_year, location, (static_cast<double>(k) + 0.5) * step / 60);
    if (sun.altitude > 0) directions.push_back(to_vec3f(sun.direction));
  }
  return directions;
}

/// The ground under a cell: its height, none where something other than a plant covers it, 0 where nothing is below.
std::optional<double> ground_below(const SunScene& scene, Vec2 centre, double top) {
  float far = std::numeric_limits<float>::max();
  std::optional<SurfaceClass> nearest;
  float nearest_t = 0;
  const Vec3f origin{static_cast<float>(centre.x), static_cast<float>(centre.y), static_cast<float>(top)};
  for (const ScenePart* part : {&scene.fixed, &scene.grown})
    bvh_traverse(part->bvh, origin, Vec3f{0, 0, -1}, far, 0.0f,
                 [&](std::uint32_t index, float& limit, float t, float, float) {
                   const SurfaceClass surface = part->classes[index];
                   if (surface == SurfaceClass::Plant) return;
                   nearest = surface;
                   nearest_t = t;
                   limit = t;
                 });
  if (!nearest) return 0.0;
  if (*nearest != SurfaceClass::Ground) return std::nullopt;
  return top - static_cast<double>(nearest_t);
}

bool shaded(const SunScene& scene, Vec3f origin, Vec3f direction) {
  bool hit = false;
  for (const ScenePart* part : {&scene.fixed, &scene.grown}) {
    float far = std::numeric_limits<float>::max();
    bvh_traverse(part->bvh, origin, direction, far, kSunRayStart,
                 [&](std::uint32_t, float& limit, float, float, float) {
                   hit = true;
                   limit = std::numeric_limits<float>::quiet_NaN();
                 });
    if (hit) return true;
  }
  return false;
}

}  // namespace

Vec2 grid_cell_centre(double x0, double y0, double size, std::uint64_t columns, std::uint64_t index) {
  const std::uint64_t column = index % columns, row = index / columns;
  return {x0 + (static_cast<double>(column) + 0.5) * size, y0 + (static_cast<double>(row) + 0.5) * size};
}

std::vector<std::uint8_t> grid_cell_mask(double x0, double y0, double size, std::uint64_t columns,
                                         std::span<const Vec2> polygon, std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint8_t> mask(last > first ? last - first : 0, 0);
  if (polygon.size() < 3) return mask;
  for (std::uint64_t i = first; i < last; ++i)
    mask[i - first] = ring_contains(polygon, grid_cell_centre(x0, y0, size, columns, i)) ? 1 : 0;
  return mask;
}

int sun_hours_day_of_year(MonthDay day) {
  const int m = day.month == 0 ? 0 : std::min<int>(day.month, 12) - 1;
  int count = 0;
  for (int i = 0; i < m; ++i) count += kMonthLengths[i];
  return count + (day.day == 0 ? 1 : std::min<int>(day.day, kMonthLengths[m]));
}

Result<SunHoursGrid, std::string> compute_sun_hours(const Model& model, std::span<const Vec2> outline,
                                                    std::span<const MonthDay> days, double spacing, double step) {
  constexpr double kLargest = std::numeric_limits<double>::max();
  double min_x = kLargest, min_y = kLargest, max_x = -kLargest, max_y = -kLargest;
  for (const Vec2 p : outline) {
    if (!std::isnan(p.x)) min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
    if (!std::isnan(p.y)) min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
  }
  if (!std::isfinite(spacing) || !(spacing > 0) || days.empty() || !std::isfinite(step) || !(step >= 1))
    return fail(std::string("bad spacing, step or days"));

  const double columns_wide = std::max(std::ceil((max_x - min_x) / spacing), 1.0);
  const double rows_high = std::max(std::ceil((max_y - min_y) / spacing), 1.0);
  if (!std::isfinite(columns_wide) || !std::isfinite(rows_high) ||
      columns_wide * rows_high > static_cast<double>(kMaxSunHoursCells))
    return fail(fmt::format("too many cells (at most {}): use a larger `spacing`", kMaxSunHoursCells));
  SunHoursGrid grid{.columns = static_cast<std::uint64_t>(columns_wide),
                    .rows = static_cast<std::uint64_t>(rows_high),
                    .origin_x = min_x,
                    .origin_y = min_y,
                    .spacing = spacing};
  const std::uint64_t cells = grid.columns * grid.rows;
  const std::vector<std::uint8_t> mask = grid_cell_mask(min_x, min_y, spacing, grid.columns, outline, 0, cells);

  std::vector<std::uint64_t> inside;
  for (std::uint64_t i = 0; i < cells; ++i)
    if (mask[i] == 1) inside.push_back(i);
  const double per_day = kMinutesPerDay / step;
  const auto samples = saturating_cast<std::uint64_t>(per_day);
  std::uint64_t work = 0;
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(inside.size()), samples, &work) ||
      __builtin_mul_overflow(work, static_cast<std::uint64_t>(days.size()), &work) || work > kMaxSunHoursWork)
    return fail(std::string("too much to compute: use a larger `spacing` or `step`"));

  const Aabb bounds = model_bounds(model, TreeScope{}, {.visibility = Visibility::VisibleOnly});
  const double top = (bounds.empty() || !std::isfinite(bounds.max.z) ? 0.0 : bounds.max.z) + kGroundSearchHeight;
  grid.hours.assign(cells, 0.0);
  grid.ground.assign(cells, std::nullopt);
  const GeoLocation location = model.rendering.location;

  // The days of one month see the same plants, so each month's plants are built once, apart from the rest of the
  // model, which all days share; without plants, one scene serves all days.
  const bool seasonal = has_plants(model);
  std::map<int, std::size_t> scene_of_month;
  std::vector<std::size_t> day_scene;
  for (const MonthDay day : days) {
    const int key = seasonal ? day.month : 0;
    day_scene.push_back(scene_of_month.try_emplace(key, scene_of_month.size()).first->second);
  }
  std::vector<int> months(scene_of_month.size());
  for (const auto& [month, index] : scene_of_month) months[index] = month;
  // The first of the parts is the fixed one, the others each month's plants in `months` order. The sun's path on
  // each day is worked out meanwhile.
  std::vector<Result<ScenePart, std::string>> parts(seasonal ? months.size() + 1 : 2, fail(std::string()));
  std::vector<std::vector<Vec3f>> suns(days.size());
  parallel_join(
      [&] {
        parallel_for(parts.size(), [&](std::size_t i) {
          if (i == 0) {
            parts[0] = seasonal ? display_part(model, false) : scene_part(model, display_meshes(model));
          } else if (!seasonal) {
            parts[1] = ScenePart{};
          } else {
            Result<Model, std::string> copy = model_in_month(model, months[i - 1]);
            parts[i] = copy ? display_part(*copy, true) : fail(std::move(copy).error());
          }
        });
      },
      [&] {
        parallel_for(days.size(), [&](std::size_t d) {
          suns[d] = sun_directions(location, sun_hours_day_of_year(days[d]), step, samples);
        });
      });
  // The first day whose model failed names the failure.
  if (!parts[0]) return fail(parts[0].error());
  for (const std::size_t scene : day_scene)
    if (!parts[scene + 1]) return fail(parts[scene + 1].error());
  std::vector<SunScene> scenes;
  for (std::size_t i = 0; i < months.size(); ++i) scenes.push_back({*parts[0], *parts[i + 1]});
  const auto day_count = static_cast<double>(days.size());

  parallel_for(inside.size(), [&](std::size_t n) {
    const std::uint64_t cell = inside[n];
    const Vec2 centre = grid_cell_centre(min_x, min_y, spacing, grid.columns, cell);
    std::vector<std::optional<std::optional<double>>> ground_in(scenes.size());
    // Summed here in day order and stored once, so that no thread writes beside another's cells for every day.
    std::optional<double> ground_seen;
    double hours = 0;
    for (std::size_t d = 0; d < days.size(); ++d) {
      const SunScene& scene = scenes[day_scene[d]];
      auto& ground = ground_in[day_scene[d]];
      if (!ground) ground = ground_below(scene, centre, top);
      if (!*ground) continue;
      ground_seen = **ground;
      const Vec3f origin{static_cast<float>(centre.x), static_cast<float>(centre.y),
                         static_cast<float>(**ground + kSunRayLift)};
      std::uint64_t unlit = 0;
      for (const Vec3f& direction : suns[d]) unlit += shaded(scene, origin, direction) ? 0 : 1;
      hours += static_cast<double>(unlit) * step / 60 / day_count;
    }
    grid.ground[cell] = ground_seen;
    grid.hours[cell] = hours;
  });
  return grid;
}

}  // namespace qm
