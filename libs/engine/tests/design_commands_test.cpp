/*
 * Exercises the garden design commands end to end: a session builds a small garden through the
 * same commands a user runs, asks for proposals, and then checks the returned JSON against the
 * model, the stored texts, the undo list and the saved files. Two session fixtures supply the
 * sites, one a fixed garden and one built from a random site. Model coordinates are in inches
 * while the design code works in metres, so lengths are scaled on the way in. Many tests copy the
 * model or save it first, because what they check is that undo or reopening gives back exactly
 * that state.
 */
#include <set>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "design-ai/request.h"
#include "engine/cmd/design/ai.h"
#include "engine/cmd/design/apply.h"
#include "engine/cmd/design/dictionary.h"
#include "engine/cmd/design/proposal.h"
#include "engine/cmd/design/site.h"
#include "engine/command.h"
#include "engine/history.h"
#include "engine/tests/fixtures/design_sites.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/core/attributes.h"
#include "model/core/tags.h"
#include "model/edit/draw.h"
#include "model/garden/garden_project.h"
#include "model/tests/fixtures/placing.h"
#include "model/topology/proximity.h"

namespace qm {
// Declared outside the unnamed namespace below, since a declaration inside it would name a
// different function with internal linkage.
CommandList design_commands();

namespace {

using testing::HasSubstr;
using testing::Not;
// Inches in a metre, 1 / 0.0254. Lengths in metres are multiplied by it before they go into the
// model.
constexpr double kMetre = 39.37007874015748;

/// A 25 x 40 m garden on terrain, its street along y = 0, with a 10 x 8 m house 6 m back on the tag "Existing".
struct DesignGarden : TestSession {
  /// `rise` lifts the back of the garden, in metres.
  explicit DesignGarden(double rise = 0) {
    // 25 m by 40 m at 2.5 m spacing makes a mesh of 10 by 16 cells. The group it returns is what
    // gets the "Terrain" tag below.
    const Json ground = run("sandbox_from_scratch",
                            {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
    // The centre lies 5 m behind the back edge and the radius is 40 m, so the lift begins no
    // nearer the street than y = 5 m and the strip along the street stays level.
    if (rise != 0) {
      run("sandbox_smoove",
          {{"center", {12.5 * kMetre, 45 * kMetre, 0}}, {"radius", 40 * kMetre}, {"height", rise * kMetre}});
    }
    run("tag_add", {{"name", "Terrain"}});
    run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
    run("select", {{"ids", Json::array()}});
    house = box_group({7.5 * kMetre, 6 * kMetre, 0}, {17.5 * kMetre, 14 * kMetre, 7 * kMetre});
    run("tag_add", {{"name", "Existing"}});
    run("tag_set", {{"tag", "Existing"}, {"ids", {id_text(house)}}});
    // Leaves nothing selected, so a test that looks at the selection sees only what its own
    // commands put there.
    run("select", {{"ids", Json::array()}});
  }
  // Reads the text from the proposal's definition, where the design data is kept, and not from the
  // instance. The proposal must still stand at the model's root. A missing text comes back as an
  // empty string, so a comparison fails instead of dereferencing null.
  std::string design_text(InstanceId proposal, std::string_view key) const {
    const auto& instance = model.root.instances.at(proposal);
    const std::string* text = design::design_text(model, instance.definition, key);
    return text ? *text : std::string();
  }
  InstanceId house;
};

// Works on the result of any command that reports the group it made as an id text under "group".
InstanceId group_of(const Json& made) { return TestSession::id<InstanceId>(made["group"]); }

/// The plan corner of the first group named `name` within `entities`, placed by `placement`, in inches.
std::optional<Vec2> corner_of(const Model& model, const Entities& entities, std::string_view name,
                              const Mat4& placement = {}) {
  // Takes the least corner of the faces in the definition's own space and then places it. For a
  // rotated group this is that same corner carried along, not the least corner of the placed
  // bounds, so two placings of one part can be compared. Height is dropped.
  for (const auto& [id, instance] : entities.instances) {
    const ComponentDefinition* definition = find_definition(model, instance.definition);
    if (!definition || definition->name != name) continue;
    const Vec3 corner = mat4_transform_point(placement * instance.transform, faces_bounds(definition->entities).min);
    return Vec2{corner.x, corner.y};
  }
  return std::nullopt;
}

// ElementsAre checks order and count together, so adding, removing or moving a command in the
// family must be matched here.
TEST(DesignCommands, TheFamilyHasItsNineCommandsInOrder) {
  std::vector<std::string_view> ids;
  for (const CommandSpec& spec : design_commands()) ids.push_back(spec.id);
  EXPECT_THAT(ids,
              testing::ElementsAre("garden_brief", "garden_site", "garden_design", "design_ai_request", "design_advice",
                                   "design_prices", "design_list", "design_use", "design_remove"));
}

TEST(DesignCommands, WishesAreKeptAndChangedOnlyWhereGiven) {
  TestSession s;
  // Each call answers with the whole brief, not only the answers given, which is how the next call
  // can show that the terrace survived a change to the pets.
  EXPECT_EQ(s.run("garden_brief", {{"terrace", "large"}})["terrace"], "large");
  EXPECT_EQ(s.run("garden_brief", {{"pets", "dog"}})["terrace"], "large");
  // A reset comes before the answers given with it: the terrace falls back from "large" to
  // "medium", while "pond" is kept on top of the fresh brief.
  EXPECT_EQ(s.run("garden_brief", {{"reset", true}, {"water", "pond"}})["terrace"], "medium");
  EXPECT_EQ(s.run("garden_brief", {{"reset", false}})["water"], "pond");
  const std::string* stored = design::design_text(s.model, WholeModel{}, "brief");
  ASSERT_TRUE(stored);
  // Pins the order of the keys in the stored text. They are not sorted: "terrace" comes before
  // "evening_seat".
  EXPECT_TRUE(stored->starts_with(R"({"terrace":"medium","evening_seat":false,"lawn":)")) << *stored;
  EXPECT_THAT(s.error("garden_brief", {{"terrace", "huge"}}), HasSubstr("invalid parameters for `garden_brief`"));

  // Wishes are kept to their first 2,000 characters; a stored text that is no brief counts as none.
  EXPECT_EQ(s.run("garden_brief", {{"wishes", std::string(70'000, 'w')}})["wishes"], std::string(2'000, 'w'));
  // 65,000 opening braces would nest 65,000 levels deep. Reading the brief must get past that and
  // fall back to the defaults, so water reads "none" again instead of "pond".
  ASSERT_TRUE(assign_attribute(s.model.attributes, WholeModel{}, "quillmere.design", "brief",
                               AttrValue{std::string(65'000, '{')}));
  EXPECT_EQ(s.run("garden_brief", Json::object())["water"], "none");
}

TEST(DesignCommands, TheSiteIsReadInThePlotsOwnFrame) {
  DesignGarden s;
  const Json site = s.run("garden_site");
  // Without a plot boundary the plot is the ground itself, kept 0.1 m inside its edge, and no part of it lies
  // beyond the ground.
  EXPECT_NEAR(site["plot_m2"].get<double>(), 24.8 * 39.8, 1e-3);
  // Guards against counting the 0.1 m strip kept free at the edge as ground that is missing.
  EXPECT_THAT(site["notes"].dump(), Not(HasSubstr("beyond the captured ground")));
  EXPECT_NEAR(site["house"].get<double>(), 80, 0.5);
  EXPECT_EQ(site["trees"], 0);
  EXPECT_FALSE(site["street_edge"].is_null());
  // The plot's frame starts 0.1 m inside the ground, so the house front at 6 m reads 5.9 and its
  // back at 14 m reads 13.9.
  EXPECT_EQ(site["house_from_street_m"], Json::array({5.9, 13.9}));
  // The house shades the ground behind it.
  EXPECT_GT(site["mean_sun_hours"].get<double>(), 3);
  // The sun figures are held to wide bounds only: some ground must be in full sun and some must
  // not, without fixing the result of the sun calculation.
  EXPECT_LT(site["mean_sun_hours"].get<double>(), 16);
  EXPECT_GT(site["full_sun_share"].get<double>(), 0.3);
  EXPECT_LT(site["full_sun_share"].get<double>(), 1);
  EXPECT_THAT(TestSession().error("garden_site"), HasSubstr("the model is empty: there is no garden to measure"));
}

TEST(DesignCommands, APlotReachingBeyondTheGroundIsToldByWhatLiesBeyondTheGroundItself) {
  DesignGarden s;
  // A plot boundary 2 m longer than the 25 x 40 m ground: 50 m² of it lies beyond.
  Entities edges;
  // The first point is repeated at the end to close the ring, since a polyline is drawn only
  // between the points it is given.
  const std::vector<Vec3> ring{
      {0, 0, 0}, {25 * kMetre, 0, 0}, {25 * kMetre, 42 * kMetre, 0}, {0, 42 * kMetre, 0}, {0, 0, 0}};
  ASSERT_TRUE(draw_polyline(edges, ring));
  const DefinitionId boundary = put_definition(s.model, std::move(edges));
  // The site reader has only this name to tell the boundary from any other group, so the text must
  // match exactly.
  s.model.definitions.get_mut(boundary)->name = "Plot boundary";
  put_instance(s.model, Owner::root(), boundary);
  const Json site = s.run("garden_site");
  // The quote at the start of the pattern ties the figure to the beginning of the note, so "150
  // m²" would not pass. The 50 is 25 m of width times the 2 m of extra length.
  EXPECT_THAT(site["notes"].dump(), HasSubstr("\"50 m² of the plot lies beyond the captured ground"));
  // The design still keeps 0.1 m inside the ground.
  EXPECT_NEAR(site["plot_m2"].get<double>(), 24.8 * 39.8, 1e-3);
}

TEST(DesignCommands, AHouseAndAShedTracedAsLooseFacesOnTheTagExistingStandOnTheSite) {
  TestSession s;
  const Json ground = s.run("sandbox_from_scratch",
                            {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
  s.run("tag_add", {{"name", "Terrain"}});
  s.run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
  s.run("tag_add", {{"name", "Existing"}});
  // With the tag active, the faces drawn next land on "Existing" without being grouped or tagged
  // one by one.
  s.run("tag_active", {{"tag", "Existing"}});
  // The house as a box of loose faces, whose top and bottom give one footprint, and the shed as a face alone.
  const Json house =
      s.run("rectangle", {{"corner", {7.5 * kMetre, 6 * kMetre, 0}}, {"size", {10 * kMetre, 8 * kMetre}}});
  // Raising the face by 7 m gives the box a top and a bottom with the same outline. Counted twice
  // they would make 160 m², where 80 is expected below.
  s.run("pushpull", {{"face", house["faces"][0]}, {"distance", 7 * kMetre}});
  s.run("rectangle", {{"corner", {18 * kMetre, 30 * kMetre, 0}}, {"size", {3 * kMetre, 2.5 * kMetre}}});
  const Json site = s.run("garden_site");
  EXPECT_NEAR(site["house"].get<double>(), 80, 0.5);
  EXPECT_EQ(site["house_from_street_m"], Json::array({5.9, 13.9}));
  // The larger footprint is taken as the house and the shed of 3 x 2.5 = 7.5 m² as an annex, so
  // exactly one annex is left.
  ASSERT_EQ(site["annexes"].size(), 1u);
  EXPECT_NEAR(site["annexes"][0]["m2"].get<double>(), 3 * 2.5, 0.05);
  EXPECT_THAT(site["notes"].dump(), Not(HasSubstr("no house")));
}

TEST(DesignCommands, OnTerrainLaidOutAtAnAngleTheDesignKeepsToTheGround) {
  TestSession s;
  const Json ground = s.run("sandbox_from_scratch",
                            {{"origin", {0, 0, 0}}, {"size", {20 * kMetre, 30 * kMetre}}, {"spacing", 2.5 * kMetre}});
  // Turned by 30 degrees, the 20 x 30 m terrain has an upright extent of about 32.3 x 36 m, or
  // some 1,163 m². Only about 590 m² of that is ground, so a plot read from the extent alone would
  // be nearly twice too large.
  s.run("rotate", {{"ids", {ground["group"]}}, {"angle", 30}, {"center", {0, 0, 0}}});
  // The plot is the model's extent, of which the terrain less 0.1 m at each side is kept.
  EXPECT_NEAR(s.run("garden_site")["plot_m2"].get<double>(), 19.8 * 29.8, 1e-3);
  const Json figures = s.run("garden_design", {{"style", "family"}})["figures"];
  EXPECT_GT(figures["areas_m2"]["lawn"].get<double>(), 20);
  // A part laid out over the empty corners of the extent could not be built, and would be named in
  // the notes.
  EXPECT_THAT(figures["notes"].dump(), Not(HasSubstr("not built")));
}

TEST(DesignCommands, AProposalLeavesThePlantsTheUserChoseToPlant) {
  DesignGarden s;
  s.run("choose_plant", {{"species", "Silver birch"}});
  s.run("garden_design", {{"style", "cottage"}});
  // The proposal plants a garden of its own, yet the session's choice must still be the birch, and
  // the hedge species, which was not set before, must still be unset.
  EXPECT_EQ(s.plant_choice, "betula-pendula");
  EXPECT_EQ(s.hedge_species, std::nullopt);
}

TEST(DesignCommands, AProposalLeavesTheHedgeTheUserSetUp) {
  DesignGarden s;
  s.run("garden_hedge", {{"species", "fagus-hedge"}, {"height", "1.2m"}, {"width", "0.5m"}});
  s.run("garden_design", {{"style", "cottage"}});
  // Without arguments the command reports its current settings, here in metres, so "1.2m" comes
  // back as 1.2.
  const Json hedge = s.run("garden_hedge");
  EXPECT_EQ(hedge["species"], "fagus-hedge");
  EXPECT_NEAR(hedge["height"].get<double>(), 1.2, 1e-9);
  EXPECT_NEAR(hedge["width"].get<double>(), 0.5, 1e-9);
}

TEST(DesignCommands, APlotTooLargeOrWithoutAnOutlineIsNoSite) {
  const auto outline = [](double w, double d) {
    return std::vector<Vec2>{{0, 0}, {w * kMetre, 0}, {w * kMetre, d * kMetre}, {0, d * kMetre}};
  };
  // 150 x 100.1 m is 15,015 m², just over the limit of about 15,000. The model is empty because
  // the outline is passed in directly.
  EXPECT_EQ(design::read_design_site(Model{}, outline(150, 100.1)).error(),
            "the plot is too large to design (15015 m²; at most about 1.5 ha)");
  EXPECT_EQ(design::read_design_site(Model{}, std::vector<Vec2>{{0, 0}, {1, 1}}).error(), "the garden has no outline");
  const design::DesignSite site = design::read_design_site(Model{}, outline(10, 20)).value();
  // 10 x 20 m is 200 m², and 800 cells over it means four to the square metre, so a cell is 0.5 m
  // on a side.
  EXPECT_EQ(site.grid.cols * site.grid.rows, 800u);
  EXPECT_FALSE(site.house);
}

TEST(DesignCommands, AProposalIsOneGroupOnItsTagWithItsSceneAndOneUndoStep) {
  DesignGarden s;
  // A full copy taken before the first proposal, compared at the end once both proposals are
  // undone.
  const Model before = s.model;
  const std::size_t steps = s.undo.size();
  // The spaces and the capital in the style are deliberate: the name is trimmed and lowercased
  // before it is matched, and the result reports it as "cottage".
  const Json made = s.run("garden_design", {{"style", " Cottage "}, {"brief", {{"kitchen", "raised"}}}});
  EXPECT_EQ(made["name"], "Design: Cottage");
  EXPECT_EQ(made["tag"], "Design: Cottage");
  EXPECT_EQ(made["style"], "cottage");
  EXPECT_EQ(made["seed"], 1);
  // Making the group, its tag, its scene and its plants must all fall into one step, or a single
  // undo would leave part of a proposal behind.
  EXPECT_EQ(s.undo.size(), steps + 1);
  const InstanceId group = group_of(made);
  EXPECT_EQ(s.design_text(group, "style"), "cottage");
  EXPECT_TRUE(design::stored_plan(s.model, s.model.root.instances.at(group).definition));
  EXPECT_EQ(s.model.scenes.list.back().name, "Design: Cottage");
  EXPECT_EQ(s.model.scenes.list.back().description, "Design proposal, Cottage style");
  const Json figures = made["figures"];
  EXPECT_GT(figures["areas_m2"]["terrace"].get<double>(), 10);
  EXPECT_GT(figures["plants"].get<int>(), 0);
  EXPECT_GT(figures["cost"]["high"].get<double>(), figures["cost"]["low"].get<double>());
  EXPECT_EQ(figures["explanation"], nullptr);
  EXPECT_EQ(design::stored_brief(s.model).kitchen, design::Kitchen::None);  // the brief changed this proposal only

  // Raised beds stand on the ground: their build-up lies above it.
  double raised_top = -1;
  // A bed's height is read from where its origin is placed, which sits at the top of the bed. If
  // no part has this name the value stays at -1 and the check for 0.4 m fails, so a missing bed
  // does not pass unnoticed.
  for (const auto& [id, instance] :
       s.model.definitions.at(s.model.root.instances.at(group).definition).entities.instances) {
    const ComponentDefinition* part = find_definition(s.model, instance.definition);
    if (part && part->name == "Raised bed")
      raised_top = std::max(raised_top, mat4_transform_point(instance.transform, {0, 0, 0}).z);
  }
  EXPECT_NEAR(raised_top, 0.4 * kMetre, 1e-6);

  // A second proposal in the same style gets a number after its name, and making it hides the
  // first one.
  const Json second = s.run("garden_design", {{"style", "cottage"}, {"seed", 2}});
  EXPECT_EQ(second["name"], "Design: Cottage 2");
  const Json listed = s.run("design_list");
  ASSERT_EQ(listed["proposals"].size(), 2u);
  EXPECT_EQ(listed["proposals"][0]["visible"], false);
  EXPECT_EQ(listed["proposals"][1]["visible"], true);
  EXPECT_EQ(listed["proposals"][1]["seed"], 2);
  EXPECT_TRUE(listed["proposals"][1]["sketch"].contains("elements"));
  EXPECT_EQ(listed["used"], nullptr);
  // Each proposal's scene shows that proposal alone, the one made before the other as well.
  for (const int shown : {0, 1}) {
    s.run("activate_scene", {{"scene", listed["proposals"][shown]["name"]}});
    const Json now = s.run("design_list");
    EXPECT_EQ(now["proposals"][0]["visible"], shown == 0) << shown;
    EXPECT_EQ(now["proposals"][1]["visible"], shown == 1) << shown;
  }

  // Two undos are enough, one for each proposal: activating the scenes in between must not add
  // steps of its own.
  s.run("undo");
  s.run("undo");
  EXPECT_TRUE(s.model == before);
}

TEST(DesignCommands, AProposalIsTheSameOnAnyThreadsAndSavesReopensAndUndoesWhole) {
  DesignGarden s;
  s.run("save_as", {{"path", "before.qmo"}});
  // Compares plans by their stored text, read back from the model, so a difference introduced
  // while storing shows up as well.
  const auto plan_of = [&](const Json& made) {
    const DefinitionId definition = s.model.root.instances.at(group_of(made)).definition;
    return design::plan_text(design::stored_plan(s.model, definition).value());
  };
  std::string one, eight;
  Json made;
  with_threads(1, [&] { one = plan_of(s.run("garden_design", {{"style", "natural"}})); });
  // The second run has to start from the same model as the first. Otherwise it would meet an
  // existing proposal and take a numbered name.
  s.run("undo");
  with_threads(8, [&] { eight = plan_of(made = s.run("garden_design", {{"style", "natural"}})); });
  EXPECT_EQ(one, eight);

  // The figures add up: the cost's total is that of its rows, and the areas those of the plan's elements.
  const Json cost = made["figures"]["cost"];
  double low = 0;
  for (const Json& row : cost["items"]) low += row["low"].get<double>();
  // The total and the rows are rounded separately, so the sum may be off by up to 50 for the total
  // and 5 for each row. With 12 rows that allows 50 + 60 = 110.
  EXPECT_NEAR(cost["low"].get<double>(), low, 50 + 5.0 * static_cast<double>(cost["items"].size()));
  const design::Plan plan = design::plan_from_json(eight).value();
  double lawn = 0;
  for (const design::Element& element : plan.elements)
    if (element.kind == design::ElementKind::Lawn)
      for (const Shape& shape : element.shapes) lawn += outline_area(shape);
  // The plan's shapes are in metres, so their areas need no scaling. For a lawn of 200 m² the
  // tolerance is 0.05 + 0.2 = 0.25 m².
  EXPECT_NEAR(made["figures"]["areas_m2"]["lawn"].get<double>(), lawn, 0.05 + 1e-3 * lawn);

  s.run("save_as", {{"path", "after.qmo"}});
  const Model after = s.model;
  s.run("undo");
  s.run("save_as", {{"path", "undone.qmo"}});
  // Compares the files' contents, which is stricter than comparing models: anything an undone
  // proposal left in the saved form would show.
  EXPECT_EQ(s.files.at("undone.qmo"), s.files.at("before.qmo"));
  s.run("open", {{"path", "after.qmo"}});
  EXPECT_TRUE(s.model == after);
}

/// A garden on one of the random sites: terrain under its plot, the plot's boundary and its buildings on "Existing".
struct RandomGarden : TestSession {
  explicit RandomGarden(const design::DesignSite& site) {
    const Aabb2 box = outline_bounds(design::plot_shapes(site)).value();
    // The terrain reaches 1 m beyond the plot's bounds on each side, hence the 2 m added to both
    // sizes, so the plot's own boundary decides the outline and not the edge of the ground.
    const Json ground = run("sandbox_from_scratch",
                            {{"origin", {(box.min.x - 1) * kMetre, (box.min.y - 1) * kMetre, 0}},
                             {"size", {(box.max.x - box.min.x + 2) * kMetre, (box.max.y - box.min.y + 2) * kMetre}},
                             {"spacing", 2 * kMetre}});
    run("tag_add", {{"name", "Terrain"}});
    run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
    Entities edges;
    std::vector<Vec3> ring;
    for (const Vec2& p : site.plot) ring.push_back({p.x * kMetre, p.y * kMetre, 0});
    // Repeats the first point to close the boundary. The site's plot must therefore have at least
    // one point.
    ring.push_back(ring.front());
    EXPECT_TRUE(draw_polyline(edges, ring));
    const DefinitionId boundary = put_definition(model, std::move(edges));
    model.definitions.get_mut(boundary)->name = "Plot boundary";
    put_instance(model, Owner::root(), boundary);
    run("tag_add", {{"name", "Existing"}});
    for (const Shape& building : site.built) {
      // Each building becomes an upright box 5 m high over its bounds, so one that stands at an
      // angle takes up more ground here than in the random site.
      const auto b = outline_bounds(std::vector<Shape>{building});
      // A shape without points has no bounds and leaves no box.
      if (!b) continue;
      const InstanceId id =
          box_group({b->min.x * kMetre, b->min.y * kMetre, 0}, {b->max.x * kMetre, b->max.y * kMetre, 5 * kMetre});
      run("tag_set", {{"tag", "Existing"}, {"ids", {id_text(id)}}});
    }
    run("select", {{"ids", Json::array()}});
  }
};

TEST(DesignCommands, ProposalsOnManySitesAddUpValidateReopenAndUndoWhole) {
  constexpr design::DesignStyle kStyles[]{design::DesignStyle::Modern, design::DesignStyle::Cottage,
                                          design::DesignStyle::Natural, design::DesignStyle::Family};
  // The number seeds the site, the brief and the design alike, and i % 4 picks the style, so each
  // of the four styles gets five gardens. It is printed with most checks so that a failing garden
  // can be made again.
  for (std::uint64_t i = 0; i < 20; ++i) {
    RandomGarden s(design::random_site(i));
    Json brief = design::brief_to_value(design::random_brief(i));
    brief.erase("wishes");
    s.run("garden_brief", brief);
    // Saved after the brief is stored, because undoing the proposal goes back to a garden that
    // still has its brief.
    s.run("save_as", {{"path", "before.qmo"}});
    const Json args{{"style", word_of(kStyles[i % 4])}, {"seed", i}};
    const auto plan_of = [&](const Json& made) {
      const DefinitionId definition = s.model.root.instances.at(group_of(made)).definition;
      return design::plan_text(design::stored_plan(s.model, definition).value());
    };
    std::string one;
    with_threads(1, [&] { one = plan_of(s.run("garden_design", args)); });
    // Takes the first proposal away so that the run on eight threads begins from the same state.
    s.run("undo");
    Json made;
    with_threads(8, [&] { made = s.run("garden_design", args); });
    EXPECT_EQ(plan_of(made), one) << i;
    EXPECT_TRUE(s.validator.check(s.model)) << i;
    const Json cost = made["figures"]["cost"];
    double low = 0, high = 0;
    for (const Json& row : cost["items"]) {
      low += row["low"].get<double>();
      high += row["high"].get<double>();
    }
    // The same allowance for separate rounding as in the single-garden test: 50 for the total and
    // 5 a row.
    const double slack = 50 + 5.0 * static_cast<double>(cost["items"].size());
    EXPECT_NEAR(cost["low"].get<double>(), low, slack) << i;
    EXPECT_NEAR(cost["high"].get<double>(), high, slack) << i;
    EXPECT_LE(made["figures"]["paved_share"].get<double>(), 1) << i;
    s.run("save_as", {{"path", "after.qmo"}});
    const Model after = s.model;
    s.run("undo");
    s.run("save_as", {{"path", "undone.qmo"}});
    EXPECT_EQ(s.files.at("undone.qmo"), s.files.at("before.qmo")) << i;
    s.run("open", {{"path", "after.qmo"}});
    EXPECT_TRUE(s.model == after) << i;
  }
}

TEST(DesignCommands, ProposalsRefuseBadArguments) {
  DesignGarden s;
  struct Case {
    Json args;
    std::string_view message;
  };
  // Each message must name the argument at fault and quote what was given. A long value is cut, so
  // 40 letters come back as the first 20.
  for (const Case& c : std::initializer_list<Case>{
           {Json::object(), "`style` (modern, cottage, natural or family) is required"},
           {{{"style", "baroque"}}, R"(`style`: "baroque" is not modern, cottage, natural or family)"},
           {{{"style", std::string(40, 'x')}}, "`style`: \"xxxxxxxxxxxxxxxxxxxx\" is not"},
           {{{"style", "modern"}, {"seed", -1}}, "`seed`"},
           {{{"style", "modern"}, {"brief", 3}}, "`brief` must be an object of answers, got 3"},
           {{{"style", "modern"}, {"advice", "no"}}, R"(`advice` must be true or false, got "no")"},
       }) {
    EXPECT_THAT(s.error("garden_design", c.args), HasSubstr(c.message)) << c.args.dump();
  }
}

TEST(DesignCommands, PricesAreKeptOnlyAsGivenAndChecked) {
  TestSession s;
  EXPECT_EQ(s.run("design_prices")["prices"]["lawn"], (Json{{"unit", "m2"}, {"low", 8.0}, {"high", 18.0}}));
  // Asking for the prices must not store any: the text appears only once a price has been set.
  EXPECT_FALSE(design::design_text(s.model, WholeModel{}, "prices"));
  s.run("design_prices", {{"set", {{"lawn", {10, 20}}}}});
  // A later set adds to the earlier ones, so the lawn price from the call before is still 10.
  const Json both = s.run("design_prices", {{"set", {{"tree", {100, 300}}}}});
  EXPECT_EQ(both["prices"]["lawn"]["low"], 10);
  EXPECT_EQ(both["prices"]["tree"]["high"], 300);
  EXPECT_EQ(both["currency"], "EUR");
  s.run("design_prices", {{"set", {{"lawn", {8, 18, 99}}}}});
  // The text keeps the numbers as they were given, including a third one after low and high, and
  // replaces the earlier pair for the lawn while the tree stays.
  EXPECT_EQ(*design::design_text(s.model, WholeModel{}, "prices"), R"({"lawn":[8,18,99],"tree":[100,300]})");
  // The reset runs before the set, which puts the tree back to its default low of 200. The pair
  // [0, 0] is accepted, as low may equal high and both may be zero.
  EXPECT_EQ(s.run("design_prices", {{"reset", true}, {"set", {{"lawn", {0, 0}}}}})["prices"]["tree"]["low"], 200);
  // In turn: low above high, a negative low, a high beyond the upper limit, one number instead of
  // two, and no list at all.
  for (const Json& bad : {Json{{"lawn", {20, 10}}}, Json{{"lawn", {-1, 5}}}, Json{{"lawn", {1, 10'000'000}}},
                          Json{{"lawn", {5}}}, Json{{"lawn", "cheap"}}}) {
    EXPECT_THAT(s.error("design_prices", {{"set", bad}}), HasSubstr("`lawn`: [low, high] with 0 ≤ low ≤ high, got"));
  }
  EXPECT_THAT(s.error("design_prices", {{"set", {{std::string(40, 'q'), {1, 2}}}}}),
              HasSubstr("unknown price item `" + std::string(30, 'q') + "`"));
  EXPECT_THAT(s.error("design_prices", {{"set", {1, 2}}}), HasSubstr("`set` must be {item: [low, high]}, got [1,2]"));
}

TEST(DesignCommands, UsingAProposalKeepsItAndRemovesTheOthers) {
  DesignGarden s;
  const Json first = s.run("garden_design", {{"style", "modern"}});
  const Json second = s.run("garden_design", {{"style", "family"}});
  const Json third = s.run("garden_design", {{"style", "modern"}});
  const Json used = s.run("design_use", {{"id", second["group"]}});
  EXPECT_EQ(used["used"], "Design: Family");
  // The names come in the order the proposals were made, the one before the used proposal first
  // and the one after it last.
  EXPECT_EQ(used["removed"], Json::array({"Design: Modern", "Design: Modern 2"}));
  // On level ground this design needs no pads, so there is nothing to dig or fill.
  EXPECT_EQ(used["earthworks"], false);
  EXPECT_TRUE(design::design_proposals(s.model).empty());
  // The proposal's own tag and the scenes of all three go with it. What remains is the record of
  // the style that was used, which the list reports next.
  EXPECT_FALSE(find_tag(s.model.tags, "Design: Family"));
  EXPECT_TRUE(s.model.scenes.list.empty());
  EXPECT_EQ(s.run("design_list")["used"], "family");
  EXPECT_TRUE(design_used(s.model));

  EXPECT_THAT(s.error("design_use", Json::object()), HasSubstr(R"(`id` (the proposal's group, "i3") is required)"));
  // An id of another kind, a bare number, and the id of a proposal that was removed when another
  // was used are refused alike.
  for (const Json& id : {Json("f3"), Json(3), first["group"]})
    EXPECT_THAT(s.error("design_remove", {{"id", id}}), HasSubstr("is not a design proposal")) << id;
}

TEST(DesignCommands, AProposalWhosePlanIsDamagedIsDissolvedInPlace) {
  DesignGarden s;
  const InstanceId group = group_of(s.run("garden_design", {{"style", "natural"}}));
  const DefinitionId definition = s.model.root.instances.at(group).definition;
  // Overwrites the first piece of the stored plan with JSON that breaks off halfway, so the plan
  // can no longer be read and the garden cannot be rebuilt from it.
  ASSERT_TRUE(assign_attribute(s.model.attributes, definition, "quillmere.design", "plan.0",
                               AttrValue{std::string(R"({"style": "natural", "seed")")}));
  const std::size_t contents = s.model.definitions.at(definition).entities.instances.size();
  const std::size_t root = s.model.root.instances.size();
  const Json used = s.run("design_use", {{"id", id_text(group)}});
  EXPECT_EQ(used["earthworks"], false);
  EXPECT_EQ(used["notes"], Json::array());
  // The group itself goes and its contents move up to the root. With 4 instances at the root and
  // 30 in the group, 4 - 1 + 30 = 33 remain.
  EXPECT_EQ(s.model.root.instances.size(), root - 1 + contents);
}

TEST(DesignCommands, AProposalUsedFromAHiddenFolderIsShown) {
  DesignGarden s;
  const InstanceId group = group_of(s.run("garden_design", {{"style", "family"}}));
  const TagId tag = s.model.root.instances.at(group).tag;
  // Renamed, the tag is the user's own and stays after use.
  s.run("tag_rename", {{"tag", id_text(tag)}, {"name", "Ideas"}});
  s.run("tag_folder_add", {{"name", "Outer"}});
  s.run("tag_folder_add", {{"name", "Inner"}, {"parent", "Outer"}, {"tags", {"Ideas"}}});
  // Hides only the outer folder. The tag sits two levels down, so using the proposal has to deal
  // with the whole chain of folders and not just the tag's own visibility.
  s.run("tag_folder_visibility", {{"folder", "Outer"}, {"visible", false}});
  ASSERT_FALSE(tag_visible(s.model.tags, tag));
  s.run("design_use", {{"id", id_text(group)}});
  ASSERT_TRUE(get_tag(s.model.tags, tag));
  EXPECT_TRUE(tag_visible(s.model.tags, tag));
}

TEST(DesignCommands, ABuildingStandsOnTheLowestGroundSampledUnderIt) {
  design::DesignSite site;
  // Heights run row by row, four to a row: 5 4 6 7, then 3 8 9 6, then 2.5 5 none 1. With cells of
  // 0.5 m the grid covers x from 10 to 12 and y from 20 to 21.5.
  site.grid = {.inside = std::vector<std::uint8_t>(12, 1),
               .covered = std::vector<std::uint8_t>(12, 0),
               .sun_hours = std::vector<double>(12, 8),
               .height = {5, 4, 6, 7, 3, 8, 9, 6, 2.5, 5, std::nan(""), 1},
               .origin = {10, 20},
               .cols = 4,
               .rows = 3};
  const Aabb2 huge{{-1e6, -1e6}, {1e6, 1e6}};
  // The second box, for example, reaches 0.6 m into the grid each way and meets the heights 5, 4,
  // 3 and 8, so the level is 3. A cell without a height is passed over, and a box that meets no
  // height at all gives 0.
  for (const auto& [box, level] : {std::pair{Aabb2{{9, 19}, {13, 23}}, 1.0},      // all cells, one without a height
                                   std::pair{Aabb2{{9, 19}, {10.6, 20.6}}, 3.0},  // the first two columns and rows
                                   std::pair{Aabb2{{9.75, 19.75}, {10.3, 20.3}}, 5.0},  // one sample on the grid
                                   std::pair{Aabb2{{11.6, 21.1}, {12.4, 21.9}}, 1.0},   // the last cell alone
                                   std::pair{Aabb2{{30, 20}, {31, 21}}, 0.0},           // beside the grid
                                   std::pair{huge, 0.0}}) {  // 10,000 samples a side reach 5 km from the corner
    // Exact equality is right here, as the level is one of the stored heights or zero and is not
    // computed from them.
    EXPECT_EQ(design::lowest_ground(site, box), level) << box.min.x << " " << box.max.x;
  }
}

TEST(DesignCommands, AProposalWithWaterIsRebuiltOnTheTerrain) {
  DesignGarden s;
  const InstanceId group = group_of(s.run("garden_design", {{"style", "natural"}, {"brief", {{"water", "pond"}}}}));
  s.run("toggle_relief", {{"on", false}});
  // Copied after the relief is switched off, so that undoing the use is compared with the state
  // just before it.
  const Model flat_before = s.model;
  // Either way what takes the proposal's place is selected: its own garden objects, and nothing else.
  const auto new_at_root = [&](const Model& before) {
    std::set<InstanceId> added;
    for (const auto& [id, instance] : s.model.root.instances) {
      if (!before.root.instances.contains(id)) added.insert(id);
    }
    return added;
  };
  const Json flat = s.run("design_use", {{"id", id_text(group)}});
  EXPECT_EQ(flat["earthworks"], false);
  EXPECT_EQ(flat["notes"],
            Json::array({"the earthworks were not done: the model shows the flat plan (View ▸ Terrain Relief)"}));
  EXPECT_EQ(s.selection.instances, new_at_root(flat_before));
  // Brings the proposal back under the same id, so it can be used a second time with the relief
  // on.
  s.run("undo");
  EXPECT_TRUE(s.model == flat_before);
  s.run("toggle_relief", {{"on", true}});
  const Model before = s.model;
  const Json rebuilt = s.run("design_use", {{"id", id_text(group)}});
  EXPECT_EQ(rebuilt["earthworks"], true);
  EXPECT_FALSE(s.model.root.instances.contains(group));
  // Rebuilding puts separate garden objects at the root in place of the single group.
  EXPECT_GT(new_at_root(before).size(), 10u);
  EXPECT_EQ(s.selection.instances, new_at_root(before));
  EXPECT_TRUE(s.selection.faces.empty() && s.selection.edges.empty() && s.selection.vertices.empty());
}

TEST(DesignCommands, OnSlopingGroundAProposalIsUsedWithItsEarthworks) {
  // Lifts the back of the garden by 3 m, so level parts such as the raised beds and the play area
  // need pads cut into or filled onto the slope.
  DesignGarden s(3);
  const Json made =
      s.run("garden_design", {{"style", "family"}, {"brief", {{"kitchen", "raised"}, {"play", "older"}}}});
  const Json earthworks = made["figures"]["earthworks"];
  ASSERT_GT(earthworks["pads"].get<int>(), 0) << made["figures"].dump();
  EXPECT_GT(earthworks["cut_m3"].get<double>() + earthworks["fill_m3"].get<double>(), 0);
  // Making a proposal only works out the earthworks. The terrain is not changed until the proposal
  // is used.
  EXPECT_THAT(made["figures"]["notes"].dump(), HasSubstr("fitting the ground (done when this proposal is used)"));
  const Model before = s.model;
  s.run("save_as", {{"path", "before.qmo"}});
  const Json used = s.run("design_use", {{"id", made["group"]}});
  EXPECT_EQ(used["earthworks"], true);
  // Each pad must really have been levelled: a pad that could not be would leave a note saying so.
  for (const Json& note : used["notes"]) EXPECT_THAT(note.get<std::string>(), testing::Not(HasSubstr("not graded")));
  s.run("undo");
  EXPECT_TRUE(s.model == before);
  s.run("save_as", {{"path", "undone.qmo"}});
  EXPECT_EQ(s.files.at("undone.qmo"), s.files.at("before.qmo"));
}

TEST(DesignCommands, AProposalIsRebuiltWhereItWasMadeWhenTheModelsBoundsHaveChanged) {
  DesignGarden s;
  const InstanceId group = group_of(s.run("garden_design", {{"style", "natural"}, {"brief", {{"water", "pond"}}}}));
  const ComponentInstance& proposal = s.model.root.instances.at(group);
  // The terrace lies inside the proposal's group, so the group's own transform is needed to bring
  // its corner into model coordinates. The reference to the proposal is not used again once the
  // model changes below.
  const auto made =
      corner_of(s.model, s.model.definitions.at(proposal.definition).entities, "Terrace", proposal.transform);
  ASSERT_TRUE(made);
  // Something drawn beyond the garden moves the bounds that the garden's outline is read from.
  s.box_group({-50 * kMetre, -50 * kMetre, 0}, {-49 * kMetre, -49 * kMetre, kMetre});
  s.run("select", {{"ids", Json::array()}});
  EXPECT_EQ(s.run("design_use", {{"id", id_text(group)}})["earthworks"], true);
  // Once used, the terrace stands at the root, so no further placement is needed. It may differ
  // from where it was proposed by less than 1 mm.
  const auto rebuilt = corner_of(s.model, s.model.root, "Terrace");
  ASSERT_TRUE(rebuilt);
  EXPECT_LT(distance(*made, *rebuilt), 0.001 * kMetre);
}

TEST(DesignCommands, AGardenCommandThatFailsWithinADesignLeavesNothingBehind) {
  DesignGarden s;
  const Model before = s.model;
  // Half over the terrain: the patio's material is taken from the library before the outline is refused.
  const Json half_off{{"outline",
                       {{20 * kMetre, 20 * kMetre, 0},
                        {28 * kMetre, 20 * kMetre, 0},
                        {28 * kMetre, 28 * kMetre, 0},
                        {20 * kMetre, 28 * kMetre, 0}}},
                      {"material", "Brick Paving"}};
  const auto step = transact(s, "Design", [&]() -> EngineResult<> {
    // Makes the garden command's step part of the surrounding one. The flag belongs to whoever
    // sets it, which is why the test switches it off again at the end.
    s.nest_steps = true;
    // The command is refused because the outline runs to x = 28 m while the ground ends at 25 m.
    EXPECT_FALSE(design::run_garden_command(s, "garden_patio", half_off));
    // A failed command must put the session's flags back as well as the model, or the next command
    // in the same design would run under different rules.
    EXPECT_TRUE(s.nest_steps);
    EXPECT_TRUE(s.check_model);
    // Also covers the material taken from the library: the model must equal the copy even though
    // the surrounding step is still open.
    EXPECT_TRUE(s.model == before);
    return {};
  });
  EXPECT_TRUE(step);
  s.nest_steps = false;
}

TEST(DesignCommands, APlanTooLargeToKeepIsSaidToBe) {
  // An empty text still gives one piece, so there is a piece to store even then.
  EXPECT_EQ(design::plan_pieces("")->size(), 1u);
  // A piece holds up to 60,000 bytes. After 59,999 letters one byte is left, but é takes two in
  // UTF-8, so it moves whole to the next piece and no character is split.
  const std::string text = std::string(59'999, 'a') + "é" + "b";
  const auto pieces = design::plan_pieces(text).value();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 59'999u);  // the two bytes of é do not fit
  EXPECT_EQ(pieces[1], "éb");
  // The limit is 64 pieces of 60,000 bytes, 3,840,000 in all. That exact size is accepted and one
  // byte more is refused.
  EXPECT_TRUE(design::plan_pieces(std::string(64 * 60'000, 'a')));
  EXPECT_FALSE(design::plan_pieces(std::string(64 * 60'000 + 1, 'a')));
}

TEST(DesignCommands, TheAIRequestCarriesTheWishesAndTheSiteButNoAddress) {
  DesignGarden s;
  s.run("garden_brief", {{"wishes", "a quiet corner"}});
  const Json request = s.run("design_ai_request", {{"styles", {" Cottage ", "modern"}}});
  const auto read = design::read_design_request(request);
  ASSERT_TRUE(read) << read.error();
  // The validator returns a problem if it finds one, so an empty result means the request is
  // valid.
  EXPECT_FALSE(design::validate_design_request(*read));
  EXPECT_EQ(read->locale, "en");
  EXPECT_EQ(read->styles, (std::vector<std::string>{"cottage", "modern"}));
  EXPECT_EQ(read->brief.wishes, "a quiet corner");
  // The plot of 24.8 x 39.8 = 987.04 m² is sent as a whole number.
  EXPECT_NEAR(read->site.plot_m2, 987, 1e-9);
  EXPECT_FALSE(read->site.latitude_deg);
  // Without a list of styles the request asks for all four, in this fixed order.
  EXPECT_EQ(s.run("design_ai_request")["styles"], Json::array({"modern", "cottage", "natural", "family"}));

  struct Case {
    Json args;
    std::string_view message;
  };
  // Unlike styles, the locale is matched with its case, so "EN" is refused. An empty list of
  // styles is an error too, and is not read as a request for the default four.
  for (const Case& c : std::initializer_list<Case>{{{{"locale", "EN"}}, "`locale`: en, nl or fr"},
                                                   {{{"locale", 3}}, "`locale` must be"},
                                                   {{{"styles", "modern"}}, R"(`styles` must be a list, got "modern")"},
                                                   {{{"styles", {3}}}, "`styles`: 3 is not a style"},
                                                   {{{"styles", Json::array()}}, "styles"}}) {
    EXPECT_THAT(s.error("design_ai_request", c.args), HasSubstr(c.message)) << c.args.dump();
  }
}

TEST(DesignCommands, AdviceIsKeptInItsDeclaredOrderAndFollowed) {
  DesignGarden s;
  const Json advice{{"summary", "Soft and green."},
                    {"brief_changes", {{"pets", "dog"}, {"budget", "high"}}},
                    {"styles",
                     {{{"style", "cottage"},
                       {"explanation", "Roses by the terrace."},
                       {"tuning", {{"hedge", "fagus-hedge"}, {"trees", {"tree-x"}}}}}}}};
  const Json kept = s.run("design_advice", {{"advice", advice}});
  // Wishes changed by the advice go straight into the brief. An unknown tree does not spoil the
  // rest: it is left out and named in the notes.
  EXPECT_EQ(kept["brief"]["pets"], "dog");
  EXPECT_EQ(kept["notes"], Json::array({"trees: tree-x is not in the plant library"}));
  const std::string* text = design::design_text(s.model, WholeModel{}, "advice");
  ASSERT_TRUE(text);
  // The fields of the advice keep their declared order, with "styles" after "summary" and
  // "explanation" before "tuning", while the answers inside "brief_changes" are sorted. Tuning
  // that was not given is written out with its defaults, such as a scale of 1.0.
  EXPECT_TRUE(text->starts_with(R"({"brief_changes":{"budget":"high","pets":"dog"},"summary":"Soft and green.",)"
                                R"("styles":[{"style":"cottage","explanation":"Roses by the terrace.",)"
                                R"("tuning":{"terrace_scale":1.0,"border_scale":1.0,)"))
      << *text;
  EXPECT_TRUE(text->ends_with(R"(}],"model":""})")) << *text;
  // Called without arguments, the command returns the stored advice in the form in which it was
  // kept, not as it was sent.
  EXPECT_EQ(s.run("design_advice")["advice"], kept["advice"]);
  EXPECT_EQ(design::advice_for_style(s, design::DesignStyle::Cottage)->explanation, "Roses by the terrace.");
  EXPECT_FALSE(design::advice_for_style(s, design::DesignStyle::Family));

  const Json made = s.run("garden_design", {{"style", "cottage"}});
  EXPECT_EQ(made["figures"]["explanation"], "Roses by the terrace.");
  EXPECT_EQ(made["figures"]["advised"], true);
  // Turning advice off applies to this one proposal and leaves the stored advice in place.
  EXPECT_EQ(s.run("garden_design", {{"style", "cottage"}, {"advice", false}})["figures"]["explanation"], nullptr);

  // An unknown style is dropped, which here leaves neither a style nor a wish, so the advice is
  // refused as a whole.
  EXPECT_THAT(s.error("design_advice", {{"advice", {{"styles", {{{"style", "baroque"}}}}}}}),
              HasSubstr("`advice` has no styles and no wishes"));
  EXPECT_EQ(s.run("design_advice", {{"clear", true}}), (Json{{"cleared", true}}));
  EXPECT_EQ(s.run("design_advice")["advice"], nullptr);
  // Clearing the advice does not take back the wishes it changed: they belong to the brief from
  // the moment the advice is stored.
  EXPECT_EQ(design::stored_brief(s.model).pets, design::Pets::Dog);
}

}  // namespace
}  // namespace qm
