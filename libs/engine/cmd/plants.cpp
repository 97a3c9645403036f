// Plants: placing them one by one, in rows and beds and as trees kept from before, the garden's age and season, the
// library, and what a placed plant is.

#include "engine/cmd/plants.h"

#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/planting.h"
#include "engine/plant_json.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/garden/garden_words.h"
#include "model/garden/plant_definitions.h"
#include "model/garden/plant_scatter.h"
#include "model/topology/lookups.h"
#include "model/view/units.h"

namespace qm {
namespace {

// A hundred full turns either way.
constexpr double kMaxRotationDegrees = 36000;
// How much of an unknown word an error message repeats, so that a long argument doesn't fill the
// answer.
constexpr std::size_t kQuotedWordChars = 32;
constexpr std::size_t kMaxQueryChars = 128;

// The arguments are read and checked before anything is placed, so a bad one is refused without
// leaving a plant behind. Rotation comes in degrees and is handed on in radians.
CommandResult place_plant(Session& session, const Args& args) {
  const PlantRecord& species = *QM_TRY(resolve_species(session, args));
  const Vec3 position = QM_TRY(args.point_or("position", {}));
  const double rotation = QM_TRY(args.number_or("rotation", 0));
  // Written as a negated `<=` because comparisons with not-a-number are false: NaN is refused
  // here, where a plain `>` would let it through. The other range checks of these commands use the
  // same form.
  if (!(std::abs(rotation) <= kMaxRotationDegrees)) return args.invalid("`rotation` must be a number of degrees");
  const double planted = QM_TRY(read_planted(args));
  const auto size = QM_TRY(read_plant_size(args, species));
  const InstanceId id = QM_TRY(place_plant_instance(session, species, position, {size, planted}, to_radians(rotation)));
  // Set after the placing has succeeded, so a failed call leaves the earlier choice in place.
  session.plant_choice = species.id;
  // `place_plant_instance` returns the instance alone, so the definition for the answer is read
  // back from it.
  const DefinitionId definition = open_entities(session).instances.at(id).definition;
  select_plants(session, {&id, 1});
  return Json{{"instance", id}, {"definition", definition}, {"species", species.id}};
}

// The first of "line", "area" and "face" that is present decides and the rest are not read: a call
// with both "line" and "area" plants a row. A line becomes a PlantRow; an area and a face both
// become a PlantBed, with holes only from the face.
EngineResult<ScatterShape> read_scatter_shape(const Session& session, const Args& args) {
  if (args.has("line")) return PlantRow{QM_TRY(args.points("line"))};
  if (args.has("area")) return PlantBed{QM_TRY(args.points("area"))};
  const auto text = QM_TRY(args.optional_text("face"));
  if (!text) return args.invalid("give `line`, `area` or `face`");
  const auto face = parse_id<FaceId>(*text);
  if (!face) return args.invalid("`face`: `{}` is not a face id", value_preview(*args.find("face")));
  // The face is looked up among the open entities, so an id from another container is reported as
  // missing even when it is well formed.
  const auto points = face_points(open_entities(session), *face);
  if (!points) return fail(ModelError::missing_entity(*face));
  return PlantBed{points->outer, points->holes};
}

// Works like `place_plant` with many plants at once: one species, size and planting year hold for
// all of them, and together they become the selection.
CommandResult scatter_plants(Session& session, const Args& args) {
  const PlantRecord& species = *QM_TRY(resolve_species(session, args));
  const ScatterShape shape = QM_TRY(read_scatter_shape(session, args));
  // The library stores spacing in metres while lengths here are in inches, so a species at 0.5 m
  // gets a default of about 19.7. The answer gives the spacing in inches too.
  const double spacing = QM_TRY(args.length_or("spacing", species.spacing_m * kInchesPerMeter));
  const bool row = std::holds_alternative<PlantRow>(shape);
  // The default depends on the shape: a row keeps its plants on the line, while a bed is loosened
  // a little so that its grid doesn't show. A given "jitter" counts for both.
  const double jitter = QM_TRY(args.number_or("jitter", row ? 0 : kBedJitter));
  if (!(jitter >= 0 && jitter <= kMaxScatterJitter)) return args.invalid("`jitter` must be between 0 and 0.5");
  // Without a "seed" a fixed default is used, not a random one, so leaving it out doesn't vary the
  // layout from call to call.
  const std::uint64_t seed = QM_TRY(args.count_or("seed", kDefaultScatterSeed));
  const double planted = QM_TRY(read_planted(args));
  const auto size = QM_TRY(read_plant_size(args, species));
  const auto ids = QM_TRY(place_scattered_plants(session, species, shape, seed, {size, planted}, spacing, jitter));
  session.plant_choice = species.id;
  select_plants(session, ids);
  return Json{
      {"instances", Json(ids)}, {"count", ids.size()}, {"spacing", number_to_json(spacing)}, {"species", species.id}};
}

/// 1 to 12, from a whole number, digits, or the first three or more letters of a month's name.
std::optional<int> parse_month(const Json& value) {
  // A number written with a fraction, even 3.0, is stored as floating point and is refused further
  // down. An unsigned value too large for int64 turns negative in the conversion and fails the
  // range check.
  if (value.is_number_unsigned() || value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    return number >= 1 && number <= 12 ? std::optional(static_cast<int>(number)) : std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  const std::string text = ascii_lower(trim(value.get_ref<const std::string&>()));
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // Digits in a string are judged as a number and never as a name: "+3" and "03" both give 3, and
  // "13" is refused here without reaching `parse_month_name`. A lone "+" leaves no digits and goes
  // on to the names.
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    const auto number = parse_u64(digits);
    return number && *number >= 1 && *number <= 12 ? std::optional(static_cast<int>(*number)) : std::nullopt;
  }
  return parse_month_name(text);
}

// Years and month are clamped, so the answer stays in range whatever the model holds. The season
// also depends on the location, through `season_month`. `plants` is the caller's count of what was
// rebuilt.
Json garden_time_json(const Model& model, std::size_t plants) {
  const GardenTime& time = model.garden_time;
  return Json{{"years", number_to_json(clamped_garden_years(time.years))},
              {"month", std::clamp<int>(time.month, 1, 12)},
              {"season", season_word(season_of_month(season_month(time, model.rendering.location)))},
              {"plants", plants}};
}

// A missing argument falls back to the current value, so years and month can be changed
// separately. Both are checked before the model is touched.
CommandResult garden_time(Session& session, const Args& args) {
  const double current_years = clamped_garden_years(session.model.garden_time.years);
  const int current_month = std::clamp<int>(session.model.garden_time.month, 1, 12);
  const double years = QM_TRY(args.number_or("years", current_years));
  if (!(years >= 0 && years <= kMaxGardenYears)) {
    return args.invalid("`years`: {} is out of range (0\u2026{})", number_text(years), kMaxGardenYears);
  }
  int month = current_month;
  if (const Json* value = args.find("month")) {
    const auto parsed = parse_month(*value);
    if (!parsed) return args.invalid("`month`: {} is not a month (1\u202612 or a name)", value_preview(*value));
    month = *parsed;
  }
  // Nothing to change, so this returns before `model_mut` and the rebuild, and reports 0 plants.
  if (years == current_years && month == current_month) return garden_time_json(session.model, 0);
  Model& model = model_mut(session);
  // The new time has to be in the model first: `rebuild_plant_definitions` gets nothing but the
  // model and can learn the time only from there.
  model.garden_time = {.years = years, .month = static_cast<std::uint8_t>(month)};
  const std::size_t plants = QM_TRY(rebuild_plant_definitions(model));
  return garden_time_json(session.model, plants);
}

// An empty optional means "leave this one as it is". "mode" sets both values first, then "plants"
// and "symbols" override it one by one: mode "3d" with "symbols": true ends with both shown.
CommandResult plant_display(Session& session, const Args& args) {
  std::optional<bool> plants;
  std::optional<bool> symbols;
  if (const auto mode = QM_TRY(args.optional_text("mode"))) {
    const std::string word = ascii_lower(trim(*mode));
    if (word == "3d") {
      std::tie(plants, symbols) = std::pair(true, false);
    } else if (word == "plan") {
      std::tie(plants, symbols) = std::pair(false, true);
    } else if (word == "both") {
      std::tie(plants, symbols) = std::pair(true, true);
    } else {
      return args.invalid("`mode` is 3d, plan or both");
    }
  }
  // Each pair holds a pointer to one of the optionals above, so writing through `shown` changes
  // the variable itself although the pairs are copies.
  for (auto [key, shown] : {std::pair{"plants", &plants}, std::pair{"symbols", &symbols}}) {
    const Json* value = args.find(key);
    if (!value) continue;
    if (!value->is_boolean()) return args.invalid("`{}`: {} is not true/false", key, value_preview(*value));
    *shown = value->get<bool>();
  }
  // The answer comes from what the call returns, not from the arguments, because either of these
  // may still be empty.
  const PlantTagsShown shown = QM_TRY(set_plant_tags_visible(model_mut(session), plants, symbols));
  return Json{{"plants", shown.plants}, {"symbols", shown.symbols}};
}

// The CSV text and the JSON rows are made from the same list, so they can't disagree. A file is
// written only when "path" is given, with the same text that the answer carries.
CommandResult plant_schedule(Session& session, const Args& args) {
  const std::vector<PlantScheduleRow> rows = plant_schedule_rows(session.model);
  const std::string csv = planting_csv(rows);
  Json answer{{"csv", csv}, {"rows", plant_rows_json(rows)}};
  if (const auto path = QM_TRY(args.optional_text("path"))) {
    // The answer names the path that `write_file_output` returns, not the one that was asked for.
    answer["path"] = QM_TRY(write_file_output(session, *path, bytes_of(csv)));
  }
  return answer;
}

// Needs no session: it filters the built-in library, and each argument left out leaves its part of
// the query open.
CommandResult plant_library_command(Session&, const Args& args) {
  PlantQuery query;
  if (const auto type = QM_TRY(args.optional_text("type"))) {
    query.type = parse_plant_type(*type);
    // An unknown type must stop here, since an empty `query.type` is also what a call without
    // "type" has, and the search would then run without that filter.
    if (!query.type) return args.invalid("unknown type `{}`", first_chars(*type, kQuotedWordChars));
  }
  if (const auto sun = QM_TRY(args.optional_text("sun"))) {
    const std::string word = ascii_lower(trim(*sun));
    // Two more words pass than the message names: "sun" beside "full", and "part" beside
    // "partial".
    if (word != "sun" && word != "full" && word != "part" && word != "partial" && word != "shade") {
      return args.invalid("`sun` is full, partial or shade");
    }
    query.sun = *sun;
  }
  // A longer query is cut to its first 128 characters, not refused.
  query.text = first_chars(QM_TRY(args.text_or("query", "")), kMaxQueryChars);
  // Plain numbers in metres, as the library gives its sizes, and not lengths as in the placing
  // commands.
  query.min_height = QM_TRY(args.optional_number("min_height"));
  query.max_height = QM_TRY(args.optional_number("max_height"));
  Json species = Json::array();
  for (const PlantRecord* record : find_plants(query)) species.push_back(plant_json(*record));
  return Json{{"species", species}};
}

// Sets what the Plant tool will plant and leaves the model alone. The planting year is replaced on
// each call, so leaving "planted" out brings back its default.
CommandResult choose_plant(Session& session, const Args& args) {
  // Checked here because `resolve_species` accepts a call without a species and falls back to the
  // current choice, which would make this command choose the same plant again.
  if (!QM_TRY(args.optional_text("species"))) return args.invalid("`species` is required");
  const PlantRecord& species = *QM_TRY(resolve_species(session, args));
  session.plant_tool_planted = QM_TRY(read_planted(args));
  const auto [height, spread] = QM_TRY(read_size_lengths(args, "spread"));
  // Stored as given, with either value possibly empty. The missing one is worked out below for the
  // answer only.
  session.plant_tool_size = {height, spread};
  session.plant_choice = species.id;
  Json answer = plant_json(species);
  if (const auto size = complete_plant_size(species, height, spread)) {
    answer["size"] = Json::array({number_to_json(size->first), number_to_json(size->second)});
  }
  return answer;
}

/// The plant that "id" names, else the one selected.
EngineResult<InstanceId> resolve_plant_instance(const Session& session, const Args& args) {
  // On success the id names an instance that exists among the open entities and is a plant.
  // Callers rely on this when they use `at(id)` or dereference `plant_of` without a check.
  InstanceId id;
  if (const auto text = QM_TRY(args.optional_text("id"))) {
    const auto written = parse_entity_id(*text);
    // Separates text that is no id from an id of the wrong kind: "x9" is not an entity id, while
    // "f3" is one but gets "not a plant" below.
    if (!written ||
        (written->letter != 'i' && written->letter != 'v' && written->letter != 'e' && written->letter != 'f')) {
      return args.invalid("`id`: `{}` is not an entity id", first_chars(*text, kQuotedWordChars));
    }
    if (written->letter != 'i') return args.invalid("not a plant");
    id = InstanceId{written->number};
  } else {
    // The whole selection must be one single thing, so the first instance is the one meant. If
    // that one thing isn't an instance, the next check refuses it.
    if (session.selection.size() != 1) return args.invalid("`id` is required (or select one plant)");
    if (session.selection.instances.empty()) return args.invalid("not a plant");
    id = *session.selection.instances.begin();
  }
  const ComponentInstance* instance = open_entities(session).instances.get(id);
  if (!instance) return fail(ModelError::missing_entity(id));
  if (!plant_of(session.model, instance->definition)) return args.invalid("not a plant");
  return id;
}

// Null or any other non-object passes through unchanged; writing a key into a null value would
// turn it into an object and hide that there is no information.
Json with_instance(Json info, InstanceId id) {
  if (info.is_object()) info["instance"] = id;
  return info;
}

CommandResult plant_info_command(Session& session, const Args& args) {
  const InstanceId id = QM_TRY(resolve_plant_instance(session, args));
  const DefinitionId definition = open_entities(session).instances.at(id).definition;
  return with_instance(plant_info_json(session.model, definition), id);
}

// Each part of the plant is changed only when its argument is given. Species, year and size go
// into one edit at the end, after every argument has been checked.
CommandResult edit_plant(Session& session, const Args& args) {
  const InstanceId id = QM_TRY(resolve_plant_instance(session, args));
  std::optional<std::string> species;
  if (const auto text = QM_TRY(args.optional_text("species"))) {
    // Uses `find_plant` and not `resolve_species`, since a call without "species" must keep the
    // plant's own and not take the panel's choice.
    const PlantRecord* found = find_plant(*text);
    if (!found) return args.invalid("unknown plant species `{}`", first_chars(*text, kQuotedSpeciesChars));
    species = found->id;
  }
  std::optional<double> planted;
  // `read_planted` gives a default when the argument is missing, so without this test an edit of
  // the height alone would also reset the planting year.
  if (args.has("planted")) planted = QM_TRY(read_planted(args));
  const Owner owner = edit_context(session);
  const auto [height, spread] = QM_TRY(read_size_lengths(args, "spread"));

  PlantSizeEdit size = KeepPlantSize{};
  // Only a literal true counts, and it wins over "height" and "spread". With false the size is
  // handled as if the argument were missing.
  if (const Json* natural = args.find("natural_size"); natural && *natural == true) {
    size = ClearPlantSize{};
  } else if (height || spread) {
    const PlantAttr& plant = *plant_of(session.model, open_entities(session).instances.at(id).definition);
    // The new species, when one is given, decides how a missing measure is completed; otherwise
    // the plant's present one does.
    const PlantRecord* record = find_plant(species.value_or(plant.species));
    if (!record) return args.invalid("not a plant of the library");
    // One given measure leaves the other as it is if the plant has a size of its own: 2 m high and
    // 1 m wide with a height of 3 m becomes 3 by 1. Without such a size the other follows from the
    // species.
    if (const auto own = usable_plant_size(plant)) {
      size = PlantSize{height.value_or(own->first), spread.value_or(own->second)};
    } else if (const auto completed = complete_plant_size(*record, height, spread)) {
      size = *completed;
    }
  }
  const DefinitionId definition = QM_TRY(edit_plant_instance(model_mut(session), owner, id, species, planted, size));
  return Json{{"instance", id}, {"definition", definition}};
}

// The first of age, height and crown that is given decides, and the others don't influence the
// years. The two lengths arrive in inches and are converted to metres for the species' growth
// curve.
EngineResult<double> existing_tree_age(const Args& args, const PlantRecord& species, std::optional<double> age,
                                       std::optional<double> height, std::optional<double> crown) {
  std::optional<double> years;
  if (age) {
    if (!(*age >= 0 && *age <= kMaxGardenYears)) {
      return args.invalid("`age`: {} is out of range (0\u2026{} years)", number_text(*age), kMaxGardenYears);
    }
    years = *age;
  } else if (height) {
    if (!(*height > 0 && std::isfinite(*height))) return args.invalid("`height` must be a positive length");
    // When the curve yields no age for this height, the tree counts as one year old.
    years = age_at_height(species, *height / kInchesPerMeter).value_or(1);
  } else if (crown) {
    if (!(*crown > 0 && std::isfinite(*crown))) {
      return args.invalid("`crown` must be a positive length (the crown's radius)");
    }
    // The crown is a radius while the curve works with the full spread, hence the doubling: a
    // radius of about 118.1 inches is 3 m, so the age is that of a 6 m spread.
    years = age_at_spread(species, 2 * *crown / kInchesPerMeter).value_or(1);
  } else {
    return args.invalid("`age` (years), `height` or `crown` (now) is required");
  }
  // Whole years and at least one: 7.6 becomes 8, and 0 or 0.4 becomes 1. The caller negates this
  // value, and a zero would no longer mean planted before the garden.
  return std::max(std::round(*years), 1.0);
}

// A kept tree is an ordinary plant with a negative planting year. Unlike `place_plant` it requires
// the species and leaves the session's plant choice alone.
CommandResult existing_tree(Session& session, const Args& args) {
  if (!QM_TRY(args.optional_text("species"))) return args.invalid("`species` is required (see plant_library)");
  const PlantRecord& species = *QM_TRY(resolve_species(session, args));
  const Vec3 position = QM_TRY(args.point_or("position", {}));
  const auto age = QM_TRY(args.optional_number("age"));
  const auto height = QM_TRY(args.optional_length("height"));
  const auto crown = QM_TRY(args.optional_length("crown"));
  const double years = QM_TRY(existing_tree_age(args, species, age, height, crown));
  std::optional<PlantSize> size;
  // A given age fixes the size through the growth curve, so none is stored. Otherwise the measured
  // size is kept with the plant, because the rounded age alone would not give back exactly the
  // measured height or crown.
  if (!age) {
    const auto [height_m, spread_m] = QM_TRY(read_size_lengths(args, "spread"));
    const auto radius = QM_TRY(args.optional_length("crown"));
    std::optional<double> crown_m;
    if (radius) crown_m = 2 * *radius / kInchesPerMeter;
    // Either measure may be empty here; the other one then follows from the species.
    size = complete_plant_size(species, height_m, crown_m);
  }
  // A tree of 12 years gets the planting year -12, twelve years before the garden's start.
  const InstanceId id = QM_TRY(place_plant_instance(session, species, position, {size, -years}, 0));
  const ComponentInstance* instance = open_entities(session).instances.get(id);
  if (!instance) return fail(ModelError::missing_entity(id));
  const DefinitionId definition = instance->definition;
  select_plants(session, {&id, 1});
  return with_instance(plant_info_json(session.model, definition), id);
}

}  // namespace

// The flags have to agree with the run functions: those that change the model carry
// `changes_model`, and `plant_schedule`, which can write a file, carries `writes_files`.
// `choose_plant` has neither because it only changes the session's tool settings. The doc texts
// describe the arguments that the functions above read, so the two change together.
CommandList plant_commands() {
  return {
      {.id = kPlacePlantCommand,
       .label = "Plant",
       .aliases = {"plant"},
       .doc = R"({"species"?: "betula-pendula" | "Betula pendula" | "Silver birch" (default: the Plants panel's )"
              R"(choice), "position"?: [x,y,z] (default the origin), "rotation"?: degrees about blue, "planted"?: )"
              R"(planting year (years after the garden's start, default 0), "height"?: length, "spread"?: length )"
              R"((its size at planting: it grows on from there; give one and the other follows the species)} — a )"
              R"(plant component (drawn for the garden time) → {"instance", "definition", "species"})",
       .run = place_plant,
       .changes_model = true},
      {.id = kScatterPlantsCommand,
       .label = "Scatter Plants",
       .doc = R"({"species"?: id or name (default the Plants panel's choice), "line": [[x,y,z], …] (a polyline: )"
              R"(plants every spacing from its start) | "area": [[x,y,z], …] (a closed boundary: a triangular grid )"
              R"(inside, on the boundary's plane) | "face": "f3" (inside a face, outside its holes), "spacing"?: )"
              R"(length (default the species' planting distance), "jitter"?: 0…0.5 (fraction of the spacing; )"
              R"(default 0 on lines, 0.15 in areas), "seed"?: integer, "planted"?: year, "height"?: length, )"
              R"("spread"?: length (size at planting)} → {"instances", "count", "spacing"})",
       .run = scatter_plants,
       .changes_model = true},
      {.id = "garden_time",
       .label = "Garden Time",
       .doc = R"({"years"?: years after planting (0…200), "month"?: 1…12 or a month name} — plants grow along )"
              R"(their growth curve, change colour with the season, lose leaves in winter and flower in their )"
              R"(months (viewport and renders) → {"years", "month", "season", "plants"})",
       .run = garden_time,
       .changes_model = true},
      {.id = "plant_schedule",
       .label = "Plant Schedule",
       .doc = R"({"path"?: "plants.csv"} — one row per species: botanical and common name, type, count, spacing, )"
              R"(size at planting and mature size (metres), years to maturity, foliage, flowering months, planting )"
              R"(years → {"csv", "rows", "path"?})",
       .run = plant_schedule,
       .writes_files = true},
      {.id = "plant_library",
       .label = "Plant Library",
       .doc = R"({"query"?: text, "type"?: "tree"|"shrub"|"hedge"|"perennial"|"grass"|"groundcover", "sun"?: )"
              R"("full"|"partial"|"shade", "min_height"?: m, "max_height"?: m} → {"species": [{id, botanical, )"
              R"(common, type, habit, height, spread, years, foliage, colors, flowering, flower_color, zone, sun, )"
              R"(spacing}]} (sizes in metres))",
       .run = plant_library_command},
      {.id = "choose_plant",
       .label = "Choose Plant",
       .doc = R"({"species": id or name, "planted"?: planting year the Plant tool uses (default 0; negative: )"
              R"(existing plants, that many years before the garden), "height"?: length, "spread"?: length (the )"
              R"(size the Plant tool plants at; default the species' own)} — the species the Plant tool plants → )"
              R"(the species (with "size": [height, spread] m when one is chosen))",
       .run = choose_plant},
      {.id = "existing_tree",
       .label = "Tree to Keep",
       .doc = R"({"species": id or name, "position"?: [x,y,z] (the trunk; default the origin), "age"?: years | )"
              R"("height"?: length now and/or "crown"?: crown radius now (its size now; the age follows from the )"
              R"(species' growth curve)} — an existing tree (or shrub, hedge) kept in the design: a plant of the )"
              R"(library planted that many years before the garden, so it grows on with the garden time; left out )"
              R"(of the plant schedule. Interactive: click the trunk, then the edge of the crown (or type its )"
              R"(radius) → {"instance", "age", "height_now", "spread_now", …})",
       .run = existing_tree,
       .changes_model = true},
      {.id = "plant_display",
       .label = "Plant Display",
       .doc = R"({"mode"?: "3d" | "plan" | "both", "plants"?: bool, "symbols"?: bool} — shows the 3D plants (tag )"
              R"("Plants") and/or the plan symbols (tag "Plant symbols") → {"plants", "symbols"})",
       .run = plant_display,
       .changes_model = true},
      {.id = "plant_info",
       .label = "Plant Info",
       .doc = R"({"id"?: "i3" (default: the selected plant)} → {species, planted, age, height_now, spread_now, )"
              R"(height_mature, spread_mature, …} (metres))",
       .run = plant_info_command},
      {.id = "edit_plant",
       .label = "Edit Plant",
       .doc = R"({"id"?: "i3" (default: the selected plant), "species"?: id or name, "planted"?: year, )"
              R"("height"?: length, "spread"?: length (its size when it comes into the garden — planted, or now )"
              R"(for a kept plant; a hedge's clipped size), "natural_size"?: true (back to the species' growth )"
              R"(curve)} — changes a plant's species, planting year or size → {"instance", "definition"})",
       .run = edit_plant,
       .changes_model = true},
  };
}

}  // namespace qm
