// Terrain groups: making them from contours or as a flat grid, and shaping them.

#include "engine/editing/sandbox.h"

#include <cmath>

#include "engine/cmd/sandbox.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/terrain_frame.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/components/base_outline.h"
#include "model/core/model.h"
#include "model/terrain/add_detail.h"
#include "model/terrain/flip_edge.h"
#include "model/terrain/terrain_generators.h"
#include "model/topology/lookups.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Backs the commands that create terrain groups and the ones that reshape existing terrain. The
// creating handlers build a new group from contour edges or a flat grid. The shaping handlers
// first resolve a `TerrainFrame`, which says whose entities are edited and converts points into
// their coordinates, and then pass it to an editing function. Each handler returns at the first
// failed step, so arguments are checked ahead of the edit that depends on them. Replies name the
// terrain and what was moved or made.
constexpr std::size_t kMaxContourEdges = 100'000;
// Limits the faces taken from the selection or from the whole terrain; an explicit `faces` list is
// held to `kMaxListArgument` instead.
constexpr std::size_t kMaxDetailFaces = 100'000;
constexpr double kMinSpacing = 0.001;
constexpr double kMinRadius = 0.001;
constexpr double kMaxSize = 1e9;

Json group_json(const TerrainGroup& group) { return Json{{"group", group.instance}, {"faces", group.faces}}; }

// Works on edge end points looked up in the open collection, so the heights of the contours come
// straight from the drawn edges. The mesh is computed in full before any group is built, so
// contours that cannot be triangulated add nothing to the model.
CommandResult sandbox_from_contours(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  const std::optional<double> spacing = QM_TRY(args.optional_length("spacing"));
  // An omitted spacing is passed on as empty, which leaves the contour segments as drawn. The
  // bound is exclusive: 0.001 itself is refused, and so is NaN.
  if (spacing && !(*spacing > kMinSpacing)) return args.invalid("`spacing` must be positive");
  const Entities& context = open_entities(session);
  std::vector<Segment> segments;
  for (const EntityId& id : ids) {
    const EdgeId* edge = std::get_if<EdgeId>(&id);
    // Ids of other kinds are skipped, so a selection that mixes faces and edges still works. An
    // edge id that is not in the open collection fails the whole command instead.
    if (!edge) continue;
    const std::optional<Segment> ends = edge_points(context, *edge);
    if (!ends) return fail(CommandError(ModelError::missing_entity(*edge)));
    segments.push_back(*ends);
  }
  // Tested after the loop, because a list of ids can be non-empty and still hold no edges.
  if (segments.empty()) return args.invalid("select the contour lines (edges at their heights)");
  if (segments.size() > kMaxContourEdges) return args.invalid("at most {} contour edges", kMaxContourEdges);
  const TerrainMesh mesh = QM_TRY(terrain_from_contours(segments, spacing));
  return group_json(QM_TRY(build_terrain_group(session, mesh, Mat4{})));
}

// A bare number is used unchanged, while text goes through the length parser with the model's
// unit. The limit applies to the magnitude: -50 passes here, and 2e9 is refused. Any other JSON
// type leaves `size` empty and gives the same error.
EngineResult<double> size_element(const Args& args, const Json& value) {
  const std::optional<double> size = value.is_number()   ? std::optional(value.get<double>())
                                     : value.is_string() ? parse_length_value(value, args.unit())
                                                         : std::nullopt;
  if (!size || !std::isfinite(*size) || std::abs(*size) > kMaxSize) {
    return args.invalid("`size`: {} is not a length", value_preview(value));
  }
  return *size;
}

CommandResult sandbox_from_scratch(Session& session, const Args& args) {
  const Vec3 origin = QM_TRY(args.point("origin"));
  const Json* size = args.find("size");
  // The array type and the count of two are both established before the elements are indexed
  // below.
  if (!size || !size->is_array()) return args.invalid("`size` ([width, depth]) is required");
  if (size->size() != 2) return args.invalid("`size` must be [width, depth]");
  const double width = QM_TRY(size_element(args, (*size)[0]));
  const double depth = QM_TRY(size_element(args, (*size)[1]));
  // The default depends on the unit in use, so leaving out `spacing` gives a different grid in
  // metric and imperial models.
  const double spacing = QM_TRY(args.length_or("spacing", default_terrain_span(args.unit())));
  const Vec3 direction = QM_TRY(args.point_or("direction", kUnitX));
  return group_json(QM_TRY(grid_terrain_group(session, origin, direction, width, depth, spacing)));
}

// The height has no sign check because a negative one lowers the ground. The radius must exceed
// 0.001, as the falloff is spread across it.
CommandResult sandbox_smoove(Session& session, const Args& args) {
  const TerrainFrame frame = QM_TRY(resolve_terrain_arg(session, args, "group"));
  const Vec3 centre = QM_TRY(args.point("center"));
  const double radius = QM_TRY(args.length("radius"));
  const double height = QM_TRY(args.length("height"));
  if (!(radius > kMinRadius)) return args.invalid("`radius` must be positive");
  const std::size_t moved = QM_TRY(smoove_in_frame(session, frame, centre, radius, height));
  return Json{{"group", entity_ref_json_or_null(frame)}, {"moved", moved}};
}

CommandResult sandbox_stamp(Session& session, const Args& args) {
  // Anything but a text that parses as a group id ends up empty, so a missing, numeric or
  // malformed footprint gets one shared error.
  const Json* footprint_value = args.find("footprint");
  const std::optional<InstanceId> footprint = footprint_value && footprint_value->is_string()
                                                  ? parse_id<InstanceId>(footprint_value->get<std::string>())
                                                  : std::nullopt;
  if (!footprint) return args.invalid(R"(`{}` (a group id like "i3") is required)", "footprint");
  const TerrainFrame frame = QM_TRY(resolve_terrain_arg(session, args, "terrain"));
  // `frame.instance` may be empty, and an empty optional never equals a footprint that has a
  // value, so this refuses only a terrain that resolved to that very group.
  if (frame.instance == footprint) return args.invalid("the footprint and the terrain must be different groups");
  const double offset = QM_TRY(args.length_or("offset", default_ramp_width(args.unit())));
  if (offset < 0) return args.invalid("`offset` must not be negative");
  // The outline has to be found before the heights are read, since its base is the default height
  // of the pad.
  const std::optional<BaseOutline> outline = instance_base_outline(session.model, edit_context(session), *footprint);
  if (!outline) return failed("the footprint group has no outline in plan");
  const double height = QM_TRY(args.length_or("height", outline->base));
  const double dz = QM_TRY(args.length_or("dz", 0));
  // `dz` is added to whichever height applies. With a footprint base of 120 and `dz` -6 the pad
  // lies at 114; with `height` 100 given as well, it lies at 94.
  const std::size_t moved = QM_TRY(stamp_in_frame(session, frame, outline->points, offset, height + dz));
  return Json{{"terrain", entity_ref_json_or_null(frame)}, {"moved", moved}};
}

// The terrain is the named group or, failing that, the open one. At the top level with no
// `terrain` the command is refused, because the selection is read for the edges to project and not
// for the terrain.
CommandResult sandbox_drape(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  TerrainFrame frame;
  if (args.has("terrain")) {
    frame = QM_TRY(resolve_terrain_arg(session, args, "terrain"));
  } else if (!session.edit_path.empty()) {
    frame = open_context_frame(session);
  } else {
    return args.invalid(R"(`terrain` (the terrain group, like "i3") is required)");
  }
  // The lines are gathered as segments before the terrain is changed, so the drape works from
  // coordinates and not from edge ids while faces are being split.
  const std::vector<Segment> segments =
      QM_TRY(edge_segments(session, ids, args.command(), "select the edges to drape"));
  const std::vector<EdgeId> edges = QM_TRY(drape_in_frame(session, frame, segments));
  return Json{{"terrain", entity_ref_json_or_null(frame)}, {"edges", edges}};
}

/// The faces that the face variant of Add Detail refines.
EngineResult<std::vector<FaceId>> detail_faces(const Session& session, const Args& args, const TerrainFrame& frame,
                                               const Entities& terrain) {
  // Three sources are tried in order: the `faces` argument, the selection, then every face of the
  // terrain. An explicit list is returned as soon as it is read, so an empty array means no faces
  // and does not fall through to the whole terrain.
  std::vector<FaceId> faces;
  if (const Json* list = args.find("faces")) {
    if (!list->is_array()) return args.invalid("`faces` must be an array of face ids, got {}", value_preview(*list));
    if (list->size() > kMaxListArgument) return args.invalid("too many faces");
    for (const Json& element : *list) {
      // The type is tested before the text is read, so a number in the list becomes an error
      // message that quotes it. One bad element refuses the entire list.
      const std::optional<FaceId> face =
          element.is_string() ? parse_id<FaceId>(element.get<std::string>()) : std::nullopt;
      if (!face) return args.invalid(R"(`faces`: {} is not a face id like "f3")", value_preview(element));
      faces.push_back(*face);
    }
    return faces;
  }
  // Selected ids belong to the open collection, so they are used only when the frame names no
  // separate group; in another group the same ids could mean different faces.
  if (!frame.instance) faces.assign(session.selection.faces.begin(), session.selection.faces.end());
  if (faces.empty()) faces = terrain.faces.ids();
  if (faces.size() > kMaxDetailFaces) return args.invalid("too many faces at once");
  return faces;
}

// Has two forms. A `point` adds a single vertex and returns at once, ignoring `faces`; otherwise
// whole faces are refined. The replies differ too: the first gives the new vertex id, the second a
// count of faces.
CommandResult sandbox_add_detail(Session& session, const Args& args) {
  const TerrainFrame frame = QM_TRY(resolve_terrain_arg(session, args, "group"));
  if (const std::optional<Vec3> point = QM_TRY(args.optional_point("point"))) {
    const double dz = QM_TRY(args.length_or("dz", 0));
    Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
    // Both the point and the height are converted into the terrain's own coordinates, because the
    // vertex is inserted directly into its entities. Passing them unconverted would misplace it in
    // a moved or scaled group.
    const VertexId vertex =
        QM_TRY(insert_terrain_vertex(*terrain, transform_point(frame, *point), transform_height(frame, dz)));
    return Json{{"group", entity_ref_json_or_null(frame)}, {"vertex", vertex}};
  }
  // Read-only access is enough to choose the faces. Mutable access is requested only once the list
  // is valid, so a bad face id is reported before the terrain is opened for editing.
  const Entities* reading = QM_TRY(entities_of(session.model, frame.owner));
  const std::vector<FaceId> faces = QM_TRY(detail_faces(session, args, frame, *reading));
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  const std::vector<FaceId> made = QM_TRY(add_terrain_detail(*terrain, faces));
  return Json{{"group", entity_ref_json_or_null(frame)}, {"faces", made.size()}};
}

// The edge is named by id or found near a point, and `edge` wins when both are present. A
// malformed id is an error and does not fall back to `at`.
CommandResult sandbox_flip_edge(Session& session, const Args& args) {
  const TerrainFrame frame = QM_TRY(resolve_terrain_arg(session, args, "group"));
  const Json* edge_value = args.find("edge");
  const std::optional<Vec3> at = QM_TRY(args.optional_point("at"));
  std::optional<EdgeId> edge;
  if (edge_value) {
    edge = edge_value->is_string() ? parse_id<EdgeId>(edge_value->get<std::string>()) : std::nullopt;
    if (!edge) return args.invalid(R"(`edge`: {} is not an edge id like "e7")", value_preview(*edge_value));
  } else if (at) {
    const Entities* terrain = QM_TRY(entities_of(session.model, frame.owner));
    // The search runs on the terrain's own entities, so the point is converted to their
    // coordinates first. It yields an edge only where two terrain faces meet, as a diagonal needs
    // a triangle on either side to be flipped.
    edge = flip_edge_near(*terrain, transform_point(frame, *at));
    if (!edge) return failed("no edge between two terrain faces there");
  } else {
    return args.invalid(R"(`edge` ("e7") or `at` ([x, y, z]) is required)");
  }
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  const EdgeId flipped = QM_TRY(flip_terrain_edge(*terrain, *edge));
  // Reports the id returned by the flip, not the one passed in, so a caller that goes on working
  // with the diagonal should use this one.
  return Json{{"group", entity_ref_json_or_null(frame)}, {"edge", flipped}};
}

}  // namespace

// Each entry is marked as changing the model, since each handler ends by building a group or
// editing terrain. The help texts spell out defaults that the handlers get from code, such as the
// grid spacing and the ramp width, so a change to either side needs the other. The same holds for
// the reply keys listed after the arrow.
CommandList sandbox_commands() {
  return {
      {.id = kSandboxFromContoursCommand,
       .label = "From Contours",
       .menu = {"Draw", "Sandbox", "From Contours"},
       .aliases = {"from_contours"},
       .doc = R"({"ids"?: ["e1", …] (default: the selected edges — contour lines at their heights), "spacing"?: )"
              R"(length (resample contour segments longer than this)} — a triangulated terrain group over the )"
              R"(contours (constrained Delaunay in plan; interior edges soft and smooth) → {"group", "faces"})",
       .enabled = nothing_selected_check,
       .run = sandbox_from_contours,
       .changes_model = true},
      {.id = kSandboxFromScratchCommand,
       .label = "From Scratch",
       .menu = {"Draw", "Sandbox", "From Scratch"},
       .aliases = {"from_scratch"},
       .doc = R"({"origin": [x,y,z], "size": [width, depth], "spacing"?: length (default 3 m, or 10' in imperial )"
              R"(units), "direction"?: [x,y,z] (the width direction, default red)} — a flat grid group of )"
              R"(triangulated squares (soft, smooth diagonals) → {"group", "faces"})",
       .run = sandbox_from_scratch,
       .changes_model = true},
      {.id = kSandboxSmooveCommand,
       .label = "Smoove",
       .menu = {"Tools", "Sandbox", "Smoove"},
       .aliases = {"smoove"},
       .doc = R"({"group"?: "i3" (default: the open group, else the selected group), "center": [x,y,z], "radius": )"
              R"(length, "height": length} — vertices within the radius (plan) move up or down with a cosine )"
              R"(falloff → {"group", "moved"})",
       .run = sandbox_smoove,
       .changes_model = true},
      {.id = kSandboxStampCommand,
       .label = "Stamp",
       .menu = {"Tools", "Sandbox", "Stamp"},
       .aliases = {"stamp"},
       .doc = R"({"terrain": "i3", "footprint": "i5" (a group or component above or below it), "offset"?: length )"
              R"((ramp width, default 1 m or 3'), "height"?: z of the pad (default: the footprint's base), "dz"?: )"
              R"(length added to it} — flattens the terrain under the footprint and ramps it back across the )"
              R"(offset → {"terrain", "moved"})",
       .run = sandbox_stamp,
       .changes_model = true},
      {.id = "sandbox_drape",
       .label = "Drape",
       .menu = {"Tools", "Sandbox", "Drape"},
       .aliases = {"drape"},
       .doc = R"({"terrain": "i3" (default: the open group), "ids"?: ["e1", …] (default: the selected edges)} — )"
              R"(projects the edges vertically onto the terrain faces, which split along them → {"terrain", )"
              R"("edges"} (edge ids of the terrain's collection))",
       .run = sandbox_drape,
       .changes_model = true},
      {.id = "sandbox_add_detail",
       .label = "Add Detail",
       .menu = {"Tools", "Sandbox", "Add Detail"},
       .aliases = {"add_detail"},
       .doc = R"({"group"?: "i3" (default: the open group, else the selected group), "faces"?: ["f1", …] (faces )"
              R"(of the terrain; default: the selected faces of the open group, else every face), or "point": )"
              R"([x,y,z] with "dz"?: length} — splits each triangle into four (neighbours split to match), or adds )"
              R"(a vertex on the surface under the point and moves it by dz → {"group", "faces"} or {"group", )"
              R"("vertex"})",
       .run = sandbox_add_detail,
       .changes_model = true},
      {.id = "sandbox_flip_edge",
       .label = "Flip Edge",
       .menu = {"Tools", "Sandbox", "Flip Edge"},
       .aliases = {"flip_edge"},
       .doc = R"({"group"?: "i3" (default: the open group, else the selected group), "edge": "e7" (an edge of the )"
              R"(terrain) | "at": [x,y,z] (the shared edge nearest this point on the terrain)} — the diagonal )"
              R"(between two triangles becomes the other diagonal → {"group", "edge"})",
       .run = sandbox_flip_edge,
       .changes_model = true},
  };
}

}  // namespace qm
