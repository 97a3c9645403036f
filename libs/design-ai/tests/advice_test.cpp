/*
 * Pins down what `read_design_advice` keeps, changes or drops, and which notes it leaves. Answers
 * are written as JSON text and go through `parsed` and `read`, or are wrapped by `with_tuning`
 * when just the tuning matters. Notes are compared as whole lists, so their wording and order are
 * part of what is tested, and a silent drop shows as a note that is absent. The plant tests rest
 * on ids in the plant library and change with it.
 */
#include "design-ai/advice.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace qm::design {
namespace {

using Notes = std::vector<std::string>;

Json parsed(std::string_view text) { return json::parse(text).value(); }

// Asks for "cottage" by default, so a test that leaves `styles` out gets advice for that style and
// no other.
ReadAdvice read(std::string_view text, std::vector<std::string> styles = {"cottage"}, const Brief& brief = {}) {
  return read_design_advice(parsed(text), styles, brief);
}

// The extra pair of braces makes "styles" an array holding one object; without it the value would
// be the object itself.
Json with_tuning(const Json& tuning) { return {{"styles", {{{"style", "cottage"}, {"tuning", tuning}}}}}; }

TEST(DesignAdvice, AnythingButAnObjectIsEmptyAdvice) {
  for (const std::string_view text : {"null", "[1]", R"("advice")"}) {
    const ReadAdvice advice = read(text);
    EXPECT_EQ(advice.advice, Advice{}) << text;
    EXPECT_TRUE(advice.notes.empty()) << text;
  }
}

TEST(DesignAdvice, TextsLoseControlCharactersAndAreCutThenTrimmed) {
  // The tab, the carriage return and U+0085 go, the line feed stays, and the spaces at both ends
  // are trimmed. A model that is an object reads as empty, without being searched for a name.
  const ReadAdvice advice = read(R"({"summary":" a\tb\r\nc\u0085 ","model":{"name":"x"}})");
  EXPECT_EQ(advice.advice.summary, "ab\nc");
  EXPECT_EQ(advice.advice.model, "");
  // The order of steps shows here: a cut after 1,200 characters leaves the space at the end, and
  // the trim then takes it off, giving 1,199. Trimming first would leave that space in place.
  const std::string long_summary = std::string(1199, 'a') + " " + std::string(300, 'b');
  EXPECT_EQ(read_design_advice(Json{{"summary", long_summary}}, {}, {}).advice.summary, std::string(1199, 'a'));
}

TEST(DesignAdvice, BriefChangesAreTriedOneByOne) {
  const ReadAdvice object = read(R"({"brief_changes":{"wishes":"more","shed":"no","compost":"No","Lawn":"none",
                                     "water":"Pond"}})");
  // "no" is stored as false, but "No" isn't taken for a boolean and fails. "Pond" is accepted and
  // stays as it was written, since the word is normalised while the change is tried, not in the
  // stored set.
  EXPECT_EQ(object.advice.brief_changes, parsed(R"({"shed":false,"water":"Pond"})"));
  // The notes follow the sorted keys of the object, not the order in the text, and capitals sort
  // before small letters: Lawn, compost, wishes.
  EXPECT_EQ(object.notes,
            (Notes{"wish Lawn ignored", "`compost`: \"no\" is not an answer to it", "wish wishes ignored"}));

  // In the array form a later entry for the same key replaces the earlier one, so lawn ends as
  // "play". Entries without a key or a value, and the plain string, are dropped without a note.
  const ReadAdvice array = read(R"({"brief_changes":[{"key":"lawn","value":"small"},{"key":"lawn","value":"play"},
                                    {"key":"pets"},{"value":1},"x",{"key":"reset","value":true}]})");
  EXPECT_EQ(array.advice.brief_changes, parsed(R"({"lawn":"play"})"));
  EXPECT_EQ(array.notes, Notes{"wish reset ignored"});
}

TEST(DesignAdvice, StylesMustHaveBeenAskedForAndCountOnce) {
  const ReadAdvice advice = read(R"({"styles":[{"style":"modern"},{"style":"cottage","explanation":"soft"},
                                     {"style":"cottage","explanation":"other"},7]})");
  ASSERT_EQ(advice.advice.styles.size(), 1u);
  EXPECT_EQ(advice.advice.styles[0], (StyleAdvice{.style = "cottage", .explanation = "soft"}));
  // The 7 is treated as a style with an empty name, hence the two spaces in the second note. The
  // repeated "cottage" is dropped silently and the first explanation stands.
  EXPECT_EQ(advice.notes, (Notes{"style modern not asked for", "style  not asked for"}));
  // Styles that were asked for but not answered are not filled in.
  EXPECT_TRUE(read(R"({"styles":[]})", {"cottage", "family"}).advice.styles.empty());
}

TEST(DesignAdvice, TuningNumbersAreHeldToTheirRanges) {
  struct Case {
    std::string_view tuning;
    Tuning expected;
    Notes notes;
  };
  // A tiny overshoot such as 1.5000000001 is clamped without a note. A path width of 0.5 lies
  // between 0 and the least real width, so it is raised to 0.8 silently, whereas -1 is outside the
  // range and is noted. Halves round away from zero: 2.5 gives 3 and -0.5 gives -1. Null counts as
  // absent, and members not named in a row keep their defaults.
  for (const auto& [tuning, expected, notes] : std::initializer_list<Case>{
           {R"({"terrace_scale":2})", {.terrace_scale = 1.5}, {"terrace_scale 2 clamped to 1.5"}},
           {R"({"terrace_scale":1.5000000001})", {.terrace_scale = 1.5}, {}},
           {R"({"terrace_scale":"big"})", {}, {"terrace_scale: not a number"}},
           {R"({"terrace_scale":null,"border_scale":0.65})", {.border_scale = 0.65}, {}},
           {R"({"border_scale":0.1})", {.border_scale = 0.6}, {"border_scale 0.1 clamped to 0.6"}},
           {R"({"path_width":0.5})", {.path_width = 0.8}, {}},
           {R"({"path_width":-1})", {.path_width = 0}, {"path_width -1 clamped to 0"}},
           {R"({"feature_trees":2.5})", {.feature_trees = 3}, {}},
           {R"({"feature_trees":-0.5})", {.feature_trees = -1}, {}},
           {R"({"feature_trees":9})", {.feature_trees = 6}, {"feature_trees 9 clamped to 6"}},
           {R"({"terrace_scale":0,"hedge":"buxus-sempervirens","trees":["x"]})",
            {.terrace_scale = 0.7},
            {"terrace_scale 0 clamped to 0.7", "hedge buxus-sempervirens is not a hedge of the library",
             "trees: x is not in the plant library"}},
           {R"({"hedge":"  taxus-hedge\t"})", {.hedge = "taxus-hedge"}, {}},
           {R"({"hedge":""})", {}, {}},
       }) {
    const ReadAdvice advice = read_design_advice(with_tuning(parsed(tuning)), {"cottage"}, {});
    // An assertion, not an expectation, because the next line indexes the first style.
    ASSERT_EQ(advice.advice.styles.size(), 1u) << tuning;
    EXPECT_EQ(advice.advice.styles[0].tuning, expected) << tuning;
    EXPECT_EQ(advice.notes, notes) << tuning;
  }
}

TEST(DesignAdvice, PlantListsKeepEightKnownIdsOfTheirTypes) {
  // Fourteen entries for eight places: the second "acer-campestre" is skipped silently, two ids
  // are refused with a note, and "prunus-avium" takes the eighth place. "malus-domestica" and
  // "sorbus-aucuparia" are then left out without a note.
  const Json tuning = parsed(R"({
    "trees": ["acer-campestre", "acer-palmatum", "acer-campestre", "betula-pendula", "buxus-sempervirens",
              "carpinus-betulus", "fagus-sylvatica", "quercus-robur", "tree-acer-campestre", "tilia-cordata",
              "prunus-avium", "malus-domestica", 4, "sorbus-aucuparia"],
    "shrubs": ["viburnum-opulus"],
    "perennials": ["geranium-rozanne", "festuca-glauca", "viburnum-tinus"]})");
  const ReadAdvice advice = read_design_advice(with_tuning(tuning), {"cottage"}, {});
  // This name hides the helper `read` for the rest of the test.
  const Tuning& read = advice.advice.styles.at(0).tuning;
  EXPECT_EQ(read.trees,
            (std::vector<std::string>{"acer-campestre", "acer-palmatum", "betula-pendula", "carpinus-betulus",
                                      "fagus-sylvatica", "quercus-robur", "tilia-cordata", "prunus-avium"}));
  EXPECT_EQ(read.shrubs, std::vector<std::string>{"viburnum-opulus"});
  EXPECT_EQ(read.perennials, (std::vector<std::string>{"geranium-rozanne", "festuca-glauca"}));
  // The number 4 reads as an empty id and is still noted, although the list was full by then:
  // reading goes on past the eighth plant.
  EXPECT_EQ(advice.notes,
            (Notes{"trees: buxus-sempervirens is not in the plant library",
                   "trees: tree-acer-campestre is not in the plant library", "trees:  is not in the plant library",
                   "perennials: viburnum-tinus is not in the plant library"}));
}

TEST(DesignAdvice, StoredAdviceReadsBackTheSameWithoutNotes) {
  // The values are chosen to need no clamping or dropping, so a note from either pass would be a
  // failure.
  const Brief brief{.lawn = Lawn::Small};
  const ReadAdvice first = read_design_advice(
      parsed(R"({"summary":"Keep it simple.","model":"m-1","brief_changes":{"shed":"yes","water":"pond"},
                 "styles":[{"style":"family","explanation":"Room to play.",
                            "tuning":{"terrace_scale":1.2,"path_width":1,"feature_trees":2,"hedge":"fagus-hedge",
                                      "trees":["malus-domestica"],"shrubs":["corylus-avellana"],
                                      "perennials":["nepeta-faassenii"]}}]})"),
      {"family"}, brief);
  EXPECT_TRUE(first.notes.empty());
  // The second pass needs the same styles and brief: without "family" in the list, the stored
  // style would be dropped as not asked for.
  const ReadAdvice again = read_design_advice(advice_to_value(first.advice), {"family"}, brief);
  EXPECT_EQ(again.advice, first.advice);
  EXPECT_TRUE(again.notes.empty());
}

}  // namespace
}  // namespace qm::design
