#include "engine/cmd/design/site.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/args.h"
#include "engine/cmd/analysis_day.h"
#include "engine/cmd/design/family.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/garden_outline.h"
#include "engine/cmd/site_map/site_existing.h"
#include "engine/cmd/sun_hours/sun_hours_grid.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "geom/vec.h"
#include "json/json.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/garden/garden_project.h"
#include "model/garden/plant_growth.h"
#include "model/garden/plant_library.h"
#include "render/display_meshes.h"

namespace qm::design {
namespace {

using Shapes = std::vector<Shape>;

constexpr std::string_view kNoOutline = "the garden has no outline";

const std::string* text_attribute(const Model& model, const AttributeOwner& owner, std::string_view dictionary,
                                  std::string_view key) {
  const AttrValue* value = lookup_attribute(model.attributes, owner, dictionary, key);
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

std::optional<double> number_attribute(const Model& model, std::string_view dictionary, std::string_view key) {
  const AttrValue* value = lookup_attribute(model.attributes, WholeModel{}, dictionary, key);
  if (!value) return std::nullopt;
  if (const auto* d = std::get_if<double>(&value->value)) return *d;
  if (const auto* i = std::get_if<std::int64_t>(&value->value)) return static_cast<double>(*i);
  return std::nullopt;
}

enum class Role { Other, Terrain, Building };

struct BuildingEntry {
  std::optional<InstanceId> instance;  ///< None for a piece of the loose faces of the model's top level.
  Shapes triangles;
  Shapes footprint;
  double area = 0;
};

/// A terrain's plan extent, measured along its own axes so that a terrain laid out at an angle keeps to its ground.
struct TerrainBox {
  std::size_t triangles = 0;
  Vec2 axis{1, 0};  ///< The terrain's x axis in plan, a unit vector.
  Aabb2 box;        ///< Along `axis` and across it.

  /// A plan point in the box's axes and back; exact for the model's own axes.
  Vec2 along(Vec2 p) const { return {p.x * axis.x + p.y * axis.y, p.y * axis.x - p.x * axis.y}; }
  Vec2 back(Vec2 q) const { return {q.x * axis.x - q.y * axis.y, q.x * axis.y + q.y * axis.x}; }
};

/// The plan direction of a placement's x axis, or the model's when it has none.
Vec2 plan_axis(const Mat4& transform) {
  const Vec3 x = transform.axis(0);
  const double length = std::hypot(x.x, x.y);
  return length > 0 && std::isfinite(length) ? Vec2{x.x / length, x.y / length} : Vec2{1, 0};
}

/// The frame along the longest edge of the ring (the later of equals), its origin at the ring's lower bounds.
std::optional<SiteFrame> frame_of(std::span<const Vec2> ring) {
  SiteFrame frame;
  double longest = -1;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 d = ring[(i + 1) % ring.size()] - ring[i];
    const double l = length(d);
    if (l >= longest) {
      longest = l;
      frame.x_axis = l > 1e-9 ? d / l : Vec2{1, 0};
    }
  }
  if (!(longest > 1e-9)) frame.x_axis = {1, 0};
  frame.y_axis = left_normal(frame.x_axis);
  Ring in_frame;
  for (const Vec2& p : ring) in_frame.push_back(model_to_site(frame, p));
  const auto box = outline_bounds(std::vector<Shape>{Shape{in_frame}});
  if (!box) return std::nullopt;
  frame.origin = (frame.x_axis * box->min.x + frame.y_axis * box->min.y) * kInchesPerMeter;
  return frame;
}

/// Lays the 0.5 m grid over the plot, with the measured sun and ground where there is a measurement.
Result<SiteGrid, std::string> build_site_grid(const Model& model, std::span<const Vec2> outline, DesignSite& site) {
  const EngineResult<AnalysisDay> season = parse_when(kGardenSiteCommand, std::nullopt);
  if (!season) return fail(season.error().message());
  const AnalysisDay& days = *season;
  // The grid's size is known before the sun is measured, and a plot too large to design fails at once.
  const Shapes plot = plot_shapes(site);
  const auto box = outline_bounds(plot);
  if (!box) return fail(std::string(kNoOutline));
  const double cols = std::max(1.0, std::ceil(2 * box->max.x));
  const double rows = std::max(1.0, std::ceil(2 * box->max.y));
  if (!(cols * rows <= static_cast<double>(kMaxSiteCells)))
    return fail(fmt::format("the plot is too large to design ({:.0f} m²; at most about 1.5 ha)", outline_area(plot)));
  // The sun over the plot's bounds, a metre apart every 20 minutes, or where that fails two metres apart every 30.
  Result<SunHoursGrid, std::string> sun = compute_sun_hours(model, outline, days.days, kInchesPerMeter, 20);
  if (!sun) sun = compute_sun_hours(model, outline, days.days, 2 * kInchesPerMeter, 30);
  if (!sun) site.notes.push_back("the sun could not be measured: every cell counts as sunny");
  SiteGrid grid;
  grid.cols = static_cast<std::size_t>(cols);
  grid.rows = static_cast<std::size_t>(rows);
  const std::size_t n = grid.cols * grid.rows;
  grid.inside.reserve(n);
  grid.covered.reserve(n);
  grid.sun_hours.reserve(n);
  grid.height.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    const Vec2 c = grid.centre(k);
    const bool inside = !site.plot.empty() && ring_contains(site.plot, c);
    double hours = 12.0;
    double height = 0.0;
    bool covered = inside && outline_contains(site.built, c);
    if (sun) {
      hours = 0;
      height = std::numeric_limits<double>::quiet_NaN();
      const Vec2 p = site_to_model(site.frame, c);
      const double i = std::floor((p.x - sun->origin_x) / sun->spacing);
      const double j = std::floor((p.y - sun->origin_y) / sun->spacing);
      if (i >= 0 && j >= 0 && i < static_cast<double>(sun->columns) && j < static_cast<double>(sun->rows)) {
        const std::size_t m = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * sun->columns;
        hours = m < sun->hours.size() ? sun->hours[m] : 0;
        if (m < sun->ground.size() && sun->ground[m]) height = *sun->ground[m] / kInchesPerMeter;
      }
      covered = inside && (std::isnan(height) || outline_contains(site.built, c));
    }
    grid.inside.push_back(inside ? 1 : 0);
    grid.covered.push_back(covered ? 1 : 0);
    grid.sun_hours.push_back(hours);
    grid.height.push_back(height);
  }
  return grid;
}

}  // namespace

std::optional<double> street_edge_score(std::size_t edge, std::span<const Vec2> plot, const std::optional<Ring>& house,
                                        std::span<const Shape> beyond, const std::optional<Vec2>& address) {
  const std::size_t n = plot.size();
  if (edge >= n) return std::nullopt;
  const Vec2 p = plot[edge], q = plot[(edge + 1) % n];
  const Vec2 d = q - p;
  const double l = length(d);
  if (!(l >= 3.0)) return std::nullopt;
  const Vec2 u = polygon_area_2d(plot) >= 0 ? Vec2{d.y / l, -d.x / l} : Vec2{-d.y / l, d.x / l};
  int inside = 0;
  for (int t = 1; t <= 9; ++t) {
    const Vec2 b = p + d * (t / 10.0);
    inside += outline_contains(beyond, b + u * 3) ? 1 : 0;
    inside += outline_contains(beyond, b + u * 7) ? 1 : 0;
  }
  double h = 0;
  if (house) {
    h = kInfinity;
    for (const Vec2& a : *house) h = std::min(h, point_segment_distance_2d(a, p, q));
  } else if (address) {
    h = point_segment_distance_2d(*address, p, q);
  }
  const double a = address ? 0.2 * point_segment_distance_2d(*address, p, q) : 0;
  return 40.0 * inside / 18 + h + a;
}

std::optional<std::size_t> pick_street_edge(std::span<const Vec2> plot, const std::optional<Ring>& house,
                                            std::span<const Shape> beyond, const std::optional<Vec2>& address) {
  std::optional<std::size_t> best;
  double best_score = 0;
  for (std::size_t i = 0; i < plot.size(); ++i) {
    const auto score = street_edge_score(i, plot, house, beyond, address);
    if (score && (!best || std::strong_order(*score, best_score) < 0)) {
      best = i;
      best_score = *score;
    }
  }
  return best;
}

namespace {

/// The tags whose instances and loose faces are buildings.
struct BuildingTags {
  std::optional<TagId> existing;
  std::optional<TagId> surroundings;

  bool hold(TagId tag) const { return (existing && tag == *existing) || (surroundings && tag == *surroundings); }
};

/// What the displayed triangles tell of the root's instances: the buildings' triangles in the frame, the terrains'
/// extents, the building marked as the house, and the loose faces on a building tag.
struct DisplayedSite {
  std::unordered_map<std::uint64_t, BuildingEntry> buildings;
  std::unordered_map<std::uint64_t, TerrainBox> terrains;
  std::optional<InstanceId> marked_house;
  Shapes loose;
};

DisplayedSite read_displayed_triangles(const Model& model, const SiteFrame& frame, const BuildingTags& tags) {
  DisplayedSite shown;
  // Each root instance is classed once, on its first displayed triangle.
  std::unordered_map<std::uint64_t, Role> roles;
  bool mark_seen = false;
  const RenderMesh mesh = display_meshes(model);
  for (const MeshTriangle& triangle : mesh.triangles) {
    if (triangle.face >= mesh.faces.size()) continue;
    const auto& source = mesh.faces[triangle.face].source;
    if (!source || source->path >= mesh.paths.size()) continue;
    const auto corner = [&](int i) -> std::optional<Vec3> {
      const std::uint32_t v = triangle.corners[static_cast<std::size_t>(i)];
      if (v >= mesh.positions.size()) return std::nullopt;
      const Vec3f& p = mesh.positions[v];
      return Vec3{p.x, p.y, p.z};
    };
    // The triangle in the frame, counter-clockwise, unless it is too small in plan.
    const auto in_plan = [&]() -> std::optional<Shape> {
      Ring ring;
      for (int i = 0; i < 3; ++i) {
        const auto p = corner(i);
        if (!p) return std::nullopt;
        ring.push_back(model_to_site(frame, {p->x, p->y}));
      }
      const double area = polygon_area_2d(ring);
      if (!(std::abs(area) >= 0.0001)) return std::nullopt;
      if (area < 0) std::ranges::reverse(ring);
      return Shape{std::move(ring)};
    };
    // A house traced on the tag Existing and left as loose faces, as Garden Setup has it drawn, is a building too.
    if (mesh.paths[source->path].empty()) {
      const Face* face = model.root.faces.get(source->face);
      if (face && tags.hold(face->attrs.tag)) {
        if (auto shape = in_plan()) shown.loose.push_back(*std::move(shape));
      }
      continue;
    }
    const InstanceId top = mesh.paths[source->path].front();
    const ComponentInstance* instance = model.root.instances.get(top);
    if (!instance) continue;
    auto [role_at, fresh] = roles.try_emplace(top.value, Role::Other);
    if (fresh) {
      const ComponentDefinition* definition = find_definition(model, instance->definition);
      const bool has_plant = definition && definition->plant;
      const bool has_garden = definition && definition->garden;
      if (is_terrain(model, *instance)) {
        role_at->second = Role::Terrain;
      } else if (tags.hold(instance->tag) && !has_plant && !has_garden &&
                 !lookup_attribute(model.attributes, instance->definition, kDesignDictionary, "style")) {
        role_at->second = Role::Building;
        if (!mark_seen) {
          const std::string* kind = text_attribute(model, instance->definition, kExistingDictionary, "kind");
          if (kind && *kind == "main") {
            shown.marked_house = top;
            mark_seen = true;
          }
        }
      }
    }
    if (role_at->second == Role::Terrain) {
      auto [at, first] = shown.terrains.try_emplace(top.value);
      TerrainBox& box = at->second;
      if (first) box.axis = plan_axis(instance->transform);
      ++box.triangles;
      for (int i = 0; i < 3; ++i)
        if (const auto p = corner(i)) box.box.add(box.along({p->x, p->y}));
    } else if (role_at->second == Role::Building) {
      auto shape = in_plan();
      if (!shape) continue;
      BuildingEntry& entry = shown.buildings[top.value];
      entry.instance = top;
      entry.triangles.push_back(*std::move(shape));
    }
  }
  return shown;
}

/// The buildings' footprints beyond the plot, and those on it that are more than 2 m², largest first.
struct Footprints {
  Shapes beyond;
  std::vector<BuildingEntry> on_plot;
};

Footprints place_footprints(DisplayedSite& shown, const Shapes& plot) {
  // Footprints, in instance order so that equal areas keep a fixed order.
  std::vector<BuildingEntry> entries;
  for (auto& [id, entry] : shown.buildings) entries.push_back(std::move(entry));
  std::ranges::sort(entries, {}, [](const BuildingEntry& e) { return e.instance->value; });
  const auto union_of = [](Shapes& triangles) {
    std::vector<Shapes> pieces;
    for (Shape& t : triangles) pieces.push_back({std::move(t)});
    return outline_union(pieces);
  };
  for (BuildingEntry& entry : entries) entry.footprint = union_of(entry.triangles);
  // Each separate piece of the loose faces is a building of its own, after the groups.
  for (Shape& piece : union_of(shown.loose)) entries.push_back({.footprint = {std::move(piece)}});
  std::vector<Shapes> all_footprints;
  for (const BuildingEntry& entry : entries) all_footprints.push_back(entry.footprint);
  Footprints footprints;
  footprints.beyond = outline_boolean(outline_union(all_footprints), plot, OutlineRule::Difference);
  for (BuildingEntry& entry : entries) {
    entry.footprint = outline_boolean(entry.footprint, plot, OutlineRule::Intersection);
    entry.area = outline_area(entry.footprint);
    if (entry.area > 2) footprints.on_plot.push_back(std::move(entry));
  }
  std::ranges::stable_sort(footprints.on_plot, std::greater<>{}, &BuildingEntry::area);
  return footprints;
}

/// The house (the marked one when it is on the plot, else the largest building) and the other buildings' pieces of
/// more than 6 m² as annexes.
void find_house_and_annexes(const std::vector<BuildingEntry>& on_plot, const std::optional<InstanceId>& marked_house,
                            DesignSite& site) {
  // The house, as the place of its entry among those on the plot.
  std::optional<std::size_t> house;
  if (marked_house) {
    const auto marked = std::ranges::find(on_plot, marked_house, &BuildingEntry::instance);
    if (marked != on_plot.end()) house = static_cast<std::size_t>(marked - on_plot.begin());
  }
  if (!house && !on_plot.empty()) house = 0;
  for (std::size_t k = 0; k < on_plot.size(); ++k) {
    const BuildingEntry& entry = on_plot[k];
    if (k == house) {
      const Shape* largest = largest_shape(entry.footprint);
      if (largest && !largest->empty()) site.house = largest->front();
      continue;
    }
    for (const Shape& piece : entry.footprint)
      if (!piece.empty() && std::abs(polygon_area_2d(piece.front())) > 6) site.annexes.push_back(piece.front());
  }
}

/// The terrain with the most displayed triangles, the first in id order of equals.
std::optional<std::uint64_t> main_terrain(const std::unordered_map<std::uint64_t, TerrainBox>& terrains) {
  std::optional<std::uint64_t> terrain;
  std::size_t most = 0;
  std::vector<std::uint64_t> terrain_ids;
  for (const auto& [id, box] : terrains) terrain_ids.push_back(id);
  std::ranges::sort(terrain_ids);
  for (const std::uint64_t id : terrain_ids) {
    if (!terrain || terrains.at(id).triangles > most) {
      terrain = id;
      most = terrains.at(id).triangles;
    }
  }
  return terrain;
}

/// The captured ground of the terrain, 0.1 m inside its box, as a shape in the site; none for a terrain less than
/// 1 m across. Where some of the plot lies beyond it, the plot is cut back to the largest piece on it.
std::optional<Shapes> keep_to_captured_ground(const TerrainBox& found, DesignSite& site) {
  const Aabb2& box = found.box;
  if (!(box.max.x - box.min.x > kInchesPerMeter && std::isfinite(box.min.x))) return std::nullopt;
  const auto in_site = [&](const Aabb2& corners) {
    Ring ring;
    for (const Vec2& c :
         {corners.min, Vec2{corners.max.x, corners.min.y}, corners.max, Vec2{corners.min.x, corners.max.y}})
      ring.push_back(model_to_site(site.frame, found.back(c)));
    return Shapes{Shape{ring_ccw(std::move(ring))}};
  };
  Shapes terrain_box = in_site(box.grown(-0.1 * kInchesPerMeter));
  const Shapes plot = plot_shapes(site);
  const double a = outline_area(plot);
  const Shapes covered = outline_boolean(plot, terrain_box, OutlineRule::Intersection);
  const double b = outline_area(covered);
  if (b > 1 && b < a - 0.5) {
    // The design keeps 0.1 m inside the ground, but only the plot beyond the ground itself is worth telling: a plot
    // drawn to the ground's edge, as the ground's own extent is, lies wholly on it.
    const double beyond = a - outline_area(outline_boolean(plot, in_site(box), OutlineRule::Intersection));
    if (beyond > 0.5) {
      site.notes.push_back(
          fmt::format("{:.0f} m² of the plot lies beyond the captured ground: the design stays on it", beyond));
    }
    const Shape* largest = largest_shape(covered);
    if (largest && !largest->empty()) site.plot = largest->front();
  }
  return terrain_box;
}

/// The footprints of the buildings, as one outline within the plot.
Shapes built_on(const std::vector<BuildingEntry>& on_plot, const Shapes& plot) {
  std::vector<Shapes> clipped;
  for (const BuildingEntry& entry : on_plot) clipped.push_back(entry.footprint);
  return outline_boolean(outline_union(clipped), plot, OutlineRule::Intersection);
}

/// The trees that stand on the plot, in instance order, at their size at the garden time.
std::vector<DesignTree> trees_on_plot(const Model& model, const DesignSite& site,
                                      const std::optional<TagId>& existing) {
  std::vector<DesignTree> trees;
  const double years = clamped_garden_years(model.garden_time.years);
  for (const auto& [id, instance] : model.root.instances) {
    const PlantAttr* plant = plant_of(model, instance.definition);
    const PlantRecord* record = plant ? find_plant(plant->species) : nullptr;
    if (!record) continue;
    const Vec3 origin = mat4_transform_point(instance.transform, {0, 0, 0});
    const Vec2 at = model_to_site(site.frame, {origin.x, origin.y});
    if (!ring_contains(site.plot, at)) continue;
    const auto [height, spread] = plant_size_at_time(*plant, *record, years);
    if (record->type != PlantType::Tree && !(height >= 3.0)) continue;
    trees.push_back({at, std::max(0.5, spread * 0.5), height, existing && instance.tag == *existing});
  }
  return trees;
}

/// The address that the site capture kept, in the site; none without one.
std::optional<Vec2> address_point(const Model& model, const SiteFrame& frame) {
  const auto ax = number_attribute(model, kSiteDictionary, "address_x");
  const auto ay = number_attribute(model, kSiteDictionary, "address_y");
  if (!(ax && ay && std::isfinite(*ax) && std::isfinite(*ay))) return std::nullopt;
  return model_to_site(frame, Vec2{*ax, *ay} * kInchesPerMeter);
}

}  // namespace

Result<DesignSite, std::string> read_design_site(const Model& model, std::span<const Vec2> outline,
                                                 const std::optional<SiteFrame>& given_frame) {
  if (outline.size() < 3) return fail(std::string(kNoOutline));
  const Ring simplified = simplify_ring(outline, 0.05 * kInchesPerMeter);
  DesignSite site;
  const std::optional<SiteFrame> frame = given_frame ? given_frame : frame_of(simplified);
  if (!frame) return fail(std::string(kNoOutline));
  site.frame = *frame;
  for (const Vec2& p : simplified) site.plot.push_back(model_to_site(site.frame, p));
  site.plot = ring_ccw(std::move(site.plot));
  if (!outline_bounds(plot_shapes(site))) return fail(std::string(kNoOutline));

  const BuildingTags tags{find_tag(model.tags, "Existing"), find_tag(model.tags, "Surroundings")};
  DisplayedSite shown = read_displayed_triangles(model, site.frame, tags);
  const Footprints footprints = place_footprints(shown, plot_shapes(site));
  find_house_and_annexes(footprints.on_plot, shown.marked_house, site);
  std::optional<Shapes> terrain_box;
  if (const std::optional<std::uint64_t> terrain = main_terrain(shown.terrains)) {
    site.terrain = InstanceId{*terrain};
    terrain_box = keep_to_captured_ground(shown.terrains.at(*terrain), site);
  }
  site.built = built_on(footprints.on_plot, plot_shapes(site));
  if (!site.house) {
    site.notes.push_back(
        "no house on the plot (draw it on the tag Existing, or use Site from Map): the terrace goes on the plot's "
        "sunniest edge");
  }
  site.trees = trees_on_plot(model, site, tags.existing);
  site.grid = QM_TRY(build_site_grid(model, simplified, site));
  site.plot = ring_ccw(std::move(site.plot));
  site.street_edge = pick_street_edge(site.plot, site.house, footprints.beyond, address_point(model, site.frame));
  site.ground =
      terrain_box ? outline_boolean(*terrain_box, plot_shapes(site), OutlineRule::Intersection) : plot_shapes(site);
  return site;
}

EngineResult<DesignSite> design_site(const Session& session, std::string_view command,
                                     const std::optional<SiteFrame>& frame) {
  const Json none = Json::object();
  const std::vector<Vec2> outline = QM_TRY(garden_outline(command, session, Args(command, none, LengthUnit::Inch)));
  auto site = read_design_site(session.model, outline, frame);
  if (!site) return invalid_params(command, site.error());
  return *std::move(site);
}

std::vector<std::size_t> grid_cells_in(const SiteGrid& grid, std::span<const Shape> shapes) {
  std::vector<std::size_t> cells;
  const auto box = outline_bounds(shapes);
  if (!box || grid.cols == 0) return cells;
  const auto index = [](double v) { return v > 0 ? static_cast<std::size_t>(std::min(v, 1e15)) : std::size_t{0}; };
  const std::size_t c0 = index(std::floor((box->min.x - grid.origin.x) / grid.cell));
  const std::size_t r0 = index(std::floor((box->min.y - grid.origin.y) / grid.cell));
  const std::size_t c1 = std::min(grid.cols, index(std::ceil((box->max.x - grid.origin.x) / grid.cell)));
  const std::size_t r1 = std::min(grid.rows, index(std::ceil((box->max.y - grid.origin.y) / grid.cell)));
  if (r0 >= r1 || c0 >= c1) return cells;
  // Each side is listed under the rows whose centre lines it may cross, so that a row tries its own sides alone. A side
  // whose ends are not finite is tried in every row.
  const auto row_centre = [&](std::size_t r) { return grid.origin.y + (static_cast<double>(r) + 0.5) * grid.cell; };
  const auto row_near = [&](double y) { return (y - grid.origin.y) / grid.cell - 0.5; };
  const auto rows_of = [&](Vec2 a, Vec2 b) {
    if (!std::isfinite(a.y) || !std::isfinite(b.y)) return std::pair{r0, r1};
    const std::size_t first = index(std::floor(row_near(std::min(a.y, b.y))) - 1);
    const std::size_t last = index(std::ceil(row_near(std::max(a.y, b.y))) + 2);
    return std::pair{std::clamp(first, r0, r1), std::clamp(last, r0, r1)};
  };
  struct Side {
    std::size_t shape, ring, end;  ///< The side from the point before `end` to `end`.
  };
  std::vector<std::size_t> row_start(r1 - r0 + 1, 0);
  const auto each_side = [&](auto&& take) {
    for (std::size_t s = 0; s < shapes.size(); ++s)
      for (std::size_t i = 0; i < shapes[s].size(); ++i) {
        const Ring& ring = shapes[s][i];
        if (ring.size() < 3) continue;
        for (std::size_t e = 0; e < ring.size(); ++e) {
          const auto [first, last] = rows_of(ring[(e + ring.size() - 1) % ring.size()], ring[e]);
          for (std::size_t r = first; r < last; ++r) take(r - r0, Side{s, i, e});
        }
      }
  };
  each_side([&](std::size_t row, const Side&) { ++row_start[row + 1]; });
  for (std::size_t r = 1; r < row_start.size(); ++r) row_start[r] += row_start[r - 1];
  std::vector<Side> sides(row_start.back());
  std::vector<std::size_t> filled(row_start.begin(), row_start.end() - 1);
  each_side([&](std::size_t row, const Side& side) { sides[filled[row]++] = side; });

  // Row by row, each ring's crossings of the row's centre line decide for all its cells at once, by the same
  // even-odd rule and the same arithmetic as `outline_contains`.
  std::vector<std::vector<std::vector<double>>> crossings(shapes.size());
  for (std::size_t s = 0; s < shapes.size(); ++s) crossings[s].resize(shapes[s].size());
  for (std::size_t r = r0; r < r1; ++r) {
    const double y = row_centre(r);
    for (auto& rings : crossings)
      for (std::vector<double>& xs : rings) xs.clear();
    for (std::size_t k = row_start[r - r0]; k < row_start[r - r0 + 1]; ++k) {
      const Ring& ring = shapes[sides[k].shape][sides[k].ring];
      const std::size_t e = sides[k].end;
      if (const std::optional<double> x = row_crossing(ring[(e + ring.size() - 1) % ring.size()], ring[e], y))
        crossings[sides[k].shape][sides[k].ring].push_back(*x);
    }
    for (auto& rings : crossings)
      for (std::vector<double>& xs : rings) std::ranges::sort(xs);
    for (std::size_t c = c0; c < c1; ++c) {
      const std::size_t k = r * grid.cols + c;
      const double x = grid.centre(k).x;
      const auto in_ring = [&](const std::vector<double>& xs) {
        return static_cast<std::size_t>(xs.end() - std::ranges::upper_bound(xs, x)) % 2 == 1;
      };
      for (std::size_t s = 0; s < shapes.size(); ++s) {
        if (shapes[s].empty() || !in_ring(crossings[s][0])) continue;
        if (std::none_of(crossings[s].begin() + 1, crossings[s].end(), in_ring)) {
          cells.push_back(k);
          break;
        }
      }
    }
  }
  return cells;
}

std::optional<StreetFrame> street_frame(const DesignSite& site) {
  if (!site.street_edge || *site.street_edge >= site.plot.size()) return std::nullopt;
  const Vec2 p = site.plot[*site.street_edge];
  const Vec2 q = site.plot[(*site.street_edge + 1) % site.plot.size()];
  const double l = distance(p, q);
  if (!(l > 0)) return std::nullopt;
  const Vec2 u = (q - p) / l;
  return StreetFrame{p, u, left_normal(u)};
}

std::pair<double, double> StreetFrame::span(const Ring& ring, double (StreetFrame::*measure)(Vec2) const) const {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const Vec2& a : ring) {
    const double d = (this->*measure)(a);
    if (std::isnan(d)) continue;
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  return {lo, hi};
}

double mean_sun_hours_in(const DesignSite& site, std::span<const Shape> shapes) {
  double sum = 0;
  std::size_t count = 0;
  for (const std::size_t k : grid_cells_in(site.grid, shapes)) {
    if (!site.grid.garden_cell(k)) continue;
    sum += site.grid.sun(k);
    ++count;
  }
  return count > 0 ? sum / static_cast<double>(count) : 0;
}

double site_slope_percent(const SiteGrid& grid, std::span<const Shape> shapes) {
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  std::size_t count = 0;
  for (const std::size_t k : grid_cells_in(grid, shapes)) {
    if (k >= grid.inside.size() || grid.inside[k] != 1 || k >= grid.height.size() || !std::isfinite(grid.height[k]))
      continue;
    lo = std::min(lo, grid.height[k]);
    hi = std::max(hi, grid.height[k]);
    ++count;
  }
  const auto box = outline_bounds(shapes);
  if (!box || count < 2) return 0;
  const double diagonal = length(box->max - box->min);
  return diagonal > 0 ? (hi - lo) / diagonal * 100 : 0;
}

Vec2 ground_gradient(const SiteGrid& grid) {
  struct Sample {
    double x, y, z;
  };
  std::vector<Sample> samples;
  for (std::size_t k = 0; k < grid.inside.size(); ++k) {
    if (!grid.garden_cell(k)) continue;
    const Vec2 c = grid.centre(k);
    if (k < grid.height.size() && std::isfinite(grid.height[k])) samples.push_back({c.x, c.y, grid.height[k]});
  }
  double gx = 0, gy = 0;
  if (samples.size() >= 3) {
    const double count = static_cast<double>(samples.size());
    double mx = 0, my = 0, mz = 0;
    for (const Sample& s : samples) {
      mx += s.x / count;
      my += s.y / count;
      mz += s.z / count;
    }
    double sxx = 0, syy = 0, sxy = 0, sxz = 0, syz = 0;
    for (const Sample& s : samples) {
      const double dx = s.x - mx, dy = s.y - my, dz = s.z - mz;
      sxx += dx * dx;
      syy += dy * dy;
      sxy += dx * dy;
      sxz += dx * dz;
      syz += dy * dz;
    }
    const double det = sxx * syy - sxy * sxy;
    if (std::abs(det) >= 1e-9) {
      gx = (syy * sxz - sxy * syz) / det;
      gy = (sxx * syz - sxy * sxz) / det;
    }
  }
  return {gx, gy};
}

namespace {

double round1(double value) { return std::round(value * 10) / 10; }

Json depth_pair(const DesignSite& site, const Ring& ring) {
  // Without a street edge every point counts as lying on it.
  const std::optional<StreetFrame> street = street_frame(site);
  const auto [near, far] =
      street ? street->depth_span(ring) : std::pair{ring.empty() ? kInfinity : 0.0, ring.empty() ? -kInfinity : 0.0};
  return Json::array({number_to_json(round1(near)), number_to_json(round1(far))});
}

}  // namespace

Json design_site_json(const DesignSite& site) {
  const Shapes plot = plot_shapes(site);
  Json annexes = Json::array();
  for (const Ring& annex : site.annexes)
    annexes.push_back(
        {{"m2", number_to_json(round1(std::abs(polygon_area_2d(annex))))}, {"from_street_m", depth_pair(site, annex)}});
  std::size_t garden = 0, sunny = 0;
  for (std::size_t k = 0; k < site.grid.inside.size(); ++k) {
    if (!site.grid.garden_cell(k)) continue;
    ++garden;
    if (site.grid.sun(k) >= 6.0) ++sunny;
  }
  Json notes = Json::array();
  for (const std::string& note : site.notes) notes.push_back(note);
  return Json{
      {"plot_m2", number_to_json(outline_area(plot))},
      {"built_m2", number_to_json(outline_area(site.built))},
      {"house",
       site.house ? number_to_json(site.house->size() < 2 ? 0 : std::abs(polygon_area_2d(*site.house))) : Json()},
      {"annexes", annexes},
      {"house_from_street_m", site.house ? depth_pair(site, *site.house) : Json()},
      {"trees", site.trees.size()},
      {"kept_trees", std::ranges::count_if(site.trees, [](const DesignTree& t) { return t.kept; })},
      {"street_edge", site.street_edge ? Json(*site.street_edge) : Json()},
      {"full_sun_share", number_to_json(garden > 0 ? static_cast<double>(sunny) / static_cast<double>(garden) : 0)},
      {"mean_sun_hours", number_to_json(mean_sun_hours_in(site, plot))},
      {"slope_percent", number_to_json(site_slope_percent(site.grid, plot))},
      {"angle_deg", number_to_json(to_degrees(std::atan2(site.frame.x_axis.y, site.frame.x_axis.x)))},
      {"notes", notes},
  };
}

}  // namespace qm::design
