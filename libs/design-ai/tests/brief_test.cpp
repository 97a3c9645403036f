/*
 * Checks how a Brief is read strictly from text or a JSON value, written back in both forms, read
 * leniently from a stored copy, and changed by name. Expected values are spelled as designated
 * initialisers over the defaults, so a case shows just the members it moves. The strict readers
 * and `apply_brief_changes` return an error on refusal, while the stored reader falls back to the
 * default brief.
 */
#include "design-ai/brief.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace qm::design {
namespace {

// Unwraps without a check, so pass it text that is valid JSON.
Json parsed(std::string_view text) { return json::parse(text).value(); }

TEST(Brief, EmptyObjectAndArrayAndUnknownMembersGiveDefaults) {
  EXPECT_EQ(brief_from_text("{}"), Brief{});
  EXPECT_EQ(brief_from_text(" [ ]\n"), Brief{});
  // Names are matched by exact case, so `Terrace` is one more unknown member and not a duplicate
  // of `terrace`.
  const auto brief = brief_from_text(R"({"colour":{"deep":[1,2]},"terrace":"large","Terrace":"small"})");
  ASSERT_TRUE(brief) << brief.error();
  EXPECT_EQ(*brief, (Brief{.terrace = Size::Large}));
  // An array fills members by position in declared order, here terrace then evening_seat, and the
  // rest keep their defaults.
  EXPECT_EQ(brief_from_text(R"(["large",true])"), (Brief{.terrace = Size::Large, .evening_seat = true}));
  // A variant may also be an object with one member whose value is null: `{"play":null}` means the
  // same as `"play"`.
  EXPECT_EQ(brief_from_value(parsed(R"({"lawn":{"play":null}})")), (Brief{.lawn = Lawn::Play}));
}

TEST(Brief, RefusesValuesOfTheWrongKind) {
  for (const std::string_view text :
       {R"({"lawn":{"play":1}})", R"({"lawn":{}})", R"({"lawn":{"play":null,"none":null}})", R"({"pets":"cat"})",
        R"({"terrace":"huge"})", R"({"terrace":"Large"})", R"({"shed":1})", R"({"shed":"true"})", R"({"shed":null})",
        R"({"wishes":null})", R"({"shed":true,"shed":false})", R"({} x)", "3", R"("large")",
        "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]"}) {
    EXPECT_FALSE(brief_from_text(text)) << text;
  }
  EXPECT_TRUE(brief_from_text(R"({"wishes":""})"));
}

TEST(Brief, WritesDeclaredOrderAsTextAndSortedKeysAsValue) {
  // The whole text is compared, so a new, moved or renamed member has to change here too.
  EXPECT_EQ(brief_to_text(Brief{}),
            R"({"terrace":"medium","evening_seat":false,"lawn":"auto","kitchen":"none","fruit_trees":false,)"
            R"("play":"none","water":"none","shed":true,"compost":true,"greenhouse":false,"outdoor_kitchen":false,)"
            R"("fire_pit":false,"washing_line":false,"privacy":"medium","pets":"none","keep_trees":true,)"
            R"("maintenance":"medium","budget":"medium","wishes":""})");
  const std::string sorted = json::compact(brief_to_value(Brief{}));
  EXPECT_TRUE(sorted.starts_with(R"({"budget":"medium","compost":true,)")) << sorted;
  EXPECT_TRUE(sorted.ends_with(R"("wishes":""})")) << sorted;

  // The wishes mix quotes, a newline, a control byte and a two-byte letter to put the escaping
  // through both round trips.
  const Brief full{
      .terrace = Size::Small, .water = Water::SwimmingPond, .pets = Pets::Dog, .wishes = "a \"quiet\" corner\n\x01 é"};
  EXPECT_EQ(brief_from_text(brief_to_text(full)), full);
  EXPECT_EQ(brief_from_value(brief_to_value(full)), full);
  EXPECT_NE(brief_to_text(full).find(R"(corner\n\u0001 é)"), std::string::npos);
}

TEST(StoredBrief, FallsBackToTheDefaultForLongOrDamagedText) {
  std::string padded = R"({"terrace":"large"})";
  // Trailing spaces are valid JSON, so length alone decides: exactly the limit is still read, one
  // byte more gives the default.
  padded.resize(kMaxStoredBriefBytes, ' ');
  EXPECT_EQ(brief_from_json(padded).terrace, Size::Large);
  padded.push_back(' ');
  EXPECT_EQ(brief_from_json(padded), Brief{});
  EXPECT_EQ(brief_from_json(""), Brief{});
  // Text after the object discards all of it, including the terrace that came before.
  EXPECT_EQ(brief_from_json(R"({"terrace":"large"}x)"), Brief{});
}

TEST(BriefChanges, TakesChangesInNameOrderAndNamesTheFirstThatFails) {
  const Brief brief;
  // Changes that are not an object leave the brief as it was, without an error.
  EXPECT_EQ(apply_brief_changes(brief, parsed("[1]")), brief);
  EXPECT_EQ(apply_brief_changes(brief, parsed("null")), brief);
  EXPECT_EQ(apply_brief_changes(brief, parsed(R"({"reset":true,"lawn":"none"})")), (Brief{.lawn = Lawn::None}));
  // Answers are matched loosely, unlike names: outer spaces, case and a space in place of the
  // hyphen make no difference.
  EXPECT_EQ(apply_brief_changes(brief, parsed(R"({"water":"  Swimming-Pond "})"))->water, Water::SwimmingPond);
  EXPECT_EQ(apply_brief_changes(brief, parsed(R"({"water":"swimming pond"})"))->water, Water::SwimmingPond);

  struct Case {
    std::string_view changes, message;
  };
  // Changes are taken by sorted name, so `lawn` fails before `water` although it is written
  // second. The quoted answer is cut at 30 characters, quotes included: 28 letters and two quotes
  // just fit, while 29 letters lose the closing quote to an ellipsis.
  for (const auto& [changes, message] : std::initializer_list<Case>{
           {R"({"Lawn":"none"})",
            "unknown wish `Lawn` (one of terrace, evening_seat, lawn, kitchen, fruit_trees, play, water, shed, "
            "compost, greenhouse, outdoor_kitchen, fire_pit, washing_line, privacy, pets, keep_trees, maintenance, "
            "budget, wishes)"},
           {R"({"shed":"yes"})", "`shed`: \"yes\" is not an answer to it"},
           {R"({"budget":"lots","zebra":1})", "`budget`: \"lots\" is not an answer to it"},
           {R"({"water":"sea","lawn":"huge"})", "`lawn`: \"huge\" is not an answer to it"},
           {R"({"lawn":"abcdefghijklmnopqrstuvwxyzab"})",
            "`lawn`: \"abcdefghijklmnopqrstuvwxyzab\" is not an answer to it"},
           {R"({"lawn":"abcdefghijklmnopqrstuvwxyzabc"})",
            "`lawn`: \"abcdefghijklmnopqrstuvwxyzabc… is not an answer to it"},
       }) {
    const auto changed = apply_brief_changes(brief, parsed(changes));
    ASSERT_FALSE(changed) << changes;
    EXPECT_EQ(changed.error(), message);
  }
  const std::string long_name(40, 'q');
  EXPECT_TRUE(apply_brief_changes(brief, Json{{long_name, 1}})
                  .error()
                  .starts_with("unknown wish `" + long_name.substr(0, 30) + "` ("));
}

TEST(BriefChanges, WishesKeepTheirFirstTwoThousandCharactersAsWritten) {
  auto repeated = [](std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
  };
  // The prefix is 6 characters, so 1994 of the 2494 repeats remain. `É` counts once despite its
  // two bytes, and case and the leading space survive.
  const auto changed = apply_brief_changes(Brief{}, Json{{"wishes", " A b-c" + repeated("É", 2494)}});
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->wishes, " A b-c" + repeated("É", 1994));
}

}  // namespace
}  // namespace qm::design
