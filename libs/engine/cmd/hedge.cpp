// Hedges: a row of one hedge species along straight runs, and the hedge settings that the Hedge tool shares.

#include "engine/cmd/hedge.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/editing/planting.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/view/units.h"

namespace qm {
namespace {

// Joined for the message that refuses a plant of another type, so the caller sees which ids would
// work.
std::string hedge_ids() {
  std::vector<std::string_view> ids;
  for (const PlantRecord& species : plant_library()) {
    if (species.type == PlantType::Hedge) ids.push_back(species.id);
  }
  return join(ids, ", ");
}

CommandResult garden_hedge(Session& session, const Args& args) {
  if (const auto text = QM_TRY(args.optional_text("species"))) {
    const PlantRecord* found = find_plant(*text);
    if (!found) {
      return args.invalid("unknown plant species `{}` (see plant_library)", first_chars(*text, kQuotedSpeciesChars));
    }
    if (found->type != PlantType::Hedge)
      return args.invalid("{} is not a hedge; hedges are {}", found->common, hedge_ids());
    // The id is kept even when the caller gave a name. The settings written here and below stay in
    // the session, so a later call without them uses them again.
    session.hedge_species = found->id;
  }
  const auto [height, width] = QM_TRY(read_size_lengths(args, "width"));
  if (height) session.hedge_height = height;
  if (width) session.hedge_width = width;
  if (const Json* existing = args.find("existing")) {
    if (!existing->is_boolean()) return args.invalid("`existing` is true or false");
    session.hedge_existing = existing->get<bool>();
  }
  // Asked for after the arguments are stored, so the species, sizes and flag answered are those
  // that now hold.
  const PlantRecord* species = default_hedge_species(session);
  if (!species) return args.invalid("the plant library has no hedges");
  const PlantSize size = hedge_size(session, *species);
  Json answer{{"species", species->id},
              {"height", number_to_json(size.first)},
              {"width", number_to_json(size.second)},
              {"existing", session.hedge_existing},
              {"count", 0}};
  // Without a line the call only changes or reads the settings, and the answer keeps its count of
  // 0.
  if (!args.has("line")) return answer;

  const std::vector<Vec3> line = QM_TRY(args.points("line"));
  // The library gives spacing in metres and lengths here are inches: 0.5 m becomes about 19.7
  // inches. An explicit `spacing` replaces it for this hedge only, as nothing stores it in the
  // session.
  const double spacing = QM_TRY(args.length_or("spacing", species->spacing_m * kInchesPerMeter));
  PlantPlacement placement = hedge_plant_settings(session, *species);
  if (const auto planted = QM_TRY(args.optional_number("planted"))) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    if (!(std::abs(*planted) <= kMaxPlantedYear)) {
      return args.invalid("`planted`: {} is out of range", number_text(*planted));
    }
    // Set on the local placement, so the year is not remembered for the next hedge.
    placement.planted = *planted;
  }
  const auto ids = QM_TRY(plant_hedge(session, *species, line, placement, spacing, false));
  select_plants(session, ids);
  answer["instances"] = Json(ids);
  answer["count"] = ids.size();
  // The length is that of the drawn line, converted back from inches to metres, and not the number
  // of plants times the spacing.
  answer["length"] = number_to_json(polyline_length(line) / kInchesPerMeter);
  // A line that yields no plants answers null here, since front() needs a non-empty list.
  answer["first"] = ids.empty() ? Json() : Json(ids.front());
  return answer;
}

}  // namespace

CommandList hedge_commands() {
  return {
      {.id = kGardenHedgeCommand,
       .label = "Hedge",
       .menu = {"Draw", "Garden", "Hedge"},
       .doc = R"~({"species"?: a hedge of the library: id or name ("fagus-hedge" | "Beech hedge" | "Carpinus )~"
              R"~(betulus (hedge)", default the last one, else beech), "line"?: [[x,y,z], …] (straight runs from )~"
              R"~(corner to corner; without it only the settings change), "height"?: length, "width"?: length )~"
              R"~((clipped size, default the species'), "spacing"?: length (default the species' planting )~"
              R"~(distance), "existing"?: bool (already there: full grown now, left off the plant schedule)} — )~"
              R"~(plants every spacing along the line, turned to follow it → {"instances", "count", "length" (m), )~"
              R"~("species", "height", "width" (m)})~",
       .run = garden_hedge,
       .changes_model = true},
  };
}

}  // namespace qm
