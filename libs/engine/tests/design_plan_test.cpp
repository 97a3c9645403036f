/*
 * Checks how a plan is read from and written to JSON, as an object and as a bare array of its
 * fields. Most tests start from one small valid text and swap a fragment of it, so each case
 * differs from a readable plan in a single place. Reading returns either a plan or an error
 * message, and one bad value must refuse the whole text. The last test goes the other way, writing
 * a plan and reading it back.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/cmd/design/plan.h"
#include "json/json.h"

namespace qm::design {
namespace {

// The tests find fragments of this text by exact spelling and spacing, so reformatting it breaks
// them. It leaves out `widen` and `tuning` to exercise their defaults, carries an unknown member
// `colour` that must be ignored, and puts `how` both last and first, since a planting's type may
// be named anywhere in its object.
constexpr std::string_view kSmallPlan = R"({
  "style": "family", "seed": 7, "tuned": false, "dropped": [], "notes": ["a note"],
  "elements": [{"kind": "swimming_pond", "shapes": [[[[0, 0], [4, 0], [4, 3]]]], "colour": "blue"},
               {"kind": "pool", "shapes": []}],
  "planting": [{"species": "acer-campestre", "at": [1, 2], "how": "one"},
               {"how": "hedge", "species": "taxus-hedge", "line": [[0, 0], [5, 0]], "height": 1.2, "width": 0.5}],
  "earthworks": {"pads": [{"kind": "kitchen", "ring": [[0, 0], [1, 0], [1, 1]], "z": 2, "cut": 0.5, "fill": 0}],
                 "walls": [], "steps": []}})";

// Replaces the first occurrence only. If `from` is not found, `replace` gets npos as its position
// and throws std::out_of_range, so an outdated fragment fails the test instead of leaving the text
// unchanged.
std::string with(std::string_view text, std::string_view from, std::string_view to) {
  std::string changed(text);
  changed.replace(changed.find(from), from.size(), to);
  return changed;
}

TEST(DesignPlan, ReadsAPlanWithItsDefaults) {
  const auto plan = plan_from_json(kSmallPlan);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->style, DesignStyle::Family);
  EXPECT_EQ(plan->widen, 1.0);
  EXPECT_FALSE(plan->tuning);
  EXPECT_EQ(element_label(plan->elements.at(0).kind), "Natural swimming pond");
  EXPECT_EQ(element_label(plan->elements.at(1).kind), "Swimming pool");
  EXPECT_EQ(plan->planting.at(0), (Planting{PlantOne{.species = "acer-campestre", .at = {1, 2}}}));
  EXPECT_EQ(std::get<PlantHedge>(plan->planting.at(1)).height, 1.2);
  EXPECT_EQ(element_label(plan->earthworks.pads.at(0).kind), "Kitchen garden");

  // An empty object is a tuning with all its defaults, whereas null means there is no tuning, the
  // same as leaving the member out.
  EXPECT_EQ(plan_from_json(with(kSmallPlan, R"("tuned": false)", R"("tuned": false, "tuning": {})"))->tuning, Tuning{});
  EXPECT_FALSE(plan_from_json(with(kSmallPlan, R"("tuned": false)", R"("tuned": false, "tuning": null)"))->tuning);
  EXPECT_EQ(plan_from_json(with(kSmallPlan, R"("seed": 7)", R"("seed": 7, "widen": 1.4)"))->widen, 1.4);
}

TEST(DesignPlan, RefusesTheWholePlanForOneBadValue) {
  struct Case {
    // An empty `message` means that the refusal alone is checked, not its wording.
    std::string_view from, to, message;
  };
  // Style names must match exactly here, so "Family" is refused although parse_design_style
  // ignores case. Null is fine for the whole tuning but not for its `hedge`, and text after the
  // closing bracket spoils an otherwise valid plan.
  for (const auto& [from, to, message] : std::initializer_list<Case>{
           {R"(, "steps": [])", "", "missing field `steps`"},
           {R"("seed": 7)", R"("seed": -7)", ""},
           {R"("seed": 7)", R"("seed": 7.5)", ""},
           {R"("seed": 7)", R"("seed": 7, "seed": 8)", "duplicate field `seed`"},
           {R"("tuned": false)", R"("tuned": false, "tuning": {"feature_trees": 1.5})", ""},
           {R"("tuned": false)", R"("tuned": false, "tuning": {"hedge": null})", ""},
           {R"("style": "family")", R"("style": "Family")",
            "unknown variant `Family`, expected one of `modern`, `cottage`, `natural`, `family`"},
           {R"("how": "one")", R"("how": "two")", "unknown variant `two`, expected one of `one`, `fill`, `hedge`"},
           {R"("kind": "pool")", R"("kind": "moat")", ""},
           {R"("steps": []}})", R"("steps": []}} x)", ""},
       }) {
    const std::string text = with(kSmallPlan, from, to);
    const auto plan = plan_from_json(text);
    ASSERT_FALSE(plan) << to;
    if (!message.empty()) {
      // Only the start is compared, so the message may continue with further detail.
      EXPECT_TRUE(plan.error().starts_with(message)) << plan.error();
    }
  }
}

TEST(DesignPlan, AnArrayNeedsItsTuningButNotItsWidening) {
  // Holds the first five of ten fields in their fixed order: style, seed, elements, planting,
  // earthworks. Widening, tuning, the tuned flag, dropped and notes follow.
  constexpr std::string_view kStart = R"(["cottage", 3, [], [], {"pads": [], "walls": [], "steps": []})";
  const auto array = [&](std::string_view rest) { return plan_from_json(fmt::format("{}{}]", kStart, rest)); };
  // A missing widening takes its default, but the tuning has none in this form, even though null is its absence.
  for (const auto& [rest, count] : {std::pair{"", 6}, {", 1.5", 6}, {", 1.5, null", 7}}) {
    // The reported length is the zero-based place of the first field that cannot be filled. With
    // nothing added, the widening at 5 takes its default and the tuning at 6 fails; with `1.5,
    // null` the tuned flag at 7 is the one missing.
    const auto plan = array(rest);
    ASSERT_FALSE(plan) << rest;
    EXPECT_TRUE(
        plan.error().starts_with(fmt::format("invalid length {}, expected struct Plan with 10 elements", count)))
        << plan.error();
  }
  const auto whole = array(R"(, 1.5, null, false, [], ["a note"])");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->style, DesignStyle::Cottage);
  EXPECT_EQ(whole->widen, 1.5);
  EXPECT_FALSE(whole->tuning);
  EXPECT_EQ(whole->notes, std::vector<std::string>{"a note"});
  // The nested tuning may be shorter: one number fills its first field, terrace_scale, and the
  // rest keep their defaults. A whole number is accepted as widening.
  EXPECT_EQ(array(R"(, 1, [1.25], true, [], [])")->tuning, Tuning{.terrace_scale = 1.25});
}

TEST(DesignPlan, WritesSortedKeysAndReadsBackEqual) {
  Plan plan = *plan_from_json(kSmallPlan);
  plan.tuning = Tuning{.terrace_scale = 1.25, .trees = {"acer-campestre"}};
  plan.planting.push_back(PlantFill{.species = "nepeta-faassenii", .area = {{0, 0}, {2, 0}, {2, 2}}, .spacing = 0.4});
  const Json value = plan_to_json(plan);
  std::vector<std::string> keys;
  for (const auto& [key, member] : value.items()) keys.push_back(key);
  // The keys come out alphabetically, not in the field order that the array form uses.
  EXPECT_EQ(keys, (std::vector<std::string>{"dropped", "earthworks", "elements", "notes", "planting", "seed", "style",
                                            "tuned", "tuning", "widen"}));
  EXPECT_EQ(value["planting"][0]["how"], "one");
  // Goes through text, so numbers and optional parts must survive printing and parsing unchanged.
  EXPECT_EQ(plan_from_json(json::compact(value)), plan);
  plan.tuning.reset();
  // A missing tuning is written as null and its key is kept; reading turns that null back into no
  // tuning.
  EXPECT_TRUE(plan_to_json(plan)["tuning"].is_null());
}

}  // namespace
}  // namespace qm::design
