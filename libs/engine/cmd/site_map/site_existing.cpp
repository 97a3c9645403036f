/*
 * Turns the downloaded building footprints and the trees found in the height grids into groups and
 * plants of the model. Both passes work on one shared SiteFrame: its square decides by centre
 * point what is placed, its plot decides tag and count, and its notes collect what was left out or
 * measured. Positions come in metres of the region's grid and leave as inches from the frame's
 * origin and datum. The tree pass reads the downloaded footprints, not the groups placed from
 * them. A building whose definition can't be made costs only itself, while a failed model edit
 * ends the pass with its error.
 */
#include "engine/cmd/site_map/site_existing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/text.h"
#include "base/words.h"
#include "engine/cmd/site_geometry.h"
#include "engine/cmd/site_map/site_build.h"
#include "engine/cmd/site_map/site_credits.h"
#include "engine/editing/planting.h"
#include "engine/session.h"
#include "geo/shadow_mask.h"
#include "geo/sun_estimate.h"
#include "geo/tree_shadows.h"
#include "geom/vec.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/attributes.h"
#include "model/garden/plant_library.h"
#include "model/view/units.h"

namespace qm {
namespace {

/// A tree this many times as high as its crown is wide across half, and at least this high in metres, is columnar.
constexpr double kColumnarShape = 7, kColumnarHeight = 8;

// Bounds count as inside on all four sides. A NaN coordinate fails the comparisons and so lies
// outside.
bool in_box(Vec2 point, const geo::SiteBox& box) {
  return point.x >= box.min_x && point.x <= box.max_x && point.y >= box.min_y && point.y <= box.max_y;
}

// Without parcels in the plot this is false for every point, so everything placed goes to the
// surroundings.
bool on_plot(const SiteFrame& site, Vec2 point) {
  return std::ranges::any_of(site.plot, [&](const geo::Parcel& parcel) { return geo::parcel_contains(parcel, point); });
}

/// The lowest terrain height under the outline's corners; infinity where the terrain has none there.
double footprint_base(const std::vector<Vec2>& outline, const geo::HeightGrid* terrain) {
  // Infinity is both the start that any height undercuts and the answer for "nothing found", which
  // place_building tests with isfinite.
  double lowest = std::numeric_limits<double>::infinity();
  if (!terrain) return lowest;
  for (const Vec2 corner : outline) {
    const double h = geo::height_at(*terrain, corner);
    // A corner without a height is passed over, so a gap in the grid doesn't spoil the rest: NaN,
    // 12.4 and 12.1 give 12.1.
    if (!std::isnan(h)) lowest = std::min(lowest, h);
  }
  return lowest;
}

// Metres, used only where neither a roof fit nor the footprint itself gives a height.
double typical_height(geo::BuildingKind kind) {
  switch (kind) {
    case geo::BuildingKind::MainBuilding: return 7.0;
    case geo::BuildingKind::Annex: return 2.5;
    case geo::BuildingKind::Unclassified: return 6.0;
  }
  // Reached only by a value outside the enumerators. With no `default` in the switch, compilers
  // can warn when a new kind isn't handled.
  return 6.0;
}

// One part over the whole outline. The footprint's own height goes first: an annex with 3.1 gets
// 3.1, one without gets 2.5.
std::vector<geo::RoofPart> flat_roof(const geo::BuildingFootprint& building) {
  return {{building.outline, geo::FlatRoof{building.height.value_or(typical_height(building.kind))}}};
}

double top_of(const geo::RoofShape& shape) {
  return std::visit(
      [](const auto& roof) {
        // The branch is chosen at compile time, so each roof type needs only its own member. A new
        // shape in the variant has to have `ridge_height` or a branch of its own.
        if constexpr (std::is_same_v<std::decay_t<decltype(roof)>, geo::FlatRoof>) {
          return roof.height;
        } else {
          return roof.ridge_height;
        }
      },
      shape);
}

// Every shape that isn't flat is worded as a gable, so a third shape would need its own word here.
std::string_view roof_word(const geo::RoofShape& shape) {
  return std::holds_alternative<geo::FlatRoof>(shape) ? "flat" : "gable";
}

// Beyond the plot all kinds share one name; the kind itself is still kept in the "kind" attribute.
std::string_view definition_name(geo::BuildingKind kind, bool plot) {
  if (!plot) return "Neighbouring building";
  switch (kind) {
    case geo::BuildingKind::MainBuilding: return "House";
    case geo::BuildingKind::Annex: return "Annex";
    case geo::BuildingKind::Unclassified: return "Building";
  }
  return "Building";
}

ModelResult<> set_existing(Model& model, const AttributeOwner& owner, std::string_view key, AttrValue value) {
  QM_TRY(assign_attribute(model.attributes, owner, kExistingDictionary, key, std::move(value)));
  return {};
}

/// One building as a group in the root, standing on the lowest ground under its corners; false when it has to be
/// skipped.
EngineResult<bool> place_building(Session& session, SiteFrame& site, const geo::BuildingFootprint& building,
                                  bool plot) {
  // The base serves both the roof fit and the lift. A base of 12.5 m over a datum of 10 m lifts
  // the building 2.5 m, about 98 inches.
  const double base = footprint_base(building.outline, site.terrain);
  std::optional<std::vector<geo::RoofPart>> roof;
  if (site.surface && std::isfinite(base)) roof = geo::fit_roof(building, *site.surface, base);
  // Has to be read before the fallback below fills `roof`, or every building would count as
  // measured.
  const bool measured = roof.has_value();
  if (!roof) roof = flat_roof(building);

  double height = 0;
  std::vector<std::string_view> kinds;
  for (const geo::RoofPart& piece : *roof) {
    // The first piece sets the height outright, so the initial 0 never competes with a real top:
    // 5.2 and 7.8 give 7.8.
    height = kinds.empty() ? top_of(piece.shape) : std::max(height, top_of(piece.shape));
    kinds.push_back(roof_word(piece.shape));
  }
  // To whole centimetres: 6.347 becomes 6.35.
  height = std::round(height * 100) / 100;
  // Where no corner has a height, the building stands on the terrain as it was filled in there.
  const double lift = std::isfinite(base) ? (base - site.datum_z) * kInchesPerMeter
                                          : site_ground_inches(site, geo::footprint_centroid(building));

  const auto definition = building_definition(session, definition_name(building.kind, plot), *roof, site.origin);
  // Leaves a note and lets the caller go on with the next building; the QM_TRY lines further down
  // end the whole pass instead.
  if (!definition) {
    site.notes.push_back(fmt::format("buildings: {} skipped ({})", building.id, definition.error().message()));
    return false;
  }
  Model& model = model_mut(session);
  // The move is vertical only. The horizontal place has to be in the definition already, which is
  // why it was given `site.origin`.
  const InstanceId instance = QM_TRY(add_instance(model, Owner::root(), *definition, mat4_translation({0, 0, lift})));
  QM_TRY(set_entity_tag(model, Owner::root(), instance, plot ? site.existing : site.surroundings));
  // A building's facts go on its definition, whereas place_existing_trees writes a tree's on the
  // instance.
  QM_TRY(set_existing(model, *definition, "kind", {std::string(word_of(building.kind))}));
  QM_TRY(set_existing(model, *definition, "height_m", {height}));
  QM_TRY(set_existing(model, *definition, "height_measured", {measured}));
  QM_TRY(set_existing(model, *definition, "roof", {join(kinds, " + ")}));
  QM_TRY(set_existing(model, *definition, "source_id", {building.id}));
  // Without a known year the key is not written at all, rather than written as zero.
  if (building.year) QM_TRY(set_existing(model, *definition, "year_built", {std::int64_t{*building.year}}));
  return true;
}

/// The trees of the surface heights, measured again by their shadows when the photo shows the sun clearly.
std::vector<geo::CanopyTree> measured_trees(SiteFrame& site, const std::vector<geo::BuildingFootprint>& buildings) {
  // Dereferences both grids, so the caller has to check them first. Each early return below hands
  // back these trees as the surface heights gave them.
  std::vector<geo::CanopyTree> trees = geo::find_canopy_trees(*site.surface, *site.terrain, buildings);
  if (!site.photo) return trees;
  const auto mask = geo::shadow_mask(*site.photo, site.square, buildings);
  // A photo without a single shadow cell ends the attempt silently; only a failed sun fit leaves a
  // note.
  if (!mask || std::ranges::find(mask->cells, geo::PhotoCell::Shadow) == mask->cells.end()) return trees;
  const auto sun = geo::sun_from_shadows(*mask, *site.surface, *site.terrain, buildings);
  if (!sun) {
    site.notes.emplace_back("trees: no clear building shadows in the photo to read the trees' shadows by");
    return trees;
  }
  trees = geo::read_tree_shadows(*mask, *sun, trees);
  // The shadow points away from the sun, hence the minus signs, and x before y makes the angle run
  // clockwise from north. A shadow towards (1, 0) gives -90, then 270: the sun in the west.
  double azimuth = std::fmod(to_degrees(std::atan2(-sun->shadow_dir.x, -sun->shadow_dir.y)), 360.0);
  if (azimuth < 0) azimuth += 360;
  // The ratio is shadow length to height: 1 means 45° high, 2 about 27°.
  const double elevation = to_degrees(std::atan(1 / sun->shadow_ratio));
  site.notes.push_back(
      fmt::format("trees: the sun in the photo (from {:.0f}°, {:.0f}° high, fitted on {} buildings) measured {} trees "
                  "from their shadows",
                  azimuth, elevation, sun->buildings, count_measured_trees(trees, site.square)));
  return trees;
}

}  // namespace

std::size_t count_measured_trees(const std::vector<geo::CanopyTree>& trees, const geo::SiteBox& box) {
  return static_cast<std::size_t>(std::ranges::count_if(trees, [&](const geo::CanopyTree& tree) {
    return tree.from_shadow && in_box({tree.x, tree.y}, box);
  }));
}

EngineResult<PlacedCounts> place_existing_buildings(Session& session, SiteFrame& site) {
  PlacedCounts counts;
  if (!site.request.buildings || !site.download.buildings) return counts;
  // These pointers lead into the download's vector, which must not change while they are in use.
  std::vector<const geo::BuildingFootprint*> kept;
  for (const geo::BuildingFootprint& building : *site.download.buildings) {
    // The centroid decides, so a building across the edge is placed whole or not at all.
    if (in_box(geo::footprint_centroid(building), site.square)) kept.push_back(&building);
  }
  if (kept.empty()) {
    // Tells outlines that all lie outside from a download that held none, which gets no note here.
    if (!site.download.buildings->empty()) {
      site.notes.emplace_back("buildings: no building outlines centred in the captured area");
    }
    return counts;
  }
  // A fixed order, with each source credited at most once, keeps the credits independent of the
  // order of the download. A new source has to be added to this list to be credited.
  for (const geo::BuildingSource source : {geo::BuildingSource::Flanders, geo::BuildingSource::Brussels,
                                           geo::BuildingSource::Netherlands, geo::BuildingSource::France}) {
    if (std::ranges::any_of(kept, [&](const geo::BuildingFootprint* b) { return b->source == source; })) {
      site.credits.emplace_back(building_credit(source));
    }
  }
  for (const geo::BuildingFootprint* building : kept) {
    const bool plot = on_plot(site, geo::footprint_centroid(*building));
    // A skipped building raises neither count.
    if (QM_TRY(place_building(session, site, *building, plot))) ++(plot ? counts.on_plot : counts.beyond);
  }
  return counts;
}

EngineResult<PlacedCounts> place_existing_trees(Session& session, SiteFrame& site) {
  PlacedCounts counts;
  if (!site.request.trees) return counts;
  const PlantRecord* unknown = find_plant("tree-unknown");
  if (!site.surface) {
    if (site.terrain) site.notes.emplace_back("trees: no surface heights to find them in");
    return counts;
  }
  // The terrain and the fallback species are both indispensable; the columnar species looked up
  // below is optional.
  if (!site.terrain || !unknown) return counts;

  static const std::vector<geo::BuildingFootprint> kNone;
  // Missing footprints read as an empty list, so the tree search still runs without them.
  const auto& buildings = site.download.buildings ? *site.download.buildings : kNone;
  const std::vector<geo::CanopyTree> trees = measured_trees(site, buildings);
  const PlantRecord* columnar = find_plant("tree-columnar");
  for (const geo::CanopyTree& tree : trees) {
    const Vec2 at{tree.x, tree.y};
    // Filtered only after measuring, so trees outside the square still take part in the shadow
    // reading.
    if (!in_box(at, site.square)) continue;
    const double h = tree.height, r = tree.crown_radius;
    // With a crown radius of 1.2, a height of 9 passes both tests (9 ≥ 8.4 and 9 ≥ 8) and is
    // columnar; with a radius of 1.5 it falls short of 10.5 and stays unknown.
    const PlantRecord& species = columnar && h >= kColumnarShape * r && h >= kColumnarHeight ? *columnar : *unknown;
    const auto age = age_at_height(species, h);
    // Whole years, at least one: 12.4 gives 12, while 0.3 or no age gives 1. The placement takes
    // it negated, as a planting time in the past.
    const double years = age ? std::max(std::round(*age), 1.0) : 1;
    PlantPlacement placement{.planted = -years};
    // The size takes the crown's diameter, not its radius, and is left unset unless both numbers
    // are finite and positive.
    if (std::isfinite(h) && h > 0 && std::isfinite(2 * r) && 2 * r > 0) placement.size = PlantSize{h, 2 * r};
    const Vec3 position{(at.x - site.origin.x) * kInchesPerMeter, (at.y - site.origin.y) * kInchesPerMeter,
                        site_ground_inches(site, at)};
    const InstanceId instance = QM_TRY(place_plant_instance(session, species, position, placement, 0));
    const bool plot = on_plot(site, at);
    Model& model = model_mut(session);
    QM_TRY(set_entity_tag(model, Owner::root(), instance, plot ? site.existing : site.surroundings));
    const OwnedEntity owner{Owner::root(), instance};
    // Both measures are kept to a tenth of a metre, the crown as a diameter: a radius of 1.84 is
    // stored as 3.7.
    QM_TRY(set_existing(model, owner, "height_m", {std::round(h * 10) / 10}));
    QM_TRY(set_existing(model, owner, "crown_m", {std::round(2 * r * 10) / 10}));
    QM_TRY(set_existing(model, owner, "measured", {std::string(tree.from_shadow ? "shadow" : "surface")}));
    ++(plot ? counts.on_plot : counts.beyond);
  }
  return counts;
}

}  // namespace qm
