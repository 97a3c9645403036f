// Measuring and turning faces, and softening the edges between them.

#include "model/edit/surfaces.h"

#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/erasing.h"
#include "engine/results.h"
#include "engine/session.h"
#include "geom/polygon.h"
#include "model/edit/faces.h"
#include "model/edit/transform.h"
#include "model/topology/connected.h"
#include "model/topology/lookups.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

// Adds up the faces at their real size. The points are transformed to world space before the area
// is taken, so a 10 by 10 face in a group scaled by 2 counts as 400 square inches, not 100.
CommandResult world_area(Session& session, const Args& args) {
  const std::set<FaceId> faces = QM_TRY(context_targets(session, args)).faces;
  if (faces.empty()) return args.invalid("select one or more faces");
  const Entities& entities = open_entities(session);
  const Mat4 to_world = edit_context_transform(session);
  double total = 0;
  for (const FaceId face : faces) {
    const FacePoints points = transformed(face_points(entities, entities.faces.at(face)), to_world);
    total += polygon_area(points.outer, points.holes);
  }
  return Json{{"area", number_to_json(total)},
              {"text", format_area_with_units(session.model.units, total)},
              {"faces", faces.size()}};
}

// The seeds are the reference, and the faces connected to them are turned to match. The entities
// are opened for writing only after the check for an empty set, and the answer counts the faces
// that were turned.
CommandResult orient_like_targets(Session& session, const Args& args) {
  const std::set<FaceId> seeds = QM_TRY(context_targets(session, args)).faces;
  if (seeds.empty()) return args.invalid("select a face to orient the others to");
  const std::size_t reversed = QM_TRY(orient_faces(open_entities_mut(session), seeds));
  return Json{{"reversed", reversed}};
}

// Softening and unsoftening share the erasing code and differ only in the mode passed to it, fixed
// at compile time so that each command gets its own plain handler. At least one edge is required,
// but the ids of the whole target set are handed on.
template <EraseMode mode>
CommandResult set_softness(Session& session, const Args& args) {
  const EntitySet targets = QM_TRY(context_targets(session, args));
  if (targets.edges.empty()) return args.invalid("select one or more edges");
  const std::size_t count = QM_TRY(erase_by_ids(session, targets.ids(), mode));
  return Json{{"count", count}};
}

// Keys that are absent keep the defaults that SofteningRule sets itself, so those defaults live in
// one place. The `soften_coplanar` argument fills the field `coplanar`.
EngineResult<SofteningRule> softening_rule(const Args& args) {
  SofteningRule rule;
  rule.max_angle = QM_TRY(args.number_or("angle", rule.max_angle));
  // Both ends are allowed. The negated form also refuses NaN, which would pass a test written as
  // "below 0 or above 180".
  if (!(rule.max_angle >= 0 && rule.max_angle <= 180)) return args.invalid("`angle` must be between 0 and 180 degrees");
  rule.smooth = QM_TRY(args.flag_or("smooth", rule.smooth));
  rule.coplanar = QM_TRY(args.flag_or("soften_coplanar", rule.coplanar));
  return rule;
}

// The rule is read first, so a bad angle is refused before the entities are opened for writing.
// Faces among the targets stand for their edges, which lets the command work on a selection
// without a single edge.
CommandResult soften_smooth(Session& session, const Args& args) {
  const SofteningRule rule = QM_TRY(softening_rule(args));
  const std::set<EdgeId> edges = selection_edges(QM_TRY(context_targets(session, args)), open_entities(session));
  if (edges.empty()) return args.invalid("select edges or faces");
  const auto [softened, hardened] = soften_by_angle(open_entities_mut(session), edges, rule);
  // `edges` is the number of edges considered, while the other two counts report what was done
  // with them.
  return Json{{"softened", softened}, {"hardened", hardened}, {"edges", edges.size()}};
}

// Empty means the command is available. The explicit Refusal is needed because a bare text and
// std::nullopt have no common type for the conditional operator.
Refusal no_edge_selected_check(const Session& session) {
  return session.selection.edges.empty() ? Refusal("no edge selected") : std::nullopt;
}

// A face alone is enough here, unlike in no_edge_selected_check, because soften_smooth also takes
// the edges of selected faces.
Refusal no_edge_or_face_selected_check(const Session& session) {
  const bool neither = session.selection.edges.empty() && session.selection.faces.empty();
  return neither ? Refusal("no edge or face selected") : std::nullopt;
}

}  // namespace

// `area` is the only entry not marked as changing the model, as it just reads. The availability
// checks look at the selection, while the handlers also accept `ids` and so repeat their own test
// for an empty target.
CommandList surface_commands() {
  return {
      {.id = "area",
       .label = "Area",
       .doc = R"({"ids"?: [faces]} → {"area": square inches, "text": "1.50m²", "faces": n} (world size))",
       .enabled = no_face_selected_check,
       .run = world_area},
      {.id = "orient_faces",
       .label = "Orient Faces",
       .doc = R"({"ids"?: [faces]} — turns the faces connected to each given face to match its orientation → )"
              R"({"reversed": n})",
       .enabled = no_face_selected_check,
       .run = orient_like_targets,
       .changes_model = true},
      {.id = "soften_edges",
       .label = "Soften Edges",
       .doc = R"({"ids"?: [edges]} — makes the edges soft and smooth → {"count"})",
       .enabled = no_edge_selected_check,
       .run = set_softness<EraseMode::Soften>,
       .changes_model = true},
      {.id = "unsoften_edges",
       .label = "Unsoften Edges",
       .doc = R"({"ids"?: [edges]} — makes the edges hard again → {"count"})",
       .enabled = no_edge_selected_check,
       .run = set_softness<EraseMode::Unsoften>,
       .changes_model = true},
      {.id = "soften_smooth",
       .label = "Soften/Smooth Edges",
       .doc = R"({"ids"?: [edges, faces], "angle"?: degrees between the faces' normals (default 20, 0–180), )"
              R"("smooth"?: bool (smooth normals, default true), "soften_coplanar"?: bool (default false)} — the )"
              "Soften Edges panel: each edge between two faces is softened (and smoothed) when its faces meet at most "
              R"(`angle` apart, else made hard; edges of selected faces count too → {"softened", "hardened", "edges"})",
       .enabled = no_edge_or_face_selected_check,
       .run = soften_smooth,
       .changes_model = true},
  };
}

}  // namespace qm
