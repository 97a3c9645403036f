/*
 * Checks how garden proposals become text, sketches and cards, and then how the design window
 * makes, lists and applies them. The first tests hand JSON straight to the functions that format
 * it, including JSON with missing parts and wrong types. The later ones run a whole app, where
 * commands and clicks change the window's state. An answer from the AI designer comes through the
 * channel in `pending` and is taken while frames are drawn, so a test that asks has to keep
 * drawing until `pending` is empty. Some tests fill `pending` themselves to control exactly when
 * and how the answer arrives.
 */
#include "ui/panels/design/design_window.h"

#include <chrono>
#include <limits>
#include <set>
#include <thread>

#include <gmock/gmock.h>

#include "json/json.h"
#include "net/tests/fixtures/local_https_server.h"
#include "ui/app/cached.h"
#include "ui/panels/design/proposal_figures.h"
#include "ui/panels/design/proposal_sketch.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Inches in a metre: the model's lengths are in inches, so sizes in metres are multiplied by this.
constexpr double kMetre = 39.37007874015748;

TEST(DesignFigures, MoneyIsWholeEurosInGroupsOfThree) {
  // Amounts below zero show as 0, and halves go up. Rounding comes before grouping, so 999.5 gains
  // a separator as 1 000. A huge amount stops at the largest unsigned 64-bit number instead of
  // overflowing. The separator is a narrow no-break space.
  const std::pair<double, std::string_view> cases[] = {
      {-20, "0"},
      {0.5, "1"},
      {950, "950"},
      {999.5, "1\u202f000"},
      {1234.4, "1\u202f234"},
      {1499.5, "1\u202f500"},
      {12000, "12\u202f000"},
      {1234567, "1\u202f234\u202f567"},
      {1e30, "18\u202f446\u202f744\u202f073\u202f709\u202f551\u202f615"},
  };
  for (const auto& [amount, text] : cases) EXPECT_EQ(format_whole_euros(amount), text) << amount;
}

TEST(DesignFigures, TheAreaLineRoundsSumsAndShowsOnlyWhatThereIs) {
  // Planting is bed plus gravel, added before rounding: 10.4 + 10.4 = 20.8 gives 21, where
  // rounding each part first would give 20. Halves go to the even number, so 2.5 becomes 2 and 3.5
  // becomes 4. Meadow is left out at 0 but shown at 0.4, even though it then reads 0. A plant
  // count that is negative or not an integer reads as 0.
  const std::pair<Json, std::string_view> cases[] = {
      {{{"areas_m2", {{"lawn", 120.4}, {"bed", 35.5}, {"gravel", 12}, {"terrace", 18}, {"meadow", 0}}},
        {"plants", 46},
        {"terrace_sun_hours", 6.25}},
       "lawn 120 m² · planting 48 m² · terrace 18 m² · 46 plants · terrace sun 6.2 h"},
      {{{"areas_m2", {{"meadow", 0.4}, {"bed", 10.4}, {"gravel", 10.4}}}, {"plants", 46.0}},
       "lawn 0 m² · meadow 0 m² · planting 21 m² · terrace 0 m² · 0 plants"},
      {{{"plants", -3}, {"terrace_sun_hours", 0}},
       "lawn 0 m² · planting 0 m² · terrace 0 m² · 0 plants · terrace sun 0.0 h"},
      {Json(), "lawn 0 m² · planting 0 m² · terrace 0 m² · 0 plants"},
      {{{"areas_m2", {{"lawn", 2.5}, {"terrace", 3.5}}}}, "lawn 2 m² · planting 0 m² · terrace 4 m² · 0 plants"},
  };
  for (const auto& [figures, text] : cases) EXPECT_EQ(proposal_areas_text(figures), text) << figures;
}

TEST(DesignFigures, TheCostLineNeedsBothEndsAndListsItsItems) {
  // With only the lower end there is no range to show, so the items are not listed either.
  EXPECT_FALSE(proposal_cost_texts({{"cost", {{"low", 100}, {"items", {{{"item", "lawn"}}}}}}}));
  EXPECT_FALSE(proposal_cost_texts(Json()));

  // The items cover a known item, a count with its own sign, a rounded length, an unknown item and
  // unit, and an entry that is no object. The unknown item shows its text key, the unknown unit is
  // shown as it stands, and the 7 gives a line of blanks and zeros instead of dropping the list.
  const Json figures{{"cost",
                      {{"low", 1620},
                       {"high", 2880.4},
                       {"items",
                        {{{"item", "patio_slabs"}, {"unit", "m2"}, {"qty", 18}, {"low", 1620}, {"high", 2880}},
                         {{"item", "shed"}, {"unit", "each"}, {"qty", 3}, {"low", -20}, {"high", 0.5}},
                         {{"item", "hedge"}, {"unit", "m"}, {"qty", 42.6}, {"low", 0}, {"high", 0}},
                         {{"item", "x"}, {"unit", "l"}, {"qty", 5}, {"low", 0}, {"high", 0}},
                         7}}}}};
  const auto texts = proposal_cost_texts(figures);
  ASSERT_TRUE(texts);
  EXPECT_EQ(texts->figure, "≈ €1\u202f620 – 2\u202f880 (VAT excluded)");
  EXPECT_EQ(texts->details,
            "Indicative: supplied and installed by a contractor, VAT excluded, at the unit prices of design_prices "
            "(change them to your own)\n\n"
            "Terrace (paving slabs) · 18 m² · €1\u202f620 – 2\u202f880\n"
            "Shed · 3× · €0 – 1\n"
            "Hedges · 43 m · €0 – 0\n"
            "design.cost_x · 5 l · €0 – 0\n"
            " · 0  · €0 – 0");
  // Each item line brings its own line break in front, so without items the text ends after the
  // single break of the heading.
  EXPECT_EQ(proposal_cost_texts({{"cost", {{"low", 1}, {"high", 2}, {"items", Json::array()}}}})->details,
            "Indicative: supplied and installed by a contractor, VAT excluded, at the unit prices of design_prices "
            "(change them to your own)\n");

  // The euro sign moves behind the amounts in French. The language is set for more than this test,
  // so it has to go back to English before other tests compare texts.
  set_ui_language(UiLanguage::French);
  EXPECT_EQ(proposal_cost_texts(figures)->figure, "≈ 1\u202f620 – 2\u202f880 € (HTVA)");
  set_ui_language(UiLanguage::English);
}

TEST(DesignFigures, EarthworksShowOnlyForPadsOrWalls) {
  // A cut of 25 m³ alone is not enough: without pads or walls there is no line at all.
  EXPECT_FALSE(proposal_earthworks_text({{"earthworks", {{"pads", 0}, {"walls_m", 0}, {"cut_m3", 25}}}}));
  EXPECT_FALSE(proposal_earthworks_text({{"earthworks", 3}}));
  EXPECT_EQ(proposal_earthworks_text({{"earthworks", {{"pads", 2}}}}),
            "to fit the ground: cut 0.0 m³, fill 0.0 m³, 0 m of wall, 0 flight(s) of steps (done when used)");
  // Halves go to the even digit here too: 14.5 m reads 14, and 3.25 m³ reads 3.2.
  EXPECT_EQ(
      proposal_earthworks_text({{"earthworks", {{"walls_m", 14.5}, {"cut_m3", 3.25}, {"fill_m3", 12}, {"steps", 2}}}}),
      "to fit the ground: cut 3.2 m³, fill 12.0 m³, 14 m of wall, 2 flight(s) of steps (done when used)");
}

// Gives the four corners in order around the rectangle, without repeating the first one at the
// end.
Json rectangle(double x0, double y0, double x1, double y1) {
  return Json::array({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(DesignSketch, ThePlotIsCentredWithItsLongerSideAcross) {
  const auto transform = sketch_transform({{"plot", rectangle(0, 0, 20, 10)}}, 132);
  ASSERT_TRUE(transform);
  // A margin of 6 on each side leaves 120 of the 132 for the 20 m side, hence 6 points to the
  // metre.
  EXPECT_FLOAT_EQ(transform->scale, 6);
  // The 10 m side takes 60 points, so (132 - 60) / 2 = 36 lies above it. The y axis is turned
  // over: the plot's y of 10 is at the top, at 36, and y of 0 is at 96.
  EXPECT_EQ(transform->map(0, 10), Vec2(6, 36));
  EXPECT_EQ(transform->map(20, 0), Vec2(126, 96));

  // A plot without height, a sketch without a plot and a bare number all give no scale, and then
  // nothing is drawn, not even the trees.
  for (const Json& flat : {Json{{"plot", {{0, 1}, {5, 1}, {9, 1}}}}, Json{{"trees", {{3, 4, 1}}}}, Json(5)}) {
    EXPECT_FALSE(sketch_transform(flat, 132)) << flat;
    EXPECT_TRUE(sketch_picture(flat, 132, kit::Theme::Light).shapes.empty()) << flat;
  }
}

TEST(DesignSketch, ElementsArePaintedBedsFirstThenLawnsThenTheRest) {
  // The rectangles differ in width so that each fill can be recognised by it. The terrace without
  // polygons and the text among the bed's polygons must be skipped without losing their
  // neighbours.
  const Json sketch{{"plot", rectangle(0, 0, 20, 10)},
                    {"elements",
                     {{"lawn", {rectangle(0, 0, 1, 1)}},
                      {"terrace"},
                      {5, {rectangle(0, 0, 4, 4)}},
                      {"lawn", {rectangle(0, 0, 2, 2)}},
                      {"bed", {rectangle(0, 0, 3, 3), "not a polygon"}}}},
                    {"hedges", {{{0, 0}, {20, 0}}}},
                    {"trees", {{3, 4, 0.1}, {3, 4}, {1, 1, 1}}}};
  const auto picture = sketch_picture(sketch, 132, kit::Theme::Dark);
  std::vector<std::pair<Rgba8, double>> fills;  // Colour and width of what was filled.
  for (const auto& shape : picture.shapes) {
    if (const auto* fill = std::get_if<SketchPicture::Fill>(&shape)) {
      double right = 0;
      for (const Vec2& p : fill->triangles) right = std::max(right, p.x);
      // Undoes the transform, margin 6 and scale 6, to get back the width in metres: a right edge
      // at 24 means (24 - 6) / 6 = 3.
      fills.emplace_back(fill->colour, std::round((right - 6) / 6));
    }
  }
  using Fill = std::pair<Rgba8, double>;
  // The plot's ground comes first. The two lawns keep their order from the list, and the element
  // whose kind is a number is still painted, in grey, after the known kinds.
  EXPECT_THAT(fills, testing::ElementsAre(Fill{{132, 120, 96}, 20}, Fill{{124, 86, 58}, 3}, Fill{{108, 160, 64}, 1},
                                          Fill{{108, 160, 64}, 2}, Fill{{150, 150, 150}, 4}));

  // Shapes 0 to 4 are the fills, so the hedge is number 5.
  const auto& hedge = std::get<SketchPicture::Stroke>(picture.shapes.at(5));
  EXPECT_DOUBLE_EQ(hedge.width, 4.8);
  // A radius of 0.1 m would be 0.6 points and is raised to 2; the radius of 1 m gives 6. The tree
  // without a radius is left out, which is why the third tree follows directly as shape 7.
  EXPECT_DOUBLE_EQ(std::get<SketchPicture::Disc>(picture.shapes.at(6)).radius, 2);
  EXPECT_DOUBLE_EQ(std::get<SketchPicture::Disc>(picture.shapes.at(7)).radius, 6);
  const auto& outline = std::get<SketchPicture::Stroke>(picture.shapes.back());
  EXPECT_TRUE(outline.closed);
  EXPECT_EQ(outline.colour, (Rgba8{184, 187, 193}));
  // Five fills, one hedge, two trees and the outline, which comes last so that nothing covers it.
  EXPECT_EQ(picture.shapes.size(), 9u);

  // A plot of 132 m is one point to the metre, where a hedge keeps a width that shows.
  const Json wide{{"plot", rectangle(0, 0, 120, 60)}, {"hedges", {{{0, 0}, {5, 0}}}}};
  // The 120 m side fills the 120 points between the margins, so a hedge at the earlier proportion
  // would be 0.8 points wide; 1.5 is the least it gets. Only the plot's fill comes before it.
  EXPECT_DOUBLE_EQ(std::get<SketchPicture::Stroke>(sketch_picture(wide, 132, kit::Theme::Light).shapes.at(1)).width,
                   1.5);
}

TEST(DesignSketch, KindsSortCaseSensitivelyWithAllElseLast) {
  // Each value is a whole element with its kind in first place: braces around a single value make
  // a JSON array, not a string.
  const Json bed{"bed"}, lawn{"lawn"}, other{"pond"}, capital{"Lawn"}, empty = Json::array(), object = Json::object();
  EXPECT_TRUE(design_kind_less(bed, lawn));
  EXPECT_TRUE(design_kind_less(lawn, other));
  EXPECT_FALSE(design_kind_less(lawn, bed));
  for (const Json& last : {capital, empty, object, Json{5}}) {
    EXPECT_TRUE(design_kind_less(lawn, last)) << last;
    // Kinds that are unknown, missing or no text do not sort ahead of one another, so a stable
    // sort leaves them in the order of the list.
    EXPECT_FALSE(design_kind_less(last, other)) << last;
  }
}

TEST(DesignCards, SeedsDroppedWishesAndNotesAreReadForgivingly) {
  // The first card has odd entries inside its lists, the second has a fractional seed and a text
  // where a list belongs, and the third has nothing but the largest seed.
  const Json list{
      {"proposals",
       {{{"group", "i4"},
         {"name", "Design: Cottage"},
         {"style", "cottage"},
         {"seed", 7},
         {"visible", true},
         {"figures",
          {{"dropped", {"a pond", 3, "a shed"}},
           {"explanation", "Soft borders."},
           {"notes", {"Lawn 1: not built (the area must lie over the terrain)", nullptr, "washing line"}}}}},
        {{"group", "i9"}, {"seed", 2.5}, {"figures", {{"dropped", Json::array()}, {"notes", "one"}}}},
        {{"seed", 9223372036854775807}}}},
      {"used", nullptr}};
  const ProposalSection section = proposal_section(list, kit::Theme::Light);
  ASSERT_EQ(section.cards.size(), 3u);
  // The number among the dropped wishes is passed over, and the texts on both sides of it are
  // still joined.
  EXPECT_EQ(section.cards[0].dropped, "Didn't fit: a pond, a shed");
  EXPECT_EQ(section.cards[0].explanation, "Soft borders.");
  EXPECT_EQ(section.cards[0].notes,
            (std::vector<std::string>{"Lawn 1: not built (the area must lie over the terrain)", "washing line"}));
  EXPECT_THAT(section.cards[1].notes, testing::IsEmpty());
  EXPECT_EQ(next_seed(section.cards[0].seed), 8);
  // A seed that is not an integer falls back to 1.
  EXPECT_EQ(section.cards[1].seed, 1);
  // An empty list of dropped wishes gives no line, rather than a heading with nothing after it.
  EXPECT_FALSE(section.cards[1].dropped);
  EXPECT_FALSE(section.cards[1].visible);
  // A missing group stays null; the card is shown all the same.
  EXPECT_EQ(section.cards[2].group, Json());
  // The largest seed has a next one that the model keeps and the card reads back, not a negative number.
  EXPECT_EQ(section.cards[2].seed, std::numeric_limits<std::int64_t>::max());
  // Adding one to the largest signed 64-bit number would overflow, so the count starts again at 0.
  EXPECT_EQ(next_seed(section.cards[2].seed), 0);
  EXPECT_FALSE(section.used);
  EXPECT_EQ(proposal_section({{"proposals", Json::array()}, {"used", "family"}}, kit::Theme::Dark).used, "family");
  EXPECT_TRUE(proposal_section(Json("garbage"), kit::Theme::Dark).cards.empty());
}

TEST(DesignCards, TheEarthworksAreToldOnceWhereTheirLineShows) {
  const std::string earthworks_note =
      "fitting the ground (done when this proposal is used): 2 level pads (cut 0.9 m³, fill 1.9 m³)";
  const Json notes{earthworks_note, "planting shown 1.9× wider apart than planted"};
  // The pads make the earthworks line appear, and it holds the same cut and fill as the note. The
  // first card therefore drops the note, while the second, given the same notes but no earthworks,
  // keeps both.
  const Json earthworks{{"pads", 2}, {"cut_m3", 0.9}, {"fill_m3", 1.9}};
  Json list{{"proposals", Json::array()}};
  list["proposals"].push_back({{"figures", {{"earthworks", earthworks}, {"notes", notes}}}});
  list["proposals"].push_back({{"figures", {{"notes", notes}}}});
  const ProposalSection section = proposal_section(list, kit::Theme::Light);
  ASSERT_EQ(section.cards.size(), 2u);
  EXPECT_TRUE(section.cards[0].earthworks);
  EXPECT_EQ(section.cards[0].notes, std::vector<std::string>{"planting shown 1.9× wider apart than planted"});
  // Without the line, the note is all that tells of them.
  EXPECT_FALSE(section.cards[1].earthworks);
  EXPECT_EQ(section.cards[1].notes, notes.get<std::vector<std::string>>());
}

/// A garden of 25 by 40 m on its own terrain, in the window.
struct DesignApp : TestApp {
  // The command takes inches, so the ground measures about 984 by 1575. The selection is emptied
  // at the end so that tests do not start with the terrain selected.
  DesignApp() : TestApp({1440, 900}) {
    const Json ground = run("sandbox_from_scratch",
                            {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
    run("tag_add", {{"name", "Terrain"}});
    run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
    run("select", {{"ids", Json::array()}});
  }
  // Returns the state that the app itself draws from, so what a test writes here shows in the next
  // frame.
  DesignWindow& window() { return app.state<DesignWindow>(); }
  /// Draws frames until the AI designer's answer is taken.
  void await_answer() {
    // Drawing a frame is what takes the answer, so sleeping alone would never end the wait. 3000
    // rounds of 10 ms give up after some thirty seconds.
    for (int i = 0; i < 3000 && window().pending; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      frame();
    }
    // A failed ASSERT only returns from this function; the calling test goes on after it.
    ASSERT_FALSE(window().pending) << "no answer";
    settle();
  }
};

TEST(DesignWindow, FitsEveryScreenInEveryLanguage) {
  DesignApp t;
  t.run("design_window", {{"styles", {"cottage"}}, {"propose", true}});
  // A long note beside the proposals makes the window hold more text than it does after a plain
  // proposal.
  t.window().note = "The AI designer couldn’t help: the AI designer can't be reached: Could not connect to server";
  for_every_screen(t, [&](const std::string& name) {
    // The title is looked up inside the loop because it changes with the language of each screen.
    EXPECT_THAT(t.widgets_outside_window(tr("design.title")), testing::IsEmpty()) << name;
    t.keep_picture("design-" + name);
  });
}

TEST(DesignWindow, ACardShowsTheDesignsNotesAndTellsOfItsEarthworksOnce) {
  DesignApp t;
  t.run("design_window", {{"styles", {"cottage"}}, {"propose", true}});
  t.settle();
  const Json figures = t.run("design_list")["proposals"].at(0)["figures"];
  ASSERT_FALSE(figures["notes"].empty());
  const std::optional<std::string> earthworks = proposal_earthworks_text(figures);
  // Whether the design needs earthworks depends on what the generator made, so the test accepts
  // both cases and derives from this what the notes have to show.
  if (earthworks) {
    EXPECT_TRUE(t.has(*earthworks));
  }
  for (const Json& note : figures["notes"]) {
    const std::string text = note.get<std::string>();
    // Exactly one kind of note may be missing, the one on fitting the ground, and only while the
    // earthworks line replaces it.
    EXPECT_EQ(t.has(text), !(earthworks && text.starts_with("fitting the ground"))) << text;
  }
}

TEST(DesignWindow, AQuietFrameRemakesNothingWithEightProposals) {
  DesignApp t;
  // No styles are named, so all four are used; the second call adds four more proposals to the
  // first four.
  t.run("design_window", {{"propose", true}});
  t.run("design_window", {{"propose", true}});
  ASSERT_EQ(t.run("design_list")["proposals"].size(), 8u);
  // This frame may still fill the caches. Counting starts after it, so anything made later is
  // needless work.
  t.frame();
  const std::uint64_t made = cached_values_made.load();
  t.frame();
  t.frame();
  EXPECT_EQ(cached_values_made.load(), made);
  t.run("design_window", {{"styles", {"modern"}}});  // Only the window's own state moved.
  EXPECT_EQ(cached_values_made.load(), made);
}

TEST(DesignWindowCommand, OpensLoadingTheStoredBriefAndKeepsAnOpenFormsEdits) {
  DesignApp t;
  t.run("garden_brief", {{"terrace", "large"}});
  // Opening without styles ticks all four.
  EXPECT_EQ(t.run("design_window"), (Json{{"open", true}, {"styles", {"modern", "cottage", "natural", "family"}}}));
  EXPECT_EQ(t.window().brief.terrace, design::Size::Large);
  t.choose("d_terrace", "Small (2–4 people)");
  EXPECT_EQ(t.window().brief.terrace, design::Size::Small);
  // The window is open already, so the command must not load the stored brief over the edit to
  // Small.
  t.run("design_window");
  EXPECT_EQ(t.window().brief.terrace, design::Size::Small);

  EXPECT_EQ(t.run("design_window", {{"open", false}})["open"], false);
  EXPECT_FALSE(t.has("Your wishes"));
  t.run("design_window");
  // The edit to Small was never stored by proposing, so closing drops it and opening loads Large
  // again.
  EXPECT_EQ(t.window().brief.terrace, design::Size::Large);

  // The number and the unknown style are dropped, and the rest come back in the window's own
  // order, not in that of the request.
  EXPECT_EQ(t.run("design_window", {{"styles", {"family", "modern", 3, "baroque"}}})["styles"],
            (Json{"modern", "family"}));
  EXPECT_EQ(t.run("design_window", {{"styles", Json::array()}})["styles"], Json::array());
  EXPECT_FALSE(t.widget("Propose").enabled);
  EXPECT_FALSE(t.widget("Ask the AI designer").enabled);
  // With no style ticked, proposing is no error; it just makes nothing.
  EXPECT_EQ(t.run("design_window", {{"propose", true}}), (Json{{"made", Json::array()}}));
}

TEST(DesignWindow, ProposingMakesOneStepForEachStyleAndTheCardsActOnThem) {
  DesignApp t;
  t.run("design_window", {{"styles", {"natural", "modern"}}});
  const std::size_t steps = t.app.session.undo.size();
  t.click("Propose");
  EXPECT_EQ(t.status(), "2 proposal(s) made");
  EXPECT_EQ(t.app.session.undo.size(), steps + 3);  // The wishes, then each proposal.
  EXPECT_TRUE(t.has("Design: Modern"));
  EXPECT_TRUE(t.has("Design: Natural"));
  t.click("Your wishes");
  t.keep_picture("design-cards-light");
  t.set_theme(kit::Theme::Dark);
  EXPECT_EQ(t.context().theme(), kit::Theme::Dark);
  t.keep_picture("design-cards-dark");

  t.click(WidgetQuery("Again", 0));
  const Json list = t.run("design_list");
  ASSERT_EQ(list["proposals"].size(), 2u);
  // A set, because the order in which the proposals are listed does not matter here.
  std::set<std::pair<std::string, int>> made;
  for (const Json& proposal : list["proposals"])
    made.emplace(proposal["style"].get<std::string>(), proposal["seed"].get<int>());
  // Again replaces the first proposal by one with the next seed: modern goes from 1 to 2 and the
  // number of proposals stays at two.
  EXPECT_EQ(made, (std::set<std::pair<std::string, int>>{{"modern", 2}, {"natural", 1}}));

  t.click(WidgetQuery("\u00d7", 0));
  EXPECT_EQ(t.run("design_list")["proposals"].size(), 1u);
  t.run("undo");
  EXPECT_EQ(t.run("design_list")["proposals"].size(), 2u);
  // Index 1 is the second such button, so this holds only if undo brought back the removed card as
  // well as the entry in the list.
  EXPECT_TRUE(t.has(WidgetQuery("Use this", 1)));

  t.click(WidgetQuery("Use this", 0));
  const Json used = t.run("design_list");
  // Using one proposal takes all of them off the list, the unused one included.
  EXPECT_TRUE(used["proposals"].empty());
  EXPECT_TRUE(t.has(fmt::format("The {} proposal is the design.", used["used"].get<std::string>())));
}

/// The AI designer's service on this machine, named to the window before it is made.
struct AiDesigner {
  // Sets what the server replies from now on, so a test can change the answer between two
  // questions.
  void answer(const nlohmann::json& route) { server.route("/api/design/v1/advice", route); }
  void advise(const Json& reply) { answer({{"type", "application/json"}, {"text", json::compact(reply)}}); }

  // Members are made in the order they are declared, so the server has to come first: the next one
  // needs its address.
  LocalHttpsServer server;
  ScopedVariable address{"QUILLMERE_DESIGN_SERVER", server.http_base()};
  // Keeps the wait for a server that hangs well below the limit of `await_answer`.
  ScopedVariable patience{"QUILLMERE_HTTP_TIMEOUT", "2"};
};

// Gives advice for cottage only and changes one wish, the water. The count in `remaining` ends up
// in the status text.
const Json kAdvice{{"advice",
                    {{"summary", "A quiet garden with a hedge."},
                     {"brief_changes", {{"water", "pond"}}},
                     {"styles", {{{"style", "cottage"}, {"explanation", "Soft borders."}}}}}},
                   {"remaining", 3}};

TEST(AiDesigner, AnAnswerWhileTheWindowIsClosedMakesTheProposals) {
  AiDesigner service;
  service.advise(kAdvice);
  DesignApp t;
  t.run("language", {{"language", "nl"}});
  // Asked for both at once, the command only reports that it is asking; the proposals have to wait
  // for the answer.
  EXPECT_EQ(t.run("design_window", {{"styles", {"family", "cottage"}}, {"ask_ai", true}, {"propose", true}}),
            (Json{{"asking", true}}));
  t.run("design_window", {{"open", false}});
  t.await_answer();
  // The status is written in Dutch, so the language may change back only after this check.
  EXPECT_EQ(t.status(), "2 voorstel(len) gemaakt (vandaag nog 3 vraag/vragen aan de AI-ontwerper)");
  t.run("language", {{"language", "en"}});

  EXPECT_EQ(t.window().summary, "A quiet garden with a hedge.");
  EXPECT_EQ(t.window().brief.water, design::Water::Pond);
  // Family gets its proposal too, although the advice does not mention it.
  EXPECT_EQ(t.run("design_list")["proposals"].size(), 2u);
  const auto bodies = service.server.posted_bodies();
  ASSERT_EQ(bodies.size(), 1u);
  const Json request = json::parse(bodies[0]).value()["request"];
  EXPECT_EQ(request["locale"], "nl");
  // The styles were ticked as family, cottage but are sent in the window's own order.
  EXPECT_EQ(request["styles"], (Json{"cottage", "family"}));

  // Without a count the made text ends in a blank; an empty summary clears the line.
  service.advise({{"advice", {{"summary", ""}, {"styles", {{{"style", "modern"}}}}}}});
  t.run("design_window", {{"styles", {"modern"}}, {"ask_ai", true}});
  t.await_answer();
  EXPECT_EQ(t.status(), "1 proposal(s) made ");
  EXPECT_FALSE(t.window().summary);
}

TEST(AiDesigner, FailuresOfTheServiceAndOfTheWorkerAreTheWindowsNote) {
  AiDesigner service;
  DesignApp t;
  // Leaves a proposal in the document and an edit to the wishes that has not been stored, which
  // are the two things that a failure could destroy.
  t.run("design_window", {{"styles", {"natural"}}, {"propose", true}});
  t.run("design_window", {{"styles", {"modern"}}});
  t.choose("d_terrace", "Small (2–4 people)");
  const Json proposals = t.run("design_list");
  // The cases are an error with the service's own words, a body cut short, a reply that is not
  // HTTP, valid JSON without advice, no reply in time, a body above the limit of 262144 bytes, and
  // a redirect, which is reported and not followed.
  const std::pair<nlohmann::json, std::string_view> failures[] = {
      {{{"status", 503}, {"text", R"({"error":"too busy today"})"}, {"type", "application/json"}}, "too busy today"},
      {{{"do", "half"}, {"text", json::compact(kAdvice)}}, "transfer closed"},
      {{{"do", "garbage"}}, "can't be reached"},
      {{{"text", "[1, 2]"}}, "has no advice"},
      {{{"do", "hang"}}, "can't be reached"},
      {{{"size", 300'000}, {"do", "chunked"}}, "the answer is longer than 262144 bytes"},
      {{{"status", 307}, {"do", "redirect"}, {"location", "{http}/elsewhere"}}, "answered 307"},
  };
  for (const auto& [route, why] : failures) {
    service.answer(route);
    t.click("Ask the AI designer");
    t.await_answer();
    // Has to stop the test here, since the lines below read the note's text.
    ASSERT_TRUE(t.window().note) << route;
    EXPECT_THAT(*t.window().note, StartsWith("The AI designer couldn’t help: ")) << route;
    EXPECT_THAT(*t.window().note, HasSubstr(why)) << route;
    EXPECT_TRUE(t.has(*t.window().note));
    // What the user had stays: the proposals and the wishes being edited.
    EXPECT_EQ(t.run("design_list"), proposals) << route;
    EXPECT_EQ(t.window().brief.terrace, design::Size::Small) << route;
  }

  // A worker that ends without an answer.
  auto [sender, receiver] = task_channel<DesignAnswer>();
  // The request carries the present document's generation; with another one the note would be
  // about a replaced garden instead.
  t.window().pending.emplace(DesignRequest{std::move(receiver), t.app.session.document_generation});
  { const auto gone = std::move(sender); }
  // The sender was moved into a scope that has ended, so it is gone without having sent anything,
  // and the receiver can tell that no answer will come.
  t.settle();
  EXPECT_EQ(t.window().note, "The AI designer couldn’t help: the background task stopped");
}

TEST(AiDesigner, TwoQuickAsksSendOneRequest) {
  AiDesigner service;
  // A server that hangs keeps the first request under way while the second one is tried.
  service.answer({{"do", "hang"}});
  DesignApp t;
  t.run("design_window");
  t.click("Ask the AI designer");
  EXPECT_FALSE(t.widget("Ask the AI designer").enabled);
  EXPECT_TRUE(t.has("The AI designer is thinking (up to a minute)…"));
  // The command gives the same answer as for a new question but joins the one already under way.
  EXPECT_EQ(t.run("design_window", {{"ask_ai", true}}), (Json{{"asking", true}}));
  t.await_answer();
  EXPECT_EQ(service.server.requests().size(), 1u);
  EXPECT_TRUE(t.widget("Ask the AI designer").enabled);
}

TEST(AiDesigner, AnAnswerForADocumentThatWasReplacedIsDropped) {
  // Advice and failure must end alike: neither the late proposals nor the late error text concerns
  // the garden now open.
  const DesignAnswer answers[]{design::AdviceReply{.advice = {.summary = "Late.", .styles = {{.style = "modern"}}}},
                               fail(std::string("network: the service hung up"))};
  for (const DesignAnswer& late : answers) {
    SCOPED_TRACE(late ? "advice" : "failure");
    DesignApp t;
    t.run("design_window");
    auto [sender, receiver] = task_channel<DesignAnswer>();
    // Has to come before the new document, so that the request remembers the generation of the old
    // one.
    t.window().pending.emplace(DesignRequest{std::move(receiver), t.app.session.document_generation});
    t.run("new");
    sender.send(late);
    t.settle();
    EXPECT_EQ(t.window().note,
              "The AI designer answered for the garden that was open before; its advice was left out.");
    EXPECT_FALSE(t.window().summary);
    EXPECT_TRUE(t.run("design_list")["proposals"].empty());
    // The advice must not be stored in the new document either.
    EXPECT_EQ(t.run("design_advice"), (Json{{"advice", nullptr}}));
  }
}

TEST(AiDesigner, TurnedOffItRefusesWithoutTouchingTheNote) {
  AiDesigner service;
  DesignApp t;
  t.run("design_window");
  // A text of its own shows that the refusal goes to the caller as an error and leaves the
  // window's note alone.
  t.window().note = "earlier";
  t.run("preferences_set", {{"onlineAi", false}});
  EXPECT_EQ(t.error("design_window", {{"ask_ai", true}}), "The AI designer is off in Preferences ▸ Files");
  EXPECT_EQ(t.window().note, "earlier");
  EXPECT_FALSE(t.widget("Ask the AI designer").enabled);
  // Checked on the server's side: the refusal comes before anything is sent.
  EXPECT_TRUE(service.server.requests().empty());
}

}  // namespace
}  // namespace qm::ui
