// Sweeping along curves, and making and unmaking them.

#include "model/edit/curves.h"

#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/curve_picks.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/core/id_lists.h"
#include "model/edit/arcs.h"
#include "model/edit/follow_me.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

// A face in the arguments wins over the selection. With none or several faces selected the command
// is refused instead of picking one.
EngineResult<FaceId> profile_face(const Session& session, const Args& args) {
  if (const std::optional<FaceId> face = QM_TRY(optional_face(args, "face"))) return *face;
  if (session.selection.faces.size() != 1) return args.invalid("pass `face` or select exactly one face (the profile)");
  return *session.selection.faces.begin();
}

EngineResult<std::vector<EdgeId>> listed_path(const Session& session, const Args& args, const Json& path) {
  // Wrapping the list as `ids` lets the ordinary id parser read it, so `path` takes the same forms
  // as `ids` does in other commands.
  const Json as_ids{{"ids", path}};
  const std::vector<EntityId> ids = QM_TRY(args.within(as_ids).ids(session));
  // Each id is checked before the edges are picked out, so that a face or group in the path is
  // refused by name and not quietly dropped.
  for (const EntityId id : ids) {
    if (!std::holds_alternative<EdgeId>(id)) return args.invalid("`path`: {} is not an edge", id_text(id));
  }
  return ids_of_kind<EdgeId>(ids);
}

// Sources are tried in order: `path_face`, then `path`, then the selected edges. An explicit
// argument therefore leaves the selection unused.
EngineResult<std::vector<EdgeId>> sweep_path(const Session& session, const Args& args, FaceId profile) {
  if (const auto face = QM_TRY(optional_face(args, "path_face"))) return face_outer_loop_edges(session, *face);
  if (const Json* path = args.find("path")) return listed_path(session, args, *path);
  // A copy, so that taking edges out does not alter the user's selection. The set is ordered by
  // id, so the path does not follow the order of picking.
  std::set<EdgeId> edges = session.selection.edges;
  // The profile's own edges may be selected along with it and must not count as path. With e1 to
  // e4 around the face and e9 also selected, only e9 remains.
  for (const EdgeId own : selection_edges({.faces = {profile}}, open_entities(session))) edges.erase(own);
  return std::vector(edges.begin(), edges.end());
}

CommandResult follow_me(Session& session, const Args& args) {
  const FaceId profile = QM_TRY(profile_face(session, args));
  const std::vector<EdgeId> path = QM_TRY(sweep_path(session, args, profile));
  // Also reached when the selected edges all belong to the profile.
  if (path.empty()) return args.invalid("pass `path` (edges) or `path_face`, or select the path edges");
  const FollowMeResult swept = QM_TRY(follow_me_sweep(open_entities_mut(session), profile, path));
  return Json{{"faces", swept.faces}, {"closed", swept.closed}};
}

CommandResult curve_segments(Session& session, const Args& args) {
  const std::vector<EdgeId> given = ids_of_kind<EdgeId>(QM_TRY(args.ids(session)));
  if (given.empty()) return args.invalid("pass `id`: an edge of the curve (or select it)");
  const std::optional<std::uint64_t> segments = QM_TRY(args.optional_count("segments"));
  if (!segments) return args.invalid("`segments` is required");

  Entities& entities = open_entities_mut(session);
  // Only the first edge given is used, to identify the curve; further ids are ignored.
  const CurveId curve = QM_TRY(set_curve_segments(entities, given.front(), *segments));
  // The edges are looked up again through the curve id, because rebuilding may have replaced the
  // ones that were passed in.
  const std::vector<EdgeId> edges = edges_of_curve(entities, curve);
  if (!edges.empty()) commit_change(session, {.edges = {edges.begin(), edges.end()}});
  return Json{{"curve", curve}, {"edges", edges}};
}

EngineResult<std::vector<EdgeId>> target_edges(const Session& session, const Args& args) {
  std::vector<EdgeId> edges = ids_of_kind<EdgeId>(QM_TRY(args.ids(session)));
  if (edges.empty()) return args.invalid("select edges (or pass `ids`)");
  return edges;
}

CommandResult explode_curve(Session& session, const Args& args) {
  const std::vector<EdgeId> given = QM_TRY(target_edges(session, args));
  Entities& entities = open_entities_mut(session);
  std::vector<EdgeId> freed;
  for (const EdgeId id : given) {
    const Edge* edge = entities.edges.get(id);
    // Freeing one edge's curve frees the whole curve. If e1 and e2 share a curve, e1 adds all its
    // edges to `freed`, and e2, by then without a curve, is skipped. Each curve is thus undone and
    // listed once.
    if (edge && edge->curve) append_ids(freed, QM_TRY(unweld_curve(entities, id)));
  }
  // Plain edges among the targets are passed over; the command is refused only when no curve was
  // found at all.
  if (freed.empty()) return args.invalid("the edges are not part of a curve");
  return Json{{"edges", freed}};
}

CommandResult weld_edges(Session& session, const Args& args) {
  const std::vector<EdgeId> edges = QM_TRY(target_edges(session, args));
  Entities& entities = open_entities_mut(session);
  // All edges are checked before the first change, so an unknown id stops the command before
  // anything is welded. The lookup with `at` further down also relies on this.
  for (const EdgeId edge : edges) QM_TRY(require_entity(entities, edge));
  const auto made = QM_TRY(weld_curve(entities, edges, Polyline{}, static_cast<std::uint32_t>(edges.size())));
  if (!made) return args.invalid("the edges already belong to curves");
  // The reply names the curve of the first listed edge that has one, as found after welding. The
  // id returned by weld_curve serves only when none of them has.
  for (const EdgeId edge : edges) {
    if (const std::optional<CurveId> curve = entities.edges.at(edge).curve) return Json{{"curve", *curve}};
  }
  return Json{{"curve", *made}};
}

}  // namespace

CommandList curve_commands() {
  return {
      {.id = "follow_me",
       .label = "Follow Me",
       .menu = {"Tools", "Follow Me"},
       .doc = R"({"face"?: "f3" (default: the one selected face), "path"?: ["e1", …] (default: the selected edges )"
              R"(not bounding the face) | "path_face": "f7" (its outer loop, like Alt)} — sweeps the face along the )"
              R"(path → {"faces", "closed"})",
       .run = follow_me,
       .changes_model = true},
      {.id = "curve_segments",
       .label = "Segments",
       .aliases = {"set_segments"},
       .doc = R"({"id": "e5" (any edge of an arc/circle/polygon; default: the selected one), "segments": n} — )"
              R"(Entity Info's segment count: rebuilds the curve → {"curve", "edges"})",
       .run = curve_segments,
       .changes_model = true},
      {.id = "explode_curve",
       .label = "Explode Curve",
       .doc = R"({"ids"?: [edges]} — the curves through these edges become plain edges → {"edges"})",
       .run = explode_curve,
       .changes_model = true},
      {.id = "weld_edges",
       .label = "Weld Edges",
       .doc = R"({"ids"?: [edges]} — joins a chain of connected edges into one polyline curve → {"curve"})",
       .run = weld_edges,
       .changes_model = true},
  };
}

}  // namespace qm
