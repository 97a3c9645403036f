/*
 * Builds model geometry for a site: groups for buildings from their roof pieces, a flat rectangle
 * that carries a photo, and drawing axes that follow the lines of a plot. Roof pieces and plot
 * lines come in metres and are turned into inches relative to `origin`, so both need the same
 * origin to line up. The building and photo functions write to the session's model, while the axes
 * are only computed and returned.
 */
#include "engine/cmd/site_geometry.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/session.h"
#include "geom/grid_vote.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/edit/draw.h"
#include "model/edit/faces.h"
#include "model/edit/import.h"
#include "model/edit/indexed_mesh.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"
#include "model/view/annotations.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kQuarterTurn = std::numbers::pi / 2;
constexpr double kAxisTolerance = 0.03490658503988659;  // 2° in radians.

/// The solid of one roof piece, in model inches.
ModelResult<IndexedMesh> roof_piece_mesh(const geo::RoofPart& piece, Vec2 origin) {
  IndexedMesh mesh;
  for (const std::vector<Vec3>& polygon : geo::roof_faces(piece.outline, piece.shape)) {
    std::vector<Vec3> points;
    for (const Vec3& p : polygon) {
      // The horizontal position is taken relative to `origin` before scaling; the height is only
      // scaled and keeps its zero level.
      points.push_back({(p.x - origin.x) * kInchesPerMeter, (p.y - origin.y) * kInchesPerMeter, p.z * kInchesPerMeter});
    }
    QM_TRY(add_indexed_polygon(mesh, points));
  }
  return mesh;
}

ModelResult<> import_roof_piece(Model& model, DefinitionId into, const geo::RoofPart& piece, Vec2 origin) {
  const IndexedMesh mesh = QM_TRY(roof_piece_mesh(piece, origin));
  Entities& entities = *QM_TRY(entities_of_mut(model, Owner{into}));
  QM_TRY(import_indexed_mesh(entities, mesh));
  return {};
}

/// `angle` folded into [−45°, 45°).
double folded(double angle) {
  // Shifting by 45° before the remainder centres the range on zero: 100° gives 145 mod 90 = 55,
  // then 10°. `fmod` keeps the sign, so −50° gives −5, is lifted to 85 and ends as 40°.
  double a = std::fmod(angle + kQuarterTurn / 2, kQuarterTurn);
  if (a < 0) a += kQuarterTurn;
  return a - kQuarterTurn / 2;
}

}  // namespace

EngineResult<DefinitionId> building_definition(Session& session, std::string_view name,
                                               const std::vector<geo::RoofPart>& pieces, Vec2 origin) {
  Model& model = model_mut(session);
  const DefinitionId outer = QM_TRY(add_definition(model, name, DefinitionKind::Group));
  std::vector<DefinitionId> made{outer};
  const auto build = [&]() -> EngineResult<> {
    // A single piece goes straight into the building's group; several become groups of their own,
    // placed in it as instances. With no pieces the group stays empty and the check below fails
    // the build.
    if (pieces.size() == 1) {
      QM_TRY(import_roof_piece(model, outer, pieces.front(), origin));
    } else {
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        const DefinitionId part =
            QM_TRY(add_definition(model, fmt::format("{}, part {}", name, i + 1), DefinitionKind::Group));
        // Noted before the import, so a part whose import fails is erased too: a failure in piece
        // 2 of 3 removes the outer group and two parts.
        made.push_back(part);
        QM_TRY(import_roof_piece(model, part, pieces[i], origin));
        QM_TRY(add_instance(model, Owner{outer}, part, Mat4{}));
      }
    }
    const Entities& entities = *QM_TRY(entities_of_mut(model, Owner{outer}));
    if (entities.faces.empty() && entities.instances.empty()) return failed("no faces");
    return {};
  };
  if (auto built = build(); !built) {
    // The part groups go too: nothing places them once their building is gone.
    for (const DefinitionId id : made) model.definitions.erase(id);
    return fail(std::move(built).error());
  }
  return outer;
}

EngineResult<> paint_with_site_photo(Session& session, Owner owner, MaterialId material) {
  Model& model = model_mut(session);
  std::vector<FaceId> faces;
  // The ids are collected first because the loop below changes the entities as it goes; it also
  // fetches them anew after setting each material.
  for (const auto& [id, face] : QM_TRY(entities_of_mut(model, owner))->faces) faces.push_back(id);
  for (const FaceId id : faces) {
    QM_TRY(set_entity_material(model, owner, id, FaceSide::Front, material));
    Entities& entities = *QM_TRY(entities_of_mut(model, owner));
    const Face& face = entities.faces.at(id);
    std::vector<Vec3> points;
    std::vector<Vec2> coords;
    for (const Vec3& point : loop_points(entities, face.outer)) {
      points.push_back(point);
      // Using x and y as texture coordinates lays the photo on the faces straight from above,
      // whatever their slope.
      coords.push_back({point.x, point.y});
    }
    if (const auto map = uv_map_from_coords(points, coords, face.plane.normal)) {
      QM_TRY(set_face_uv(entities, id, FaceSide::Front, map));
    }
  }
  return {};
}

EngineResult<DefinitionId> flat_photo_definition(Session& session, std::string_view name, double width, double depth,
                                                 MaterialId material) {
  Model& model = model_mut(session);
  const DefinitionId group = QM_TRY(add_definition(model, name, DefinitionKind::Group));
  Entities* entities = QM_TRY(entities_of_mut(model, Owner{group}));
  const Vec3 corners[]{{0, 0, 0}, {width, 0, 0}, {width, depth, 0}, {0, depth, 0}, {0, 0, 0}};
  QM_TRY(draw_polyline(*entities, corners));
  // A face drawn on the ground looks down, as ground faces do; the photo is seen from above.
  std::vector<FaceId> downward;
  for (const auto& [id, face] : entities->faces) {
    if (face.plane.normal.z < 0) downward.push_back(id);
  }
  // Turned after the search, not while iterating over the faces, and before the painting, which
  // puts the photo on the front side.
  for (const FaceId face : downward) QM_TRY(reverse_face(*entities, face));
  QM_TRY(paint_with_site_photo(session, Owner{group}, material));
  return group;
}

std::optional<DrawingAxes> plot_drawing_axes(std::span<const std::pair<Vec2, Vec2>> segments, Vec2 origin) {
  std::vector<WeightedAngle> directions;
  Vec2 low{INFINITY, INFINITY};
  for (const auto& [a, b] : segments) {
    // The smallest x and y are taken separately, so the corner need not lie on a line: (0, 5) to
    // (5, 0) gives (0, 0).
    low = {std::min({low.x, a.x, b.x}), std::min({low.y, a.y, b.y})};
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Folding lets perpendicular lines support the same grid: 10° and 100° both count as 10°,
    // weighted by their length.
    if (std::isfinite(length) && length > 0.000001)
      directions.push_back({folded(std::atan2(b.y - a.y, b.x - a.x)), length});
  }
  const std::optional<GridVote> vote = grid_vote(directions, kAxisTolerance);
  // Less than a metre of lines along one direction sets no grid.
  if (!vote || vote->score < 1) return std::nullopt;
  const double best_angle = vote->angle;
  const Vec3 corner{(low.x - origin.x) * kInchesPerMeter, (low.y - origin.y) * kInchesPerMeter, 0};
  const auto axes = make_drawing_axes(corner, {std::cos(best_angle), std::sin(best_angle), 0},
                                      {-std::sin(best_angle), std::cos(best_angle), 0});
  // Axes equal to the default ones are reported as none.
  if (!axes || *axes == DrawingAxes{}) return std::nullopt;
  return axes;
}

}  // namespace qm
