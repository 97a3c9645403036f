// The terrain relief: the garden shown on a flat plan, with the real ground kept, and raised back onto it.

#include "engine/cmd/relief_mode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/cmd/earthworks/earthworks.h"
#include "engine/cmd/hardscape/hardscape.h"
#include "engine/cmd/sandbox.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/terrain_frame.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/components/definitions.h"
#include "model/core/attributes.h"
#include "model/core/model.h"
#include "model/core/tags.h"
#include "model/edit/transform.h"
#include "model/garden/garden_project.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/stored_ground.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

// Terrain is recognised by this tag name, together with the conditions in `terrain_instances`.
constexpr std::string_view kTerrainTag = "Terrain";
/// How far above the lowest point of a group its footprint reaches, in inches: 1 cm.
constexpr double kFootprintReach = 0.3937007874015748;
// Stops the descent into nested groups, however deep they go.
constexpr int kMaxFollowDepth = 64;
constexpr std::size_t kMaxFootprintPoints = 200'000;

/// The commands that shape the real ground, which the flat plan refuses.
constexpr std::string_view kGroundShaping[]{
    // Looked up by `needs_relief_error`. A new command that shapes the ground has to be added
    // here, or it would run on the flat plan.
    kPondCommand,
    kPoolCommand,
    kGardenRampCommand,
    kGardenLevelCommand,
    kGardenGradeCommand,
    kGardenStepsCommand,
    kSandboxStampCommand,
    kGardenSmoothCommand,
    kGardenReliefCommand,
    kSandboxSmooveCommand,
    kTerrainSculptCommand,
    kGardenRaiseLowerCommand,
    kGardenReliefAreaCommand,
    kSandboxFromScratchCommand,
    kSandboxFromContoursCommand,
    kGardenRetainingWallCommand,
};

// `followed` counts top-level groups whose vertices were shifted one by one, and `terrains` those
// among them that carry the terrain tag. `moved` counts what was lifted as a whole, groups and
// loose pieces alike.
struct ReliefCounts {
  std::size_t terrains = 0;
  std::size_t followed = 0;
  std::size_t moved = 0;
};

/// How one top-level group goes with the ground.
struct Follow {};
// Keeps its shape and moves by the ground's height at one point.
struct RigidAt {
  Vec2 point;
};
// Keeps its shape and moves by the lowest ground found under its footprint.
struct RigidOver {
  std::vector<Vec2> footprint;
};
using ReliefPlacement = std::variant<Follow, RigidAt, RigidOver>;

bool has_faces(const Model& model, DefinitionId id) {
  const ComponentDefinition* definition = find_definition(model, id);
  return definition && !definition->entities.faces.empty();
}

// Looks at top-level groups only. A tilted group is left out: its local vertical isn't the
// world's, and the shifting of vertices works along the vertical.
std::vector<InstanceId> terrain_instances(const Model& model, TagId tag) {
  std::vector<InstanceId> found;
  for (const auto& [id, instance] : model.root.instances) {
    if (instance.tag == tag && transform_keeps_horizontal(instance.transform) &&
        has_faces(model, instance.definition)) {
      found.push_back(id);
    }
  }
  return found;
}

// With a stored ground the relief can always be switched back on, so terrain is looked for only
// when there is none. An empty result means the command is available.
Refusal relief_available(const Session& session) {
  if (session.model.ground) return std::nullopt;
  const std::optional<TagId> tag = find_tag(session.model.tags, kTerrainTag);
  if (!tag || terrain_instances(session.model, *tag).empty()) return "the model has no terrain";
  return std::nullopt;
}

/// The passes of one switch: the ground's heights and what has followed them.
class ReliefShift {
 public:
  // `sign` is -1 to lower onto the plan and +1 to raise back. The heights come from the mesh
  // passed in and not from the model, so they stay the same while the terrain itself is being
  // shifted.
  ReliefShift(Session& session, const TerrainMesh& ground, double sign)
      : session_(session),
        index_(ground),
        sign_(sign),
        counts_(placement_counts(session.model)),
        terrain_tag_(find_tag(session.model.tags, kTerrainTag)) {}

  // Groups go first, then the edges and faces that lie loose at the top level. The first error
  // ends the run.
  EngineResult<ReliefCounts> run() {
    for (const InstanceId id : session_.model.root.instances.ids()) QM_TRY(place_instance(id));
    QM_TRY(move_loose_geometry());
    return result_;
  }

 private:
  // Empty where the ground doesn't reach; callers then leave the thing where it is.
  std::optional<double> height(Vec2 at) const {
    const auto found = index_.height(at);
    return found ? std::optional(found->second) : std::nullopt;
  }

  /// The lowest ground under any of the points; not-a-number never wins.
  std::optional<double> lowest_height(std::span<const Vec2> points) const {
    std::optional<double> lowest;
    for (const Vec2 point : points) {
      const std::optional<double> h = height(point);
      if (h && !std::isnan(*h) && (!lowest || *h < *lowest)) lowest = h;
    }
    return lowest;
  }

  // Following the ground rewrites the vertices of a definition. With a second placement elsewhere,
  // the shape made for one place would show up in the other too, so such groups are moved rigidly.
  bool used_once(DefinitionId id) const {
    const auto found = counts_.find(id);
    return found != counts_.end() && found->second == 1;
  }

  // Three things make a group follow: garden data other than TerrainInfo, a "follows" attribute
  // that is the boolean true, or a "parcel" attribute with whatever value. TerrainInfo doesn't
  // count by itself, as terrain is recognised by its tag in `classify`.
  bool follows_by_its_kind(DefinitionId id) const {
    const ComponentDefinition* definition = find_definition(session_.model, id);
    if (!definition) return false;
    if (definition->garden && !std::holds_alternative<TerrainInfo>(*definition->garden)) return true;
    const Attributes& attributes = session_.model.attributes;
    const AttrValue* follows = lookup_attribute(attributes, id, "quillmere.relief", "follows");
    if (const bool* flag = follows ? std::get_if<bool>(&follows->value) : nullptr; flag && *flag) return true;
    return lookup_attribute(attributes, id, kSiteDictionary, "parcel") != nullptr;
  }

  void collect_points(DefinitionId id, const Mat4& placement, int depth, std::vector<Vec3>& points) const {
    // The point limit is tested on entry and again for each definition, so the total can pass
    // 200,000 by what one more definition adds. It bounds the work and isn't an exact size.
    if (depth > kMaxFollowDepth || points.size() >= kMaxFootprintPoints) return;
    const ComponentDefinition* definition = find_definition(session_.model, id);
    if (!definition) return;
    std::size_t taken = 0;
    for (const auto& [vertex_id, vertex] : definition->entities.vertices) {
      if (++taken > kMaxFootprintPoints) break;
      points.push_back(mat4_transform_point(placement, vertex.position));
    }
    for (const auto& [instance_id, nested] : definition->entities.instances) {
      // The parent's placement stands on the left, so the points come out in world coordinates at
      // every depth.
      collect_points(nested.definition, placement * nested.transform, depth + 1, points);
    }
  }

  // Following needs all three: a definition used once, a placement that stays horizontal, and a
  // reason to follow. Anything else stays rigid.
  ReliefPlacement classify(const ComponentInstance& instance) const {
    const bool on_terrain_tag = terrain_tag_ && instance.tag == *terrain_tag_;
    if (used_once(instance.definition) && transform_keeps_horizontal(instance.transform) &&
        (on_terrain_tag || follows_by_its_kind(instance.definition))) {
      return Follow{};
    }
    const Vec2 origin = mat4_transform_point(instance.transform, {}).xy();
    // A plant stands at its origin, so the ground there decides and the reach of its crown doesn't
    // matter.
    if (plant_of(session_.model, instance.definition)) return RigidAt{origin};
    std::vector<Vec3> points;
    collect_points(instance.definition, instance.transform, 0, points);
    double lowest = kInfinity;
    for (const Vec3& p : points) {
      if (!std::isnan(p.z)) lowest = std::min(lowest, p.z);
    }
    RigidOver over;
    for (const Vec3& p : points) {
      // Keeps the points the thing stands on: with the lowest at 10 inches, those up to about
      // 10.39 count. A table thus rests on the ends of its legs, not on the ground under its whole
      // top. Points with a height that is not a number fail the comparison.
      if (p.z <= lowest + kFootprintReach) over.footprint.push_back(p.xy());
    }
    // A group without usable points, such as an empty one, goes by its origin.
    if (over.footprint.empty()) return RigidAt{origin};
    return over;
  }

  /// Moves things of a container up or down by a world height.
  static EngineResult<> lift(Entities& entities, const EntitySet& things, double dz) {
    QM_TRY(transform_geometry(entities, things, mat4_translation({0, 0, dz})));
    return {};
  }

  EngineResult<> place_instance(InstanceId id) {
    const ComponentInstance* record = instance_by_id(session_.model.root, id);
    if (!record) return {};
    // A copy, because the edits below may move or replace the stored record.
    const ComponentInstance instance = *record;
    const ReliefPlacement placement = classify(instance);
    if (std::holds_alternative<Follow>(placement)) {
      QM_TRY(follow(instance.definition, instance.transform));
      ++result_.followed;
      if (terrain_tag_ && instance.tag == *terrain_tag_) ++result_.terrains;
      return {};
    }
    std::optional<double> h;
    if (const auto* at = std::get_if<RigidAt>(&placement)) {
      h = height(at->point);
    } else {
      h = lowest_height(std::get<RigidOver>(placement).footprint);
    }
    // No ground below, or ground at height zero: nothing moves and nothing is counted.
    if (!h || sign_ * *h == 0) return {};
    QM_TRY(lift(model_mut(session_).root, {.instances = {id}}, sign_ * *h));
    ++result_.moved;
    return {};
  }

  // Shifts each vertex by the ground's height at its own place, then deals with the nested groups.
  // `placement` leads from this definition to the world.
  EngineResult<> follow(DefinitionId id, const Mat4& placement) {
    // Each definition is shifted once in a run; a second pass would add the heights twice.
    if (!followed_.insert(id).second) return {};
    const std::optional<Mat4> inverse = mat4_inverse(placement);
    if (!inverse) return failed("a group with a degenerate placement");
    // Element 10 of the inverse is its vertical scale, which turns a world height into a local
    // one. In a group stretched to double height it is 0.5, so 12 inches of ground become 6 local
    // units.
    const double to_local = inverse->m[10];
    Entities* entities = QM_TRY(entities_of_mut(model_mut(session_), Owner{id}));
    // Vertices beyond the edge of the ground return nothing and stay where they are.
    QM_TRY(shift_vertices_vertically(*entities, [&](const Vec3& local) -> std::optional<double> {
      const std::optional<double> h = height(mat4_transform_point(placement, local).xy());
      return h ? std::optional(sign_ * *h * to_local) : std::nullopt;
    }));
    const ComponentDefinition* definition = find_definition(session_.model, id);
    if (!definition) return {};
    const std::vector<InstanceId> nested = definition->entities.instances.ids();
    for (const InstanceId nested_id : nested) {
      // The definition is looked up again in each round, since shifting the previous nested group
      // may have changed the model's storage.
      const ComponentInstance* record = instance_by_id(find_definition(session_.model, id)->entities, nested_id);
      if (!record) continue;
      const ComponentInstance instance = *record;
      const Mat4 world = placement * instance.transform;
      // No reason to follow is needed here: inside a group that follows, nested groups do so too
      // if their shape may be changed. The others move as a whole by the ground at their origin.
      if (used_once(instance.definition) && transform_keeps_horizontal(instance.transform)) {
        QM_TRY(follow(instance.definition, world));
        continue;
      }
      const std::optional<double> h = height(mat4_transform_point(world, {}).xy());
      if (!h) continue;
      // The nested group's transform is in this container's coordinates, so its shift must be a
      // local height as well.
      const double offset = sign_ * *h * to_local;
      if (offset == 0) continue;
      Entities* container = QM_TRY(entities_of_mut(model_mut(session_), Owner{id}));
      QM_TRY(lift(*container, {.instances = {nested_id}}, offset));
    }
    return {};
  }

  /// Loose top-level edges and faces, one piece for each connected set of edges.
  EngineResult<> move_loose_geometry() {
    const Entities& root = session_.model.root;
    // Joins vertices into connected sets: each points to a parent, and the one that is its own
    // parent stands for the set. A vertex not seen before starts as a set of its own.
    std::map<VertexId, VertexId> parent;
    const auto find = [&](VertexId v) {
      VertexId at = v;
      for (int steps = 0; steps < 999'999; ++steps) {
        const VertexId up = parent.try_emplace(at, at).first->second;
        if (up == at) break;
        at = up;
      }
      return at;
    };
    for (const auto& [id, edge] : root.edges) {
      const VertexId a = find(edge.v[0]);
      const VertexId b = find(edge.v[1]);
      // The smaller id always becomes the parent, so chains run downwards and can't form a loop.
      // Edges 5-7 and then 7-2 first give 7 the parent 5, then 5 the parent 2, and all three end
      // up in the set of 2.
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
    std::map<VertexId, EntitySet> pieces;
    for (const auto& [id, edge] : root.edges) pieces[find(edge.v[0])].edges.insert(id);
    for (const auto& [id, face] : root.faces) {
      const std::vector<VertexId> vertices = face_vertices(root, id);
      // One vertex is enough to place a face, because its boundary edges have already joined its
      // vertices into one set.
      if (!vertices.empty()) pieces[find(vertices.front())].faces.insert(id);
    }
    // All shifts are worked out before the first one is applied, as the loop above reads the same
    // container that `lift` changes.
    std::vector<std::pair<EntitySet, double>> moves;
    for (const auto& [root_vertex, piece] : pieces) {
      std::vector<Vec2> points;
      for (const EdgeId edge : piece.edges) {
        for (const VertexId v : root.edges.at(edge).v) points.push_back(root.vertices.at(v).position.xy());
      }
      const std::optional<double> h = lowest_height(points);
      if (h && sign_ * *h != 0) moves.emplace_back(piece, sign_ * *h);
    }
    for (const auto& [piece, dz] : moves) {
      QM_TRY(lift(model_mut(session_).root, piece, dz));
      ++result_.moved;
    }
    return {};
  }

  Session& session_;
  TerrainIndex index_;
  double sign_;
  std::unordered_map<DefinitionId, std::size_t> counts_;
  std::optional<TagId> terrain_tag_;
  std::set<DefinitionId> followed_;
  ReliefCounts result_;
};

EngineResult<ReliefCounts> shift_with_ground(Session& session, const TerrainMesh& ground, double sign) {
  bump_revisions(session);
  const ReliefCounts counts = QM_TRY(ReliefShift(session, ground, sign).run());
  bump_revisions(session);
  return counts;
}

// Gathers all terrain into one mesh, lowers everything by its heights and then stores the mesh as
// the ground. A stored ground means the plan is already flat, so a second call changes nothing and
// returns zero counts.
EngineResult<ReliefCounts> lower_onto_plan(Session& session) {
  const Model& model = session.model;
  if (model.ground) return ReliefCounts{};
  const std::optional<TagId> tag = find_tag(model.tags, kTerrainTag);
  const std::vector<InstanceId> terrains = tag ? terrain_instances(model, *tag) : std::vector<InstanceId>{};
  if (terrains.empty()) return failed("the model has no terrain to flatten (a group on tag Terrain)");
  TerrainMesh ground;
  for (const InstanceId id : terrains) {
    const ComponentInstance& instance = model.root.instances.at(id);
    // The definition exists and has faces: `terrain_instances` returned only such groups.
    const Entities& entities = find_definition(model, instance.definition)->entities;
    TerrainMesh local = QM_TRY(terrain_mesh_from_faces(entities, entities.faces.ids()));
    orient_terrain_triangles(local);
    const auto first = static_cast<std::uint64_t>(ground.points.size());
    // Tested before the points are added, so the joint mesh never grows past the limit.
    if (first + local.points.size() > kMaxTerrainPoints)
      return fail(CommandError(ModelError::limit_exceeded("terrain points")));
    // Points are brought into world coordinates, since the terrains may have different placements
    // but share one mesh and one set of heights.
    for (const Vec3& point : local.points) ground.points.push_back(mat4_transform_point(instance.transform, point));
    for (const TriangleIndices& t : local.triangles) {
      const auto offset = static_cast<std::uint32_t>(first);
      // Each terrain numbers its points from zero. If 100 points are already there, the triangle
      // {0, 1, 2} becomes {100, 101, 102}.
      QM_TRY(add_terrain_triangle(ground, {t[0] + offset, t[1] + offset, t[2] + offset}));
    }
  }
  if (ground.triangles.empty()) return failed("the terrain has no faces");
  const ReliefCounts counts = QM_TRY(shift_with_ground(session, ground, -1));
  // Stored last, because the presence of a ground is what marks the model as flat: if the shift
  // fails, that mark isn't set.
  QM_TRY(set_ground(model_mut(session), ground_from_mesh(ground)));
  return counts;
}

// The reverse of `lower_onto_plan`: the same stored heights are added instead of subtracted. The
// ground is removed only after the shift has succeeded, so a failure doesn't lose the heights.
EngineResult<ReliefCounts> restore_relief(Session& session) {
  if (!session.model.ground) return ReliefCounts{};
  const TerrainMesh ground = QM_TRY(mesh_from_ground(*session.model.ground));
  const ReliefCounts counts = QM_TRY(shift_with_ground(session, ground, +1));
  QM_TRY(set_ground(model_mut(session), std::nullopt));
  return counts;
}

// `off` tells that the plan is flat now, and it is also the default for "on", which makes a call
// without arguments a switch. On a flat plan `on` becomes true and the relief is restored.
CommandResult toggle_relief(Session& session, const Args& args) {
  const bool off = session.model.ground.has_value();
  const bool on = QM_TRY(args.flag_or("on", off));
  // The wanted state is already there, so the model is left untouched, even while a group is open.
  if (on == !off) return Json{{"on", on}, {"changed", false}};
  // The shift works from the top level down through the whole model, so it isn't started while a
  // group is being edited.
  if (!session.edit_path.empty()) return args.invalid("close the open group or component first");
  const ReliefCounts counts = QM_TRY(on ? restore_relief(session) : lower_onto_plan(session));
  return Json{{"on", on},
              {"changed", true},
              {"terrains", counts.terrains},
              {"followed", counts.followed},
              {"moved", counts.moved}};
}

}  // namespace

// Returns the reason for a refusal, or nothing when the command may run. While the relief is
// shown, no command is refused here.
Refusal needs_relief_error(const Session& session, std::string_view command) {
  if (!session.model.ground) return std::nullopt;
  if (std::ranges::find(kGroundShaping, command) == std::end(kGroundShaping)) return std::nullopt;
  return "this shapes the real ground: turn on View ▸ Terrain Relief first";
}

bool relief_shown(const Model& model) { return !model.ground.has_value(); }

// For callers that need the flat plan but not the counts. It succeeds without a change when the
// plan is already flat, and fails when there is no terrain.
EngineResult<> flatten_relief(Session& session) {
  QM_TRY(lower_onto_plan(session));
  return {};
}

CommandList relief_commands() {
  return {
      {.id = kToggleReliefCommand,
       .label = "Terrain Relief",
       .menu = {"View", "Terrain Relief"},
       .aliases = {"relief", "flat_plan"},
       .doc = R"({"on"?: true|false (default: switch)} — off: the terrain and everything on it lowered onto a flat )"
              R"(plan, the ground kept; on: raised back onto the ground → {"on", "changed", "terrains", "followed", )"
              R"("moved"})",
       .enabled = relief_available,
       .run = toggle_relief,
       .changes_model = true},
  };
}

}  // namespace qm
