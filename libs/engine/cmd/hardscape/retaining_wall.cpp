// Retaining walls along a path over the terrain: the high ground levelled behind, the wall down to the ground in front.

#include "model/garden/hardscape/retaining_wall.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "engine/cmd/hardscape/hardscape.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/editing/terrain_grading.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/terrain/terrain_index.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Lengths here are inches: 1500 / 25.4 = 59.055.
constexpr double kDefaultBehind = 59.05511811023622;     // 1.5 m
constexpr double kDefaultFreeboard = 3.937007874015748;  // 100 mm
constexpr double kDefaultFooting = 11.811023622047244;   // 300 mm
constexpr double kDefaultCap = 1.968503937007874;        // 50 mm
constexpr double kDefaultOverhang = 1.1811023622047243;  // 30 mm
// One set of stations at this spacing serves the ground samples, the wall and its cap.
constexpr double kStationSpacing = 9.84251968503937;     // 250 mm
constexpr double kSideProbe = 19.68503937007874;         // how far beyond its faces the side is judged
constexpr double kReachMargin = 1;
constexpr double kMaxMitre = 4;  // how much farther than its offset a line lies at a sharp corner

/// A length that may not be negative: less, or not a number, counts as none.
EngineResult<double> local_depth(const Args& args, const TerrainFrame& frame, std::string_view key, double fallback,
                                 Lying lying) {
  // The fallback goes through the same conversion as a given value, so it is a length of the open
  // context, not of the terrain's frame.
  const double given = QM_TRY(args.length_or(key, fallback));
  // NaN fails the comparison and so becomes 0 as well, as does -5.
  return given >= 0 ? transform_length(frame, given, lying) : 0;
}

// An empty result means that the side was not given and is to be judged from the ground. Case is
// ignored, and other words are an error.
EngineResult<std::optional<WallSide>> arg_side(const Args& args) {
  const std::optional<std::string> text = QM_TRY(args.optional_text("side"));
  if (!text) return std::nullopt;
  const std::string word = ascii_lower(*text);
  if (word == "left") return WallSide::Left;
  if (word == "right") return WallSide::Right;
  return args.invalid(R"(`side` must be "left" or "right")");
}

// An empty result leaves the choice to the caller: the retained level is then read from the
// ground, and the front is left without a level.
EngineResult<std::optional<double>> local_level(const Args& args, const TerrainFrame& frame, std::string_view key) {
  const std::optional<double> given = QM_TRY(args.optional_length(key));
  if (!given) return std::nullopt;
  // The point is taken at x = y = 0, so one level serves the whole path as long as the frame's z
  // does not depend on x and y.
  return transform_point(frame, {0, 0, *given}).z;
}

// Reads the ground twice. The first reading, before grading, decides which side is retained and at
// what level. Then the bands beside the wall are graded, and the second reading tells the wall how
// far down it must go. Swapping these steps would fit the wall to ground that is about to move.
CommandResult garden_retaining_wall(Session& session, const Args& args) {
  const PathOnTerrain ground = QM_TRY(path_over_terrain(session, args, kReachMargin));
  const TerrainFrame& frame = ground.frame;
  const double thickness = QM_TRY(arg_local_positive(args, frame, "thickness", kDefaultWallThickness, Lying::Plan));
  const double behind = QM_TRY(arg_local_positive(args, frame, "behind", kDefaultBehind, Lying::Plan));
  const double freeboard = QM_TRY(local_depth(args, frame, "freeboard", kDefaultFreeboard, Lying::Upright));
  const double footing = QM_TRY(local_depth(args, frame, "footing", kDefaultFooting, Lying::Upright));
  const bool cap = QM_TRY(args.flag_or("cap", true));
  const double cap_thickness = QM_TRY(arg_local_positive(args, frame, "cap_thickness", kDefaultCap, Lying::Upright));
  const double overhang = QM_TRY(local_depth(args, frame, "cap_overhang", kDefaultOverhang, Lying::Plan));
  const double batter = QM_TRY(arg_batter(args));
  // Offsets are measured from the path, which runs along the middle of the wall.
  const double half = thickness / 2;

  // The side is judged and the retained level read on lines at most this far from the path.
  const double reach = kMaxMitre * (half + std::max(behind, kSideProbe)) + kReachMargin;
  // With a half thickness of 3.94 and a band of 59.06, the reach is 4 × 63 + 1 = 253 inches. A
  // band narrower than the side probe leaves the probe to decide it.
  const TerrainMesh before = QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(ground.path.points).grown(reach)));
  const TerrainIndex terrain(before);
  // The last station is the path's length in plan.
  const double len = ground.path.stations.back();
  const std::vector<double> stations = QM_TRY(path_stations(ground.path, 0, len, {}, kStationSpacing));
  const std::optional<WallSide> given_side = QM_TRY(arg_side(args));
  // The argument of value_or is evaluated even when a side is given, so this judgement runs either
  // way and is then dropped. The same goes for the level below.
  const WallSide side = given_side.value_or(retained_side(ground.path, stations, terrain, half));
  // Turns offsets across the path towards the retained side: sign * half is the retained face,
  // -sign * half the front one.
  const double sign = side_sign(side);
  const std::optional<double> given_level = QM_TRY(local_level(args, frame, "level"));
  const double level =
      given_level.value_or(wall_level_from_terrain(ground.path, stations, terrain, half, behind, side));
  // lowest() is a finite number, so isfinite alone would let it through as a level.
  if (!std::isfinite(level) || level == std::numeric_limits<double>::lowest()) {
    return args.invalid("the wall must be over the terrain");
  }
  const std::optional<double> low_level = QM_TRY(local_level(args, frame, "low_level"));
  const MaterialId material = QM_TRY(lookup_material_arg(session, args, "material", "Brick"));

  // The pads begin at the wall's faces and leave out the strip under the wall. With half 4, behind
  // 59 and sign 1 they span 4 to 63 and -4 to -63; sign -1 swaps them. The front pad is passed in
  // both cases, and without `low_level` it carries NoSurface in place of a height.
  const GradingPad pads[]{
      QM_TRY(checked_grading_pad(ribbon_outline(ground.path, sign * half, sign * (half + behind)),
                                 PlaneSurface{.z0 = level})),
      QM_TRY(checked_grading_pad(ribbon_outline(ground.path, -sign * half, -sign * (half + behind)),
                                 low_level ? GradeSurface(PlaneSurface{.z0 = *low_level}) : GradeSurface(NoSurface{}))),
  };
  const GradedVolumes moved = QM_TRY(grade_in_frame(session, frame, pads, batter, "Retaining Wall"));

  // A fresh mesh is needed because `before` still holds the ground as it was. Only the ground near
  // the faces matters now, so the reach is smaller: a half thickness of 4 gives 4 × 4 + 1 = 17.
  const TerrainMesh graded =
      QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(ground.path.points).grown(kMaxMitre * half + kReachMargin)));
  // The top is level along the whole path; differences in the ground show up at the bottom.
  const double top = level + freeboard;
  // The profile supplies the sections for the solid and also the face area and greatest height
  // that are reported.
  const WallProfile wall =
      retaining_wall_profile(ground.path, stations, TerrainIndex(graded), side, half, top, footing, level);
  const TerrainMesh solid =
      QM_TRY(wall_from_sections(ground.path, wall.sections, false, {.front_material = material}, half));
  // These figures are in the terrain's frame, unlike those in the reply.
  const WallInfo info{
      .length = len, .thickness = thickness, .face_area = wall.face_area, .max_height = wall.max_height};
  const HardscapeElement made = QM_TRY(build_hardscape_element(session, frame, "Retaining Wall", solid, info));
  if (cap) {
    // Looked up only when there is a cap, so an unusable `cap_material` does not matter without
    // one.
    const MaterialId cap_material = QM_TRY(lookup_material_arg(session, args, "cap_material", "Concrete"));
    std::vector<WallSection> sections;
    for (const double s : stations) {
      // The cap sits on the wall's top and adds to the freeboard: 3.94 plus a 1.97 cap ends 5.91
      // above the retained ground. Equal heights before and after a station mean no step there.
      sections.push_back(
          {.station = s, .bottom = top, .top_before = top + cap_thickness, .top_after = top + cap_thickness});
    }
    // The overhang widens the cap on both faces. Its stations are the wall's own, so it covers the
    // same stretch of path.
    const TerrainMesh cap_solid =
        QM_TRY(wall_from_sections(ground.path, sections, false, {.front_material = cap_material}, half + overhang));
    QM_TRY(add_element_part(session, made.definition, "Cap", cap_solid));
  }
  // Comes after the cap, so that the committed element has all its parts.
  commit_change(session, {.instances = {made.instance}});

  // The face is measured again through the frame's transform, because the stored area is in the
  // terrain's own units.
  const double face_seen = face_strip_area(wall.face, false, frame.transform);
  // `side` reports the side that was used, so the caller learns the outcome when it was judged
  // from the ground.
  return Json{{"group", id_text(made.instance)},
              {"length_m", number_to_json(open_context_length(frame, ground.path.points, false) / kInchesPerMeter)},
              {"face_area_m2", number_to_json(face_seen / kSquareInchesPerSquareMeter)},
              {"max_height_m", number_to_json(wall.max_height * frame_height_scale(frame) / kInchesPerMeter)},
              {"side", side == WallSide::Left ? "left" : "right"},
              {"cut_m3", number_to_json(open_context_cubic_metres(frame, moved.cut))},
              {"fill_m3", number_to_json(open_context_cubic_metres(frame, moved.fill))}};
}

}  // namespace

// The doc text repeats the default lengths as plain words. A change to a default constant above
// has to be made there too.
CommandList retaining_wall_commands() {
  return {
      {.id = kGardenRetainingWallCommand,
       .label = "Retaining Wall",
       .menu = {"Draw", "Garden", "Retaining Wall"},
       .aliases = {"retaining_wall"},
       .doc = R"({"path": [[x,y,z], …], "terrain"?: "i3", "thickness"?: length (200 mm), "side"?: "left"|"right" )"
              R"((the retained, high side seen along the path; default: the higher ground), "level"?: z of the )"
              R"(retained ground (default: the highest ground behind the wall), "low_level"?: z of the ground in )"
              R"(front (default: unchanged), "behind"?: length (level band behind the wall, 1.5 m), "freeboard"?: )"
              R"(length (wall above the retained ground, 100 mm), "footing"?: length (below the low ground, )"
              R"(300 mm), "cap"?: true, "cap_thickness"?: length (50 mm), "cap_overhang"?: length (30 mm), )"
              R"("batter"?: 2 | "1:2", "material"?: name (Brick), "cap_material"?: name (Concrete)} — a wall )"
              R"(whose height follows the grade difference, the retained ground levelled behind it → {"group", )"
              R"("length_m", "face_area_m2", "max_height_m", "side", "cut_m3", "fill_m3"})",
       .run = garden_retaining_wall,
       .changes_model = true},
  };
}

}  // namespace qm
