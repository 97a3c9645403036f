/*
 * Turns a finished download into model entities, in an order that matters: the photo's material,
 * then the ground, the plot, the buildings and trees, and last the location and the written
 * record. A SiteFrame carries what earlier steps settled; heights can be asked of
 * site_ground_inches only once add_site_terrain has set the datum and the fill height. Plan
 * positions stay in grid metres until a point enters the model, where the origin is subtracted and
 * the rest scaled to inches. The first step that fails ends the build, while lesser troubles are
 * gathered as notes.
 */
#include "engine/cmd/site_map/site_build.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include <fmt/format.h>

#include "base/text.h"
#include "base/words.h"
#include "engine/cmd/relief_mode.h"
#include "engine/cmd/site_geometry.h"
#include "engine/cmd/site_map/site_credits.h"
#include "engine/cmd/site_map/site_existing.h"
#include "engine/cmd/site_map/site_map.h"
#include "engine/editing/sandbox.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "geo/rasters.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/attributes.h"
#include "model/core/materials.h"
#include "model/core/tags.h"
#include "model/core/texture_images.h"
#include "model/edit/draw.h"
#include "model/edit/erase.h"
#include "model/garden/garden_project.h"
#include "model/terrain/terrain_generators.h"
#include "model/view/units.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

constexpr std::string_view kPlotName = "Plot boundary (indicative, cadastre)";
constexpr double kLeastFilledShare = 0.2;
constexpr double kProfileLift = 0.03;  ///< How far the plot boundary runs above the ground, metres.
constexpr double kTerrainCellsAcross = 150;
constexpr double kFinestTerrainSpacing = 1;  ///< Metres.
constexpr std::size_t kMostBoundaryPieces = 1000;

/// The lowest and highest heights of the grid; none when it holds none.
std::optional<std::pair<double, double>> height_range(const geo::HeightGrid& grid) {
  std::optional<std::pair<double, double>> range;
  for (const float h : grid.heights) {
    // NaN marks a cell without a height. If one started the range, std::min and std::max would
    // keep it, since every comparison with NaN is false.
    if (std::isnan(h)) continue;
    range = range ? std::pair{std::min<double>(range->first, h), std::max<double>(range->second, h)}
                  : std::pair<double, double>{h, h};
  }
  return range;
}

// Counts in whole steps: 12.346 by 0.01 is 1234.6 steps, rounded to 1235, which gives 12.35.
// `step` must not be zero.
double round_to(double value, double step) { return std::round(value / step) * step; }

/// The height at the address, else the middle of the grid's heights, else 0; to the centimetre.
double site_datum(const geo::HeightGrid& grid, Vec2 address) {
  double datum = geo::height_at(grid, address);
  if (std::isnan(datum)) {
    const auto range = height_range(grid);
    // This is halfway between the extremes, not the average of the cells: heights of 10, 11 and 20
    // give 15.
    datum = range ? (range->first + range->second) / 2 : 0;
  }
  return round_to(datum, 0.01);
}

/// How far true north lies from the grid's north, in degrees: the meridian convergence of the region's projection.
double meridian_convergence(geo::Region region, double latitude, double longitude) {
  // Each case is zero at its own reference longitude and positive east of it; only Nl also depends
  // on the latitude. For Fr at longitude 5 the result is 2 * 0.7256, about 1.45 degrees.
  // set_site_location stores it with the sign turned.
  switch (region) {
    case geo::Region::BeFlanders: return (longitude - 4.3674866667) * 0.7716421928;
    case geo::Region::Nl: return std::sin(latitude * std::numbers::pi / 180) * (longitude - 5.387638889);
    case geo::Region::Fr: return (longitude - 3) * 0.7256077651;
  }
  return 0;
}

CommandFailure invalid(std::string_view message) { return invalid_params(kMapCaptureCommand, message); }

Json bbox_to_json(const geo::SiteBox& box) {
  return {{"min_x", number_to_json(box.min_x)},
          {"min_y", number_to_json(box.min_y)},
          {"max_x", number_to_json(box.max_x)},
          {"max_y", number_to_json(box.max_y)}};
}

// Only looks the tag up and never makes it, so add_garden_tags has to run before the first call.
EngineResult<TagId> garden_tag(const Model& model, std::string_view name) {
  if (const auto tag = find_tag(model.tags, name)) return *tag;
  return failed("tag {}", name);
}

// Everything the capture records goes into the one dictionary kSiteDictionary, whether the owner
// is the whole model or the plot's group.
ModelResult<> set_attribute(Model& model, const AttributeOwner& owner, std::string_view key, AttrValue value) {
  QM_TRY(assign_attribute(model.attributes, owner, kSiteDictionary, key, std::move(value)));
  return {};
}

AttrValue text_list(const std::vector<std::string>& texts) {
  AttrValue::List list;
  for (const std::string& text : texts) list.push_back({text});
  return {std::move(list)};
}

/// The photo as a texture over the whole square, in a material of its own.
struct SitePhoto {
  MaterialId material;
  // SiteFrame::photo points into this image's first level, so the SitePhoto must outlive the
  // placing of buildings and trees.
  DecodedTexture decoded;
};

EngineResult<SitePhoto> add_site_photo(Session& session, const geo::Orthophoto& photo, double side_inches) {
  // Decoding comes before any change to the model, so an unreadable image is refused without
  // leaving an image or a material behind. It also supplies the mean colour and the pixel size
  // used below.
  auto decoded = decode_texture_image(photo.bytes);
  if (!decoded) return invalid("aerial photo: " + decoded.error().message());
  // The name given to the image follows its leading bytes: the JPEG signature makes it a .jpg, and
  // anything else that could be decoded is named .png.
  const bool jpeg =
      photo.bytes.size() >= 3 && photo.bytes[0] == 0xFF && photo.bytes[1] == 0xD8 && photo.bytes[2] == 0xFF;
  Model& model = model_mut(session);
  const std::string image = QM_TRY(add_texture_image(model, jpeg ? "site-photo.jpg" : "site-photo.png", photo.bytes));
  const MaterialId material = QM_TRY(add_material(model.materials, free_material_name(model.materials, "Site photo"),
                                                  decoded->mean_colour.with_alpha(255)));
  // One repeat of the texture is as large as the capture square. Since faces are textured by plan
  // position and the square starts at the model's origin, the photo then falls on the ground it
  // shows, without tiling inside the square.
  QM_TRY(set_material_texture(model.materials, material,
                              Texture{.image = image,
                                      .width = side_inches,
                                      .height = side_inches,
                                      .pixel_width = decoded->file_width,
                                      .pixel_height = decoded->file_height}));
  return SitePhoto{material, *std::move(decoded)};
}

/// The photo laid flat on the ground, where there are no heights to lay it on.
EngineResult<> add_flat_photo(Session& session, MaterialId material, double side_inches, TagId site) {
  const DefinitionId group = QM_TRY(flat_photo_definition(session, "Site photo", side_inches, side_inches, material));
  Model& placed = model_mut(session);
  // The identity placement is enough, because the rectangle starts at its own origin and the
  // model's origin is the square's south-west corner.
  const InstanceId instance = QM_TRY(add_instance(placed, Owner::root(), group, Mat4{}));
  QM_TRY(set_entity_tag(placed, Owner::root(), instance, site));
  return {};
}

/// The terrain of the site as a group on tag Terrain: a regular mesh over the square at the grid's heights.
EngineResult<Json> add_site_terrain(Session& session, SiteFrame& site, std::optional<MaterialId> photo,
                                    TagId terrain_tag) {
  // The caller must have set site.terrain; it is dereferenced without a check.
  const geo::HeightGrid& grid = *site.terrain;
  const double side = site.request.side;
  // The datum has to be settled before the mesh is lifted, as site_ground_inches subtracts it from
  // every height.
  site.datum_z = site_datum(grid, {site.request.x, site.request.y});
  // A side of 300 m gives cells of 2 m. At 100 m the share would be 0.67 m, so the floor of 1 m
  // applies; that happens for every side below 150 m.
  const double spacing = std::max(side / kTerrainCellsAcross, kFinestTerrainSpacing);
  TerrainMesh mesh =
      QM_TRY(terrain_from_grid(side * kInchesPerMeter, side * kInchesPerMeter, spacing * kInchesPerMeter));
  const auto range = height_range(grid);
  // Also needed before the loop: mesh points over cells without a height are put at this level.
  // The plot boundary later uses the same value, so it follows the ground there too.
  site.fill_z = range ? (range->first + range->second) / 2 : site.datum_z;
  for (Vec3& point : mesh.points) {
    // Mesh points are inches from the square's corner, while the grid is asked in metres: a point
    // at x = 393.7 lies 10 m east of site.origin. Only z is replaced, so the mesh keeps its
    // regular plan.
    point.z = site_ground_inches(site, site.origin + Vec2{point.x, point.y} / kInchesPerMeter);
  }
  mesh.edge_attrs.clear();  // Soft and smooth inside, hard along the border.
  harden_terrain_border(mesh);

  const TerrainGroup group = QM_TRY(build_terrain_group(session, mesh, Mat4{}));
  commit_change(session, {});
  Model& model = model_mut(session);
  const ComponentInstance* instance = model.root.instances.get(group.instance);
  if (!instance) return failed("terrain");
  const DefinitionId definition = instance->definition;
  QM_TRY(set_entity_tag(model, Owner::root(), group.instance, terrain_tag));
  QM_TRY(definition_mut(model, definition))->name = "Site terrain";
  if (photo) QM_TRY(paint_with_site_photo(session, Owner{definition}, *photo));
  site.credits.emplace_back(heights_credit(site.request.region));
  // The answer gives heights in metres, and the lowest and highest relative to the datum: a grid
  // from 10 to 14 with a datum of 11.5 reports -1.5 and 2.5. They come from the grid's cells, not
  // from the mesh points.
  return Json{{"group", id_text(group.instance)},
              {"faces", group.faces},
              {"spacing", number_to_json(spacing)},
              {"datum_z", number_to_json(site.datum_z)},
              {"min_z", number_to_json(range ? range->first - site.datum_z : 0)},
              {"max_z", number_to_json(range ? range->second - site.datum_z : 0)}};
}

/// The parcels that make the plot: those asked for by id, else the one under the address.
std::vector<geo::Parcel> plot_parcels(const MapCaptureArgs& request, const SiteDownload& download,
                                      std::vector<std::string>& notes) {
  std::vector<geo::Parcel> plot;
  if (!request.parcels.empty()) {
    // Marks downloaded parcels already used, so that an id listed twice does not add one parcel,
    // and its area, twice. The second mention takes another parcel with the same id if there is
    // one, and otherwise ends as a note.
    std::vector<bool> taken(download.parcels.size());
    for (const std::string& id : request.parcels) {
      std::size_t i = 0;
      while (i < download.parcels.size() && (taken[i] || download.parcels[i].id != id)) ++i;
      if (i == download.parcels.size()) {
        // An id that is not found costs only itself; the other parcels still make the plot, in the
        // order of the request.
        notes.push_back(fmt::format("parcels: {} is not in the captured area", id));
        continue;
      }
      taken[i] = true;
      plot.push_back(download.parcels[i]);
    }
    return plot;
  }
  // Reached only when no ids were given. The address itself is the test point, in the grid's
  // metres.
  if (const geo::Parcel* holder = geo::first_parcel_containing(download.parcels, {request.x, request.y})) {
    plot.push_back(*holder);
  } else if (request.parcel && !download.parcels.empty()) {
    // Noted only when parcels were wanted and some came. With none downloaded there was nothing to
    // search, and a failed fetch has already left its own note.
    notes.emplace_back("parcels: none contains the address");
  }
  return plot;
}

/// The plot's outline as lines just above the ground, in a group on tag Site, and the drawing axes along it.
EngineResult<Json> add_plot_boundary(Session& session, const SiteFrame& site, TagId site_tag) {
  Model& model = model_mut(session);
  const DefinitionId group = QM_TRY(add_definition(model, kPlotName, DefinitionKind::Group));
  const auto edges = geo::outline_edges(site.plot);
  const auto ground = [&](Vec2 point) { return site_ground_inches(site, point); };
  Entities* entities = QM_TRY(entities_of_mut(model, Owner{group}));
  for (const auto& [a, b] : edges) {
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // One piece for each metre begun, so that the line follows the relief: 7.2 m becomes 8 pieces
    // of 0.9 m. At least one piece keeps the division in terrain_profile_points valid for an edge
    // of no length, and the upper limit makes the pieces longer instead of more numerous: an edge
    // of 1500 m gets pieces of 1.5 m.
    const auto pieces =
        static_cast<std::size_t>(std::clamp(std::ceil(length), 1.0, static_cast<double>(kMostBoundaryPieces)));
    const auto points = terrain_profile_points(a, b, pieces, site.origin, ground, 0, pieces);
    QM_TRY(draw_polyline(*entities, points));
  }
  // The ids are copied out first, because erasing changes the very container that the loop walks
  // through.
  std::vector<EntityId> faces;
  for (const auto& [id, face] : entities->faces) faces.emplace_back(id);
  QM_TRY(erase_geometry(*entities, faces));  // Closed outlines made faces; the boundary is lines alone.
  const InstanceId instance = QM_TRY(add_instance(model, Owner::root(), group, Mat4{}));
  QM_TRY(set_entity_tag(model, Owner::root(), instance, site_tag));
  // Without a main direction worth setting, the axes the model already has are left alone.
  if (const auto axes = plot_drawing_axes(edges, site.origin)) model.annotations.axes = *axes;

  std::vector<std::string> ids;
  double area = 0;
  for (const geo::Parcel& parcel : site.plot) {
    ids.push_back(parcel.id);
    area += geo::parcel_area(parcel);
  }
  const std::string joined = join(ids, " + ");
  QM_TRY(set_attribute(model, group, "parcel", {joined}));
  QM_TRY(set_attribute(model, group, "parcels", text_list(ids)));
  // The stored area is rounded to 0.01 square metres, while the answer below is given the sum as
  // it was added up.
  QM_TRY(set_attribute(model, group, "area_m2", {round_to(area, 0.01)}));
  QM_TRY(set_attribute(model, group, "indicative", {true}));
  // `site` is const, but its credits are a reference, so this reaches the list that
  // build_site_model owns.
  site.credits.push_back(parcels_credit(site.request.region));
  return Json{{"id", joined}, {"ids", ids}, {"area", number_to_json(area)}, {"group", id_text(instance)}};
}

/// Where a point lies that is `east` and `north` metres (true directions) from (latitude, longitude), on the GPS
/// ellipsoid. Across a site of a few hundred metres it is right to well within a centimetre.
std::pair<double, double> moved_location(double latitude, double longitude, double east, double north) {
  constexpr double kEquatorRadius = 6'378'137, kFlattening = 1 / 298.257223563;
  constexpr double kSquaredEccentricity = kFlattening * (2 - kFlattening);
  const double phi = latitude * std::numbers::pi / 180;
  // w is the term shared by the ellipsoid's two radii of curvature: the one along the meridian
  // turns metres north into latitude, the other, shortened by cos(phi), turns metres east into
  // longitude. At latitude 51, 100 m north adds about 0.00090 degrees and 100 m east about
  // 0.00142.
  const double w = 1 - kSquaredEccentricity * std::sin(phi) * std::sin(phi);
  const double along_meridian = kEquatorRadius * (1 - kSquaredEccentricity) / (w * std::sqrt(w));
  const double across_meridian = kEquatorRadius / std::sqrt(w);
  return {latitude + north / along_meridian * 180 / std::numbers::pi,
          longitude + east / (across_meridian * std::cos(phi)) * 180 / std::numbers::pi};
}

EngineResult<> set_site_location(Session& session, const SiteFrame& site) {
  const MapCaptureArgs& request = site.request;
  Model& model = model_mut(session);
  GeoLocation& location = model.rendering.location;
  // Read before is_set is overwritten below, as it decides whether the time zone may be set.
  const bool was_set = location.is_set;
  location.name = request.label;
  location.north_angle = -meridian_convergence(request.region, request.latitude, request.longitude);
  // The location is that of the model's origin, the square's south-west corner, which lies apart from the address
  // in the grid; true north is turned from the grid's by the north angle.
  const Vec2 offset{site.origin.x - request.x, site.origin.y - request.y};
  const double turn = location.north_angle * std::numbers::pi / 180;
  // Turns the offset from grid directions to true ones. For a square of 100 m the corner lies at
  // (-50, -50) from the address; with a north angle of -1.45 degrees that becomes about 48.7 m
  // south and 51.3 m west.
  const double north = offset.x * std::sin(turn) + offset.y * std::cos(turn);
  const double east = offset.x * std::cos(turn) - offset.y * std::sin(turn);
  std::tie(location.latitude, location.longitude) = moved_location(request.latitude, request.longitude, east, north);
  // A model that already had a location keeps its time zone; only a first location gets this
  // default.
  if (!was_set) location.time_zone = 1.0;
  location.is_set = true;
  return {};
}

EngineResult<> write_site_record(Session& session, const SiteFrame& site) {
  Model& model = model_mut(session);
  const MapCaptureArgs& request = site.request;
  const WholeModel owner;
  // This entry doubles as the mark of a captured site: build_site_model refuses a model that has
  // it.
  QM_TRY(set_attribute(model, owner, "region", {std::string(word_of(request.region))}));
  QM_TRY(set_attribute(model, owner, "crs", {std::string(geo::photo_source(request.region).crs)}));
  QM_TRY(set_attribute(model, owner, "origin_x", {site.origin.x}));
  QM_TRY(set_attribute(model, owner, "origin_y", {site.origin.y}));
  QM_TRY(set_attribute(model, owner, "datum_z", {site.terrain ? site.datum_z : 0.0}));
  QM_TRY(set_attribute(model, owner, "side_m", {request.side}));
  QM_TRY(set_attribute(model, owner, "address", {request.label}));
  // Metres from the model's origin, not grid coordinates. As the square is centred on the address,
  // both come to half the side: 50 for a square of 100 m.
  QM_TRY(set_attribute(model, owner, "address_x", {request.x - site.origin.x}));
  QM_TRY(set_attribute(model, owner, "address_y", {request.y - site.origin.y}));
  // Copies the credits as they stand, so each step that adds one has to run before this record is
  // written.
  QM_TRY(set_attribute(model, owner, "credits", text_list(site.credits)));
  return {};
}

void look_down_on(Session& session, double side_inches) {
  Camera& camera = model_mut(session).camera;
  const double half = side_inches / 2;
  // Straight above the middle of the square. In a parallel projection this height does not set the
  // scale; ortho_height does.
  camera.eye = {half, half, 2 * side_inches};
  camera.target = {half, half, 0};
  // The view runs along z, so z cannot serve as the up direction; y puts north at the top.
  camera.up = {0, 1, 0};
  camera.projection = Projection::Parallel;
  // The view is 5 percent taller than the square, which leaves a margin of 2.5 percent of the side
  // above and below.
  camera.ortho_height = 1.05 * side_inches;
}

}  // namespace

// The result points into `grid`, so the download must live as long as the pointer is used. An
// absent grid gives null without a note; what kept it from coming is for the download's notes to
// say.
const geo::HeightGrid* usable_height_grid(const std::optional<geo::HeightGrid>& grid, std::vector<std::string>* notes) {
  if (!grid) return nullptr;
  const auto filled = static_cast<double>(std::ranges::count_if(grid->heights, [](float h) { return !std::isnan(h); }));
  // The test for an empty grid comes first to avoid dividing zero by zero. Of 100 cells, 20 with a
  // height are enough and 19 are not.
  if (!grid->heights.empty() && filled / static_cast<double>(grid->heights.size()) >= kLeastFilledShare) {
    return &*grid;
  }
  if (notes) notes->emplace_back("heights: too few cells with data; no terrain built");
  return nullptr;
}

double site_ground_inches(const SiteFrame& site, Vec2 point) {
  if (!site.terrain) return 0;
  const double h = geo::height_at(*site.terrain, point);
  // With a datum of 11.5 m, a grid height of 12.5 m becomes 1 m, or 39.37 inches. The fill height
  // is absolute like the grid's, so the datum is taken off both.
  return ((std::isnan(h) ? site.fill_z : h) - site.datum_z) * kInchesPerMeter;
}

// Each point is worked out from its own index, not from the one before, so part of a line gives
// the same points as the whole line would. With 4 pieces, indices 0 to 4 give five points, and 2
// to 4 those at 0.5, 0.75 and 1. `pieces` must not be zero; a `first` beyond `last` gives no
// points.
std::vector<Vec3> terrain_profile_points(Vec2 from, Vec2 to, std::size_t pieces, Vec2 origin,
                                         FunctionRef<double(Vec2)> ground, std::size_t first, std::size_t last) {
  std::vector<Vec3> points;
  for (std::size_t i = first; i <= last; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(pieces);
    const Vec2 at = from + (to - from) * t;
    points.push_back({(at.x - origin.x) * kInchesPerMeter, (at.y - origin.y) * kInchesPerMeter,
                      ground(at) + kProfileLift * kInchesPerMeter});
  }
  return points;
}

CommandResult build_site_model(Session& session, const MapCaptureArgs& request, const SiteDownload& download) {
  // Everything is placed in the model's root, so no group may be open for editing. This and the
  // next two refusals come before the first change to the model.
  if (!session.edit_path.empty()) return invalid("close the open group or component first");
  if (lookup_attribute(session.model.attributes, WholeModel{}, kSiteDictionary, "region")) {
    return invalid("this model already has a site from the map; start a New Garden to capture another");
  }
  // Buildings alone do not count: at least a photo, a terrain grid or a parcel must have come. The
  // reasons gathered while downloading become the message.
  if (!download.photo && !download.terrain && download.parcels.empty()) {
    return invalid("nothing could be fetched: " + join(download.notes, "; "));
  }

  // The download is const, so its notes are copied and added to here. The frame refers to both
  // lists, which therefore have to be declared before it and outlive it.
  std::vector<std::string> notes = download.notes, credits;
  const geo::SiteBox square = capture_square(request);
  SiteFrame site{.request = request,
                 .download = download,
                 .square = square,
                 .origin = {square.min_x, square.min_y},
                 .notes = notes,
                 .credits = credits};
  const double side_inches = request.side * kInchesPerMeter;

  QM_TRY(add_garden_tags(model_mut(session)));
  const TagId site_tag = QM_TRY(garden_tag(session.model, "Site"));
  const TagId terrain_tag = QM_TRY(garden_tag(session.model, "Terrain"));

  std::optional<SitePhoto> photo;
  if (download.photo) {
    photo = QM_TRY(add_site_photo(session, *download.photo, side_inches));
    // Points into `photo`, which must not be reset or assigned again while the frame is in use.
    site.photo = &photo->decoded.levels.at(0);
    credits.emplace_back(geo::photo_source(request.region).attribution);
  }
  const std::optional<MaterialId> photo_material = photo ? std::optional(photo->material) : std::nullopt;

  site.terrain = usable_height_grid(download.terrain, &notes);
  // No notes are passed, so a surface grid with too few heights is dropped silently, unlike the
  // terrain's.
  site.surface = usable_height_grid(download.surface, nullptr);
  // The photo is laid flat only when there is no terrain; otherwise add_site_terrain paints it on
  // the mesh.
  if (!site.terrain && photo) QM_TRY(add_flat_photo(session, photo->material, side_inches, site_tag));
  // Must come before the plot, the buildings and the trees, because it sets the datum and the fill
  // height that site_ground_inches works with.
  const Json terrain = site.terrain ? QM_TRY(add_site_terrain(session, site, photo_material, terrain_tag)) : Json();

  site.plot = plot_parcels(request, download, notes);
  const Json parcel = site.plot.empty() ? Json() : QM_TRY(add_plot_boundary(session, site, site_tag));

  // Both tags are put in the frame before the two placing steps, which get nothing but the session
  // and the frame.
  site.existing = QM_TRY(garden_tag(session.model, "Existing"));
  site.surroundings = QM_TRY(garden_tag(session.model, "Surroundings"));
  const PlacedCounts buildings = QM_TRY(place_existing_buildings(session, site));
  const PlacedCounts trees = QM_TRY(place_existing_trees(session, site));

  // Flattening waits until everything has been placed at the heights of the real ground, and
  // applies only if a terrain was built and the request did not ask for relief.
  const bool flatten = site.terrain && !request.relief;
  if (flatten) QM_TRY(flatten_relief(session));
  QM_TRY(set_site_location(session, site));
  QM_TRY(write_site_record(session, site));
  look_down_on(session, side_inches);

  // Parts that were not made appear as null in the answer: the photo, the terrain or the parcel.
  return Json{{"region", word_of(request.region)},
              {"bbox", bbox_to_json(square)},
              {"origin", {number_to_json(site.origin.x), number_to_json(site.origin.y)}},
              {"photo", download.photo ? Json{{"pixels", capture_photo_pixels(request)},
                                              {"resolution", number_to_json(request.resolution)}}
                                       : Json()},
              {"terrain", terrain},
              {"parcel", parcel},
              {"existing", {{"buildings", buildings.on_plot}, {"trees", trees.on_plot}}},
              {"surroundings", {{"buildings", buildings.beyond}, {"trees", trees.beyond}}},
              {"relief", !flatten},
              {"notes", notes},
              {"credits", credits}};
}

}  // namespace qm
