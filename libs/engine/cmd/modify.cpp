// Offset and flip.

#include "base/text.h"
#include "engine/cmd/drawn_json.h"
#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/offset.h"
#include "engine/editing/transforms.h"
#include "engine/session.h"

namespace qm {
namespace {

// Bounds the faces of one call; edges are not counted.
constexpr std::size_t kMaxOffsetFaces = 1000;

// Picks by precedence: `face` alone, else `ids`, else the selection; within a set, faces win and
// its edges are then ignored. Faces become one target apiece, while edges all together make a
// single chain or are refused.
EngineResult<std::vector<OffsetTarget>> offset_targets(const Session& session, const Args& args) {
  if (const std::optional<FaceId> face = QM_TRY(optional_face(args, "face"))) {
    QM_TRY(require_entity(open_entities(session), *face));
    return std::vector<OffsetTarget>{*face};
  }
  // An empty selection passes here and is refused below by the error that names the ways to
  // choose.
  const EntitySet chosen = args.has("ids") ? QM_TRY(targets_or_selection(session, args)) : session.selection;
  if (chosen.faces.size() > kMaxOffsetFaces) return args.invalid("at most {} faces at once", kMaxOffsetFaces);
  if (!chosen.faces.empty()) return std::vector<OffsetTarget>(chosen.faces.begin(), chosen.faces.end());
  if (chosen.edges.empty()) return args.invalid("pass `face`, or select faces or a chain of edges");

  const std::optional<PlanarChain> chain = edge_chain(open_entities(session), chosen.edges);
  if (!chain) return args.invalid("the edges must form one chain in one plane");
  return std::vector<OffsetTarget>{*chain};
}

// The targets are chosen once, before the first offset changes anything, and then offset in turn;
// the drawings of all parts are joined into one reply.
CommandResult offset(Session& session, const Args& args) {
  const double distance = QM_TRY(args.length("distance"));
  const auto overlap = QM_TRY(args.flag_or("allow_overlap", false)) ? OffsetOverlap::Allow : OffsetOverlap::Trim;
  std::vector<Drawn> parts;
  for (const OffsetTarget& target : QM_TRY(offset_targets(session, args))) {
    // The offset of one face may cut up the next.
    const FaceId* face = std::get_if<FaceId>(&target);
    // A chain has no face id, so the test passes it on. A face that is gone is left out without an
    // error.
    if (face && !open_entities(session).faces.contains(*face)) continue;
    parts.push_back(QM_TRY(offset_target(session, target, distance, overlap)));
  }
  return lines_json(joined_drawings(session, parts));
}

// Case does not matter. "X" becomes "x" and gives Axis::X; "Red" matches none of the letters and
// goes to parse_word as "red".
EngineResult<Axis> flip_axis(const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("axis"));
  if (!text) return args.invalid(R"(`axis` ("red", "green" or "blue") is required)");
  const std::string name = ascii_lower(*text);
  const auto axis = name == "x" ? Axis::X : name == "y" ? Axis::Y : name == "z" ? Axis::Z : parse_word<Axis>(name);
  if (!axis) return args.must_be("axis", "red, green or blue");
  return *axis;
}

// A given `center` goes first, and then the targets may even have no extent. Otherwise a box from
// 2 to 6 along the axis is mirrored at 4 and so lands on its own place.
EngineResult<Vec3> flip_centre(const Session& session, const Args& args, const EntitySet& targets) {
  if (args.has("center")) return args.point("center");
  const Aabb box = entity_set_bounds(session, targets);
  if (box.empty()) return args.invalid("the selection has no extent");
  return box.center();
}

// The arguments are read and the centre is found before flip_set runs, so a bad argument returns
// with nothing mirrored.
CommandResult flip(Session& session, const Args& args) {
  const Axis axis = QM_TRY(flip_axis(args));
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  const Vec3 centre = QM_TRY(flip_centre(session, args, targets));
  const Copying copying = QM_TRY(args.flag_or("copy", false)) ? Copying::On : Copying::Off;
  const EntitySet mirrored = QM_TRY(flip_set(session, targets, axis, centre, copying));
  return Json{{"ids", mirrored}};
}

}  // namespace

CommandList modify_commands() {
  return {
      {.id = "offset",
       .label = "Offset",
       .shortcut = "F",
       .menu = {"Tools", "Offset"},
       .doc = R"({"face"?: "f3" (default: the selected faces), "distance": d} — positive = into the face, negative )"
              R"(= outwards; or {"ids": [edges], "distance": d} for a chain of coplanar edges (positive = left of the )"
              R"(chain around its plane normal); "allow_overlap"?: false (Alt: offset every loop without trimming )"
              R"(where they overlap) → {"edges", "faces"})",
       .run = offset,
       .changes_model = true},
      {.id = "flip",
       .label = "Flip",
       .menu = {"Tools", "Flip"},
       .aliases = {"flip_along"},
       .doc = R"({"axis": "red"|"green"|"blue" (or x|y|z), "ids"?: [...], "copy"?: false, "center"?: [x,y,z] )"
              R"((default: the selection's bounding-box centre)} → {"ids"})",
       .run = flip,
       .changes_model = true},
  };
}

}  // namespace qm
