/*
 * Builds garden elements as groups from terrain meshes and reads terrain faces back as meshes. A
 * mesh first becomes a group definition of its own. For an element that definition then gets its
 * garden information and an instance under the frame's transform, while a part is placed inside
 * the definition of an element that must already exist. Meshes stay in the frame's coordinates
 * throughout, so no point is converted on the way. The small functions at the top supply defaults
 * and lifts in inches.
 */
#include "engine/editing/hardscape_element.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/edit_context.h"
#include "engine/session.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/core/model.h"
#include "model/core/tolerances.h"
#include "model/terrain/terrain_faces.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

// Looked up by the numeric value of `AreaType`, so the rows must keep the order of its
// enumerators. Thicknesses are inches: 5 cm / 2.54 = 1.9685.
constexpr AreaDefaults kAreaDefaults[]{
    {"Gravel", 1.968503937007874},         // path: 5 cm
    {"Paving Slabs", 2.3622047244094486},  // paving: 6 cm
    {"Paving Slabs", 2.3622047244094486},  // patio
    {"Bark Mulch", 1.968503937007874},     // planting bed
    {"Lawn", 0},
    {"Decking", 5.905511811023622},  // 15 cm
    {"Pond Water", 0},
};
// Compares counts only. A type that is added to the word table without a row here stops the build;
// the order of the rows is left to whoever edits them.
static_assert(std::size(kAreaDefaults) == std::size(Words<AreaType>::table));

EngineResult<DefinitionId> group_of(Session& session, std::string_view name, const TerrainMesh& mesh) {
  Model& model = model_mut(session);
  const DefinitionId definition = QM_TRY(add_definition(model, name, DefinitionKind::Group));
  Entities& entities = QM_TRY(definition_mut(model, definition))->entities;
  QM_TRY(import_terrain_geometry(entities, mesh));
  return definition;
}

}  // namespace

AreaDefaults area_defaults(AreaType type) { return kAreaDefaults[static_cast<std::size_t>(type)]; }

double default_pond_depth(PondKind kind) {
  constexpr double kNaturalDepth = 31.496062992125985;  // 0.8 m
  constexpr double kFormalDepth = 47.24409448818898;    // 1.2 m
  return kind == PondKind::Formal ? kFormalDepth : kNaturalDepth;
}

// The floor is applied after the conversion, so it is measured in the frame's units: a lift of 0
// comes out as 0.002 however the terrain is scaled.
double lift_in_frame(const TerrainFrame& frame, double lift) {
  constexpr double kMinLift = 0.002;
  return std::max(transform_axis_scale(frame, lift), kMinLift);
}

EngineResult<HardscapeElement> build_hardscape_element(Session& session, const TerrainFrame& frame,
                                                       std::string_view name, const TerrainMesh& mesh,
                                                       const GardenInfo& info) {
  const DefinitionId definition = QM_TRY(group_of(session, name, mesh));
  ComponentDefinition* made = QM_TRY(definition_mut(model_mut(session), definition));
  // Checked before the instance is added, so that a group without faces is never placed.
  if (made->entities.faces.empty()) return failed("{}: nothing to build", name);
  made->garden = info;
  const InstanceId instance =
      QM_TRY(add_instance(model_mut(session), edit_context(session), definition, frame.transform));
  return HardscapeElement{instance, definition};
}

EngineResult<> add_element_part(Session& session, DefinitionId element, std::string_view name,
                                const TerrainMesh& mesh) {
  const DefinitionId part = QM_TRY(group_of(session, name, mesh));
  // The default transform leaves the part in the element's own coordinates, so it follows wherever
  // the element's instance goes.
  QM_TRY(add_instance(model_mut(session), Owner{element}, part, Mat4{}));
  return {};
}

EngineResult<TerrainMesh> terrain_mesh_of_frame(const Session& session, const TerrainFrame& frame, const Aabb2& reach) {
  const Entities* entities = QM_TRY(entities_of(session.model, frame.owner));
  if (entities->faces.empty()) return failed("the terrain has no faces");
  // The box runs over the whole height range, so that only x and y decide which faces are met.
  const Aabb box{at_height(reach.min, -kMaxCoordinate), at_height(reach.max, kMaxCoordinate)};
  const std::vector<FaceId> faces = reach.empty() ? std::vector<FaceId>{} : index_query_box(*entities, box, kTolerance);
  TerrainMesh mesh = QM_TRY(terrain_mesh_from_faces(*entities, faces));
  orient_terrain_triangles(mesh);
  return mesh;
}

EngineResult<> append_terrain_mesh(TerrainMesh& into, const TerrainMesh& from) {
  // Taken before any point is added: point i of `from` becomes base + i. With 4 points in `into`,
  // triangle {0, 1, 2} is appended as {4, 5, 6}.
  const auto base = static_cast<std::uint32_t>(into.points.size());
  // Tested up front, so that an append over the limit leaves `into` as it was.
  if (into.points.size() + from.points.size() > kMaxTerrainPoints) {
    return fail(CommandError(ModelError::limit_exceeded("terrain points")));
  }
  // The polygons of `from` are numbered on after those of `into`, so that each stays one face of its own.
  std::uint32_t polygons = 0;
  // Finds the first free number, not the count of polygons. If `into` uses 0 and 2, the result is
  // 3, and polygon 0 of `from` becomes 3.
  for (std::size_t i = 0; i < into.triangles.size(); ++i) {
    if (const std::uint32_t polygon = terrain_triangle_polygon(into, i); polygon != kOwnPolygon) {
      polygons = std::max(polygons, polygon + 1);
    }
  }
  for (const Vec3& p : from.points) QM_TRY(add_terrain_point(into, p));
  for (std::size_t i = 0; i < from.triangles.size(); ++i) {
    const TriangleIndices& t = from.triangles[i];
    const std::uint32_t polygon = terrain_triangle_polygon(from, i);
    // `kOwnPolygon` marks a triangle that belongs to no shared polygon, so it is passed on without
    // the shift.
    QM_TRY(add_terrain_triangle(into, {t[0] + base, t[1] + base, t[2] + base}, terrain_triangle_attrs(from, i),
                                terrain_triangle_face(from, i),
                                polygon == kOwnPolygon ? kOwnPolygon : polygon + polygons));
  }
  // The pairs are point indices too, and need the same shift as the triangles to stay on their
  // sides.
  for (const auto& [pair, attrs] : from.edge_attrs) {
    into.edge_attrs[terrain_pair(pair.first + base, pair.second + base)] = attrs;
  }
  return {};
}

}  // namespace qm
