/*
 * Reads arguments that build commands share: a path with the ground around it, an outline with its
 * holes, and a material. path_over_terrain answers in the frame of the terrain it finds, while
 * arg_outline_or_face stays in open-context coordinates, so points from the two must not be mixed.
 * Both only read the session; lookup_material_arg may add a material to the model. Bad input comes
 * back as an error that QM_TRY hands straight to the caller.
 */
#include "engine/cmd/hardscape_args.h"

#include <string>

#include "base/text.h"
#include "engine/cmd/terrain_args.h"
#include "engine/edit_context.h"
#include "engine/editing/hardscape_element.h"
#include "engine/materials/library.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/core/materials.h"
#include "model/core/model.h"
#include "model/terrain/terrain_index.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::size_t kMaxHoles = 1'000;
constexpr std::size_t kMaxMaterialName = 200;

}  // namespace

EngineResult<PathOnTerrain> path_over_terrain(const Session& session, const Args& args, double reach) {
  const std::vector<Vec3> points = QM_TRY(args.points("path"));
  if (points.size() < 2) return args.invalid("`path` needs at least two points");
  const Vec3 centre = middle_of(points);
  // The middle of the path stands for the whole path in the search, so one path gets one terrain
  // even where it crosses several. The points are then put into that terrain's frame before the
  // mesh is cut.
  TerrainFrame frame = QM_TRY(find_terrain_below(session, args, centre));
  PlanPath path = QM_TRY(plan_polyline(plan_in_frame(frame, points)));
  TerrainMesh mesh = QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(path.points).grown(reach)));
  const TerrainIndex index(mesh);
  const auto start = index.height(path.points.front());
  const auto end = index.height(path.points.back());
  if (!start || !end) return args.invalid("both ends of the path must be over the terrain");
  return PathOnTerrain{.frame = std::move(frame),
                       .mesh = std::move(mesh),
                       .path = std::move(path),
                       .start_height = start->second,
                       .end_height = end->second};
}

EngineResult<OutlineInput> arg_outline_or_face(const Session& session, const Args& args) {
  OutlineInput input;
  if (args.has("outline")) {
    input.outline = QM_TRY(args.points("outline"));
    if (input.outline.size() < 3) return args.invalid("`outline` needs at least three points");
    if (const Json* holes = args.find("holes"); holes && holes->is_array()) {
      for (std::size_t i = 0; i < holes->size() && i < kMaxHoles; ++i) {
        // points() looks a list up by its key, so each hole is wrapped as a `holes` member of its
        // own, and a bad point is reported under that name. A hole of fewer than three points
        // encloses nothing and is dropped.
        const Json wrapped{{"holes", (*holes)[i]}};
        std::vector<Vec3> hole = QM_TRY(args.within(wrapped).points("holes"));
        if (hole.size() >= 3) input.holes.push_back(std::move(hole));
      }
    }
    return input;
  }
  std::optional<FaceId> face;
  if (const Json* value = args.find("face")) {
    face = value->is_string() ? parse_id<FaceId>(value->get<std::string>()) : std::nullopt;
    if (!face) return args.invalid(R"(`face`: {} is not a face id like "f3")", value_preview(*value));
  } else if (session.selection.faces.size() == 1) {
    face = *session.selection.faces.begin();
  } else {
    return args.invalid(R"(`outline` ([[x,y,z], …]) or `face` ("f3") is required (or select one face))");
  }
  const std::optional<FacePoints> points = face_points(open_entities(session), *face);
  if (!points) return args.invalid("no face {}", id_text(*face));
  input.outline = points->outer;
  input.holes = points->holes;
  return input;
}

EngineResult<MaterialId> lookup_material_arg(Session& session, const Args& args, std::string_view key,
                                             std::string_view fallback) {
  const std::optional<std::string> given = QM_TRY(args.optional_text(key));
  const std::string name = given ? *given : std::string(fallback);
  if (char_count(name) > kMaxMaterialName) return args.invalid("`{}` is too long", key);
  // The exact name in the model wins, so a model material is never replaced by a library one. With
  // "grass" asked for, "Grass" in the library and nothing in the model, this finds nothing and the
  // library's entry is added as "Grass".
  if (const std::optional<MaterialId> found = find_material(session.model.materials, name)) return *found;
  if (const LibraryMaterial* entry = find_library_material(trim(name))) {
    // A name in another case means the library's material, which the model may hold already.
    if (const std::optional<MaterialId> held = find_material(session.model.materials, entry->name)) return *held;
    return QM_TRY(add_library_material(model_mut(session), *entry, entry->name));
  }
  return args.invalid("no material or library material named {}", quoted_text(name));
}

}  // namespace qm
