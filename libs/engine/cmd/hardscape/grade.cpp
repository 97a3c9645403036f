// Grading: the terrain under an outline flattened to a level or sloping pad, with a batter back to the ground.

#include <cmath>

#include "engine/cmd/hardscape/hardscape.h"
#include "engine/cmd/hardscape_args.h"
#include "engine/cmd/terrain_args.h"
#include "engine/command.h"
#include "engine/editing/hardscape_element.h"
#include "engine/editing/sandbox.h"
#include "engine/editing/sculpt_stroke.h"
#include "engine/editing/terrain_below.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/garden/quantities.h"
#include "model/terrain/pad_grading.h"
#include "model/terrain/terrain_index.h"
#include "model/view/units.h"

namespace qm {
namespace {

// A slope of 1000 percent climbs 10 units for each unit of plan run.
constexpr double kMaxSlopePercent = 1000;
// A horizontal direction no longer than this counts as none, so the gradient is not divided by a
// length near zero.
constexpr double kMinDirection = 1e-12;

// Works in the frame of the terrain found below the outline's middle. It settles the pad's height,
// then its gradient, and grades only when both have passed their checks. The volumes come back in
// that frame and are converted for the reply.
CommandResult garden_grade(Session& session, const Args& args) {
  const OutlineInput input = QM_TRY(arg_outline_or_face(session, args));
  const Vec3 centre = middle_of(input.outline);
  const TerrainFrame frame = QM_TRY(find_terrain_below(session, args, centre));
  const double batter = QM_TRY(arg_batter(args));
  const std::optional<double> spacing = QM_TRY(grade_spacing(args, frame));

  const std::vector<Vec2> outline = plan_in_frame(frame, input.outline);
  // The first outline point anchors the pad further down, so an empty outline has to stop here.
  if (outline.empty()) return args.invalid("empty outline");
  const TerrainMesh terrain = QM_TRY(terrain_mesh_of_frame(session, frame, aabb_of(outline)));
  const TerrainIndex index(terrain);

  double height = 0;
  // A given height is a z at the first outline point and is carried into the terrain's frame
  // there. The ground is not consulted on this branch.
  if (const std::optional<double> given = QM_TRY(args.optional_length("height"))) {
    height = transform_point(frame, {input.outline.front().x, input.outline.front().y, *given}).z;
  } else {
    // Without a height, the ground is sampled at the outline's corners, and corners off the
    // terrain are left out. Ground at 10 and 14 with a third corner off it gives 24 / 2 = 12.
    double sum = 0;
    std::size_t over = 0;
    for (const Vec2 p : outline) {
      if (const auto found = index.height(p)) {
        sum += found->second;
        ++over;
      }
    }
    if (over == 0) return args.invalid("the outline is not over the terrain");
    height = sum / static_cast<double>(over);
  }
  // Added after either branch, so `dz` shifts a given height and a measured one alike.
  height += transform_height(frame, QM_TRY(args.length_or("dz", 0)));

  const double slope = QM_TRY(args.number_or("slope", 0));
  // Written as a negated comparison so that NaN is refused too.
  if (!(std::abs(slope) <= kMaxSlopePercent)) {
    return args.invalid("`slope` must be a percentage between -1000 and 1000");
  }
  // Used as it stands only if no direction is given and the outline has a single point.
  Vec2 direction{1, 0};
  if (const std::optional<Vec3> given = QM_TRY(args.optional_point("direction"))) {
    const Vec3 local = mat4_transform_vector(frame.inverse, *given);
    direction = {local.x, local.y};
  } else if (outline.size() >= 2) {
    direction = outline[1] - outline[0];
  }
  Vec2 gradient{0, 0};
  if (slope != 0) {
    const double run = length(direction);
    if (!(run > kMinDirection)) return args.invalid("`direction` must be horizontal");
    // Scaling by the run makes the direction's own length irrelevant: (3, 4) with a slope of 5 has
    // run 5, giving (0.03, 0.04), a rise of 0.05 per unit.
    gradient = direction * (slope / 100 / run);
  }

  // The plane passes through `height` at the first outline point, so a slope tilts the pad about
  // that point and not about its middle.
  const GradingPad pad = QM_TRY(checked_grading_pad(
      outline, PlaneSurface{.x0 = outline[0].x, .y0 = outline[0].y, .gx = gradient.x, .gy = gradient.y, .z0 = height}));
  Entities* entities = QM_TRY(terrain_entities_mut(session, frame));
  const GradingResult graded =
      QM_TRY(grade_pads(*entities, std::span(&pad, 1), {.spacing = spacing, .batter = batter}));
  QM_TRY(record_terrain_grading(session, frame, "Grade", graded.cut, graded.fill));

  // Net is fill minus cut: a cut of 5 and a fill of 3 give -2, soil left over.
  const double cut = open_context_cubic_metres(frame, graded.cut);
  const double fill = open_context_cubic_metres(frame, graded.fill);
  const double plan_scale = plan_area_factor(frame.transform);
  return Json{{"terrain", entity_ref_json_or_null(frame)},
              {"cut_m3", number_to_json(cut)},
              {"fill_m3", number_to_json(fill)},
              {"net_m3", number_to_json(fill - cut)},
              {"pad_area_m2", number_to_json(graded.pad_area * plan_scale / kSquareInchesPerSquareMeter)},
              {"batter", batter}};
}

}  // namespace

CommandList grade_commands() {
  return {
      {.id = kGardenGradeCommand,
       .label = "Grade Terrain",
       .menu = {"Tools", "Garden", "Grade Terrain"},
       .aliases = {"grade_terrain", "grade"},
       .doc = R"({"outline": [[x,y,z], …] | "face": "f3", "terrain"?: "i3", "height"?: z of the pad at the first )"
              R"(outline point (default: the mean ground height under the outline), "dz"?: length added, "slope"?: )"
              R"(percent (the pad rises along "direction"), "direction"?: [x,y,z] (default: along the first outline )"
              R"(edge), "batter"?: 2 | "1:2" (vertical : horizontal back to the existing ground), "spacing"?: length )"
              R"((sample spacing)} — flattens the terrain to the pad with a batter → {"terrain", "cut_m3", )"
              R"("fill_m3", "net_m3", "pad_area_m2"})",
       .run = garden_grade,
       .changes_model = true},
  };
}

}  // namespace qm
