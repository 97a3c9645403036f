/*
 * Builds terrain groups and applies smoove, stamp and drape edits to existing terrain. The editing
 * functions share one pattern: convert the open context's points and lengths into the terrain's
 * frame, fetch the terrain's container for writing, then call the model's operation on it. New
 * terrain instead becomes a definition that is filled first and placed as an instance afterwards.
 */
#include "engine/editing/sandbox.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/terrain/drape.h"
#include "model/terrain/smoove.h"
#include "model/terrain/stamp.h"
#include "model/terrain/terrain_generators.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// Limits the segments gathered for one command, not the ids passed in.
constexpr std::size_t kMaxSegments = 100'000;

bool is_imperial(LengthUnit unit) { return unit == LengthUnit::Inch || unit == LengthUnit::Foot; }

}  // namespace

// Inches in both cases: 3 m × 39.3700787 is 118.110236.
double default_terrain_span(LengthUnit unit) { return is_imperial(unit) ? 120 : 118.11023622047244; }

double default_ramp_width(LengthUnit unit) { return is_imperial(unit) ? 36 : kInchesPerMeter; }

EngineResult<TerrainGroup> build_terrain_group(Session& session, const TerrainMesh& mesh, const Mat4& placement) {
  // Checked before the model is touched. A placement without an inverse would flatten the terrain,
  // and points could not be carried back into its frame.
  if (!mat4_is_finite(placement) || !mat4_inverse(placement)) return failed("invalid placement");
  Model& model = model_mut(session);
  const DefinitionId definition = QM_TRY(add_definition(model, "Terrain", DefinitionKind::Group));
  Entities& terrain = QM_TRY(definition_mut(model, definition))->entities;
  QM_TRY(import_terrain_geometry(terrain, mesh));
  const std::size_t faces = terrain.faces.size();
  if (faces == 0) return failed("the terrain has no faces");
  const InstanceId instance = QM_TRY(add_instance(model, edit_context(session), definition, placement));
  commit_change(session, {.instances = {instance}});
  return TerrainGroup{instance, faces};
}

EngineResult<TerrainGroup> grid_terrain_group(Session& session, const Vec3& origin, const Vec3& direction, double width,
                                              double depth, double spacing) {
  const TerrainMesh mesh = QM_TRY(terrain_from_grid(width, depth, spacing));
  // Only the plan part of the direction counts: (3, 4, 7) has plan length 5, giving u = (0.6, 0.8,
  // 0) and the depth axis (-0.8, 0.6, 0), a quarter turn to the left.
  const double plan_length = std::hypot(direction.x, direction.y);
  const Vec3 u{direction.x / plan_length, direction.y / plan_length, 0};
  // The division comes first, so this test also catches what a zero length makes of u; a vertical
  // direction such as (0, 0, 5) ends here.
  if (!std::isfinite(plan_length) || plan_length < 1e-12 || !is_finite(u) || !is_finite(origin)) {
    return failed("the grid direction must be horizontal");
  }
  return build_terrain_group(session, mesh, mat4_from_axes(origin, u, {-u.y, u.x, 0}, kUnitZ));
}

EngineResult<Entities*> terrain_entities_mut(Session& session, const TerrainFrame& frame) {
  return QM_TRY(entities_of_mut(model_mut(session), frame.owner));
}

EngineResult<std::size_t> smoove_in_frame(Session& session, const TerrainFrame& frame, const Vec3& centre,
                                          double radius, double height) {
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  // Centre, radius and height each have their own conversion, because a position, a horizontal
  // length and a vertical one change differently between frames.
  return QM_TRY(smoove_terrain(*terrain, transform_point(frame, centre), transform_axis_scale(frame, radius),
                               transform_height(frame, height)));
}

EngineResult<std::size_t> stamp_in_frame(Session& session, const TerrainFrame& frame, std::span<const Vec3> outline,
                                         double offset, double level) {
  // Also guards `local.front()` below, which needs at least one point.
  if (outline.empty()) return failed("the footprint has no outline");
  std::vector<Vec3> local;
  local.reserve(outline.size());
  // The points' own z is dropped for `level`, so the outline is flat before it is converted. That
  // lets the first converted point give the pad height for all of them, provided the frame keeps
  // level planes level.
  for (const Vec3& point : outline) local.push_back(transform_point(frame, {point.x, point.y, level}));
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  return QM_TRY(stamp_footprint(*terrain, local, transform_axis_scale(frame, offset), local.front().z));
}

EngineResult<std::vector<Segment>> edge_segments(const Session& session, std::span<const EntityId> ids,
                                                 std::string_view command, std::string_view none) {
  const Entities& context = open_entities(session);
  std::vector<Segment> segments;
  for (const EntityId& id : ids) {
    const EdgeId* edge = std::get_if<EdgeId>(&id);
    // Other kinds of entity and edges not found in the context are passed over silently; it
    // becomes an error only when nothing remains. An id given twice yields its segment twice.
    if (!edge) continue;
    if (const std::optional<Segment> ends = edge_points(context, *edge)) segments.push_back(*ends);
  }
  if (segments.empty()) return invalid_params(command, none);
  if (segments.size() > kMaxSegments) return invalid_params(command, fmt::format("at most {} edges", kMaxSegments));
  return segments;
}

EngineResult<std::vector<EdgeId>> drape_in_frame(Session& session, const TerrainFrame& frame,
                                                 std::span<const Segment> segments) {
  std::vector<Segment> local;
  local.reserve(segments.size());
  for (const Segment& segment : segments) {
    // Both ends are converted in full, height included, and the order of the segments is kept.
    local.push_back({transform_point(frame, segment.a), transform_point(frame, segment.b)});
  }
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  return QM_TRY(drape_edges(*terrain, local));
}

}  // namespace qm
