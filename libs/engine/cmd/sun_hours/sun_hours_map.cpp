/*
 * Lays the sun-hours picture over the ground and puts it in the model as a tagged group.
 * sun_hours_surface makes a mesh as large as the grid, measured from the grid's own corner, and
 * sets each point a little above the ground near it. build_sun_hours_map then erases earlier maps,
 * adds the image and its material, fills a new definition with the painted mesh and places it at
 * the grid's origin. Picture, surface and grid must belong together, since the texture size and
 * the position come from the grid alone. The "days" attribute it writes is how the next run
 * recognises the map it has to replace.
 */
#include "engine/cmd/sun_hours/sun_hours_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/cmd/sun_hours/sun_hours_result.h"
#include "engine/session.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/edit/texture_placement.h"
#include "model/terrain/terrain_generators.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kMapLift = 4.724409448818897;  // 0.12 m
// A grid finer than 1 m still gets a 1 m mesh; the fine detail is in the picture, which keeps one
// pixel for each cell.
constexpr double kMinSurfaceStep = 1 * kInchesPerMeter;
constexpr int kWidestSearch = 4;
constexpr std::string_view kMapTag = "Sun hours";
constexpr Rgba8 kMapTagColour{242, 184, 60, 255};
constexpr Rgba8 kMapColour{240, 180, 60, 170};
constexpr int kMaxMaterialNumber = 999;

// The limits are a quarter of the integer range, so that adding or subtracting the search distance
// cannot overflow. NaN fails the first comparison and gives the low limit.
std::int64_t saturating_floor(double value) {
  if (!(value > -0x1p62))
    return value > 0 ? std::numeric_limits<std::int64_t>::max() / 4 : std::numeric_limits<std::int64_t>::min() / 4;
  if (!(value < 0x1p62)) return std::numeric_limits<std::int64_t>::max() / 4;
  return static_cast<std::int64_t>(std::floor(value));
}

/// The highest measured ground in the smallest window about (c, r) that holds any, up to `kWidestSearch` cells out.
std::optional<double> highest_ground_near(const SunHoursGrid& grid, std::int64_t c, std::int64_t r) {
  const auto columns = static_cast<std::int64_t>(grid.columns), rows = static_cast<std::int64_t>(grid.rows);
  // At k = 0 the window is the 2 × 2 cells whose centres surround the point, and at k = 4 it is 10
  // × 10. It stops at the first window with any ground, so distant high ground does not lift the
  // map where nearer ground is known.
  for (std::int64_t k = 0; k <= kWidestSearch; ++k) {
    std::optional<double> highest;
    for (std::int64_t row = std::max(r - k, std::int64_t{0}); row <= std::min(r + 1 + k, rows - 1); ++row) {
      for (std::int64_t column = std::max(c - k, std::int64_t{0}); column <= std::min(c + 1 + k, columns - 1);
           ++column) {
        const auto index = static_cast<std::size_t>(row * columns + column);
        // Covered cells have no ground, so a point over a house takes its height from the open
        // ground around it, not from the roof.
        if (index >= grid.ground.size() || !grid.ground[index]) continue;
        highest = highest ? std::max(*highest, *grid.ground[index]) : *grid.ground[index];
      }
    }
    if (highest) return highest;
  }
  return std::nullopt;
}

std::uint32_t pixels_or_zero(double value) {
  return value >= 0 && value <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(value) : 0;
}

}  // namespace

EngineResult<TerrainMesh> sun_hours_surface(const SunHoursGrid& grid, std::span<const std::uint64_t> measured) {
  const double width = static_cast<double>(grid.columns) * grid.spacing;
  const double depth = static_cast<double>(grid.rows) * grid.spacing;
  TerrainMesh surface = QM_TRY(terrain_from_grid(width, depth, std::max(grid.spacing, kMinSurfaceStep)));

  std::vector<double> heights;
  for (const std::uint64_t cell : measured)
    if (cell < grid.ground.size() && grid.ground[cell]) heights.push_back(*grid.ground[cell]);
  std::ranges::sort(heights);
  // The median, or the upper of the middle two for an even count: heights 2, 5, 9 and 11 give 9.
  // It serves points with no measured ground within the search distance.
  const double fallback = heights.empty() ? 0.0 : heights[heights.size() / 2];

  for (Vec3& point : surface.points) {
    // Half a cell is taken off because heights belong to cell centres. With a spacing of 40, x =
    // 120 gives 2.5 and so column 2, and the centres of columns 2 and 3 lie at 100 and 140, on
    // either side.
    const std::int64_t c = saturating_floor(point.x / grid.spacing - 0.5);
    const std::int64_t r = saturating_floor(point.y / grid.spacing - 0.5);
    point.z = highest_ground_near(grid, c, r).value_or(fallback) + kMapLift;
  }
  for (const TriangleIndices& triangle : surface.triangles) {
    for (int i = 0; i < 3; ++i) {
      // An edge shared by two triangles is reached twice, which is harmless as both visits set the
      // same flags. The outer edges are marked too.
      EdgeAttrs& attrs = surface.edge_attrs[terrain_pair(triangle[i], triangle[(i + 1) % 3])];
      attrs.soft = true;
      attrs.smooth = true;
    }
  }
  return surface;
}

EngineResult<InstanceId> build_sun_hours_map(Session& session, Bytes png, const SunHoursGrid& grid, double mean_hours,
                                             const TerrainMesh& surface, const AnalysisDay& days) {
  // The ids are collected first because erasing inside the loop would change the container it
  // walks. Earlier maps are known by their attribute, so one that was renamed or given another tag
  // is still found.
  std::vector<EntityId> earlier;
  for (const auto& [id, instance] : session.model.root.instances) {
    if (lookup_attribute(session.model.attributes, instance.definition, kSunHoursDictionary, "days"))
      earlier.push_back(id);
  }
  Model& model = model_mut(session);
  if (!earlier.empty()) (void)erase_with_unplaced_groups(model, Owner::root(), earlier);

  const std::optional<TagId> found_tag = find_tag(model.tags, kMapTag);
  // An existing tag is used as it is, so a colour it has been given since is kept.
  const TagId tag = found_tag ? *found_tag : QM_TRY(add_tag(model.tags, kMapTag, kMapTagColour));
  const std::string image = QM_TRY(add_texture_image(model, "sun-hours.png", std::move(png)));
  const std::optional<std::string> material_name =
      first_free_material_name(model.materials, kMapTag, kMaxMaterialNumber);
  if (!material_name) return failed("material name");
  const MaterialId material = QM_TRY(add_material(model.materials, *material_name, kMapColour));
  const double width = static_cast<double>(grid.columns) * grid.spacing;
  const double height = static_cast<double>(grid.rows) * grid.spacing;
  // The texture is as wide and deep as the whole grid, so the picture covers the surface exactly
  // once: 20 columns of 40 inches make it 800 inches wide and 20 pixels across.
  QM_TRY(set_material_texture(model.materials, material,
                              Texture{.image = image,
                                      .width = width,
                                      .height = height,
                                      .pixel_width = pixels_or_zero(static_cast<double>(grid.columns)),
                                      .pixel_height = pixels_or_zero(static_cast<double>(grid.rows))}));

  TerrainMesh painted = surface;
  // Both sides are painted, so the map also shows from below.
  painted.triangle_attrs.assign(painted.triangles.size(), {.front_material = material, .back_material = material});
  const DefinitionId definition =
      QM_TRY(add_definition(model, fmt::format("Sun hours ({})", days.label), DefinitionKind::Group));
  Entities& entities = QM_TRY(definition_mut(model, definition))->entities;
  QM_TRY(import_terrain_geometry(entities, painted));
  // u runs along x and v along y from the mesh's own corner, so the picture is projected straight
  // down and slopes do not shift it against the cells.
  const UvMap plan{.origin = {0, 0, 0}, .u = {1, 0, 0}, .v = {0, 1, 0}};
  // Ids are copied out first, since the calls below modify the entities that hold the faces.
  std::vector<FaceId> faces;
  for (const auto& [id, face] : entities.faces) faces.push_back(id);
  for (const FaceId face : faces) {
    QM_TRY(set_face_uv(entities, face, FaceSide::Front, plan));
    QM_TRY(set_face_uv(entities, face, FaceSide::Back, plan));
  }

  QM_TRY(assign_attribute(model.attributes, definition, kSunHoursDictionary, "days", AttrValue{days.key}));
  // Kept to two decimals, so 5.678 is stored as 5.68; the command's own result carries the
  // unrounded mean.
  QM_TRY(assign_attribute(model.attributes, definition, kSunHoursDictionary, "mean_hours",
                          AttrValue{std::round(mean_hours * 100) / 100}));
  // The move is in x and y only, because the points already hold their world height.
  const InstanceId instance =
      QM_TRY(add_instance(model, Owner::root(), definition, mat4_translation({grid.origin_x, grid.origin_y, 0})));
  QM_TRY(set_entity_tag(model, Owner::root(), instance, tag));
  return instance;
}

}  // namespace qm
