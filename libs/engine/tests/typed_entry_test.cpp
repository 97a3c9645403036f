/*
 * Feeds typed text to the parsers for lengths, angles, batters and tool entries, and compares the
 * value or the refusal message that comes back. The tests walk tables of text and expected result,
 * and print the text when a row fails. Accepted lengths and angles are unwrapped with a fallback
 * of 0, so a refusal shows up as a wrong number; no accepted row there may expect 0.
 */
#include "engine/typed_entry.h"

#include <gtest/gtest.h>

#include "engine/lengths.h"
#include "model/core/model.h"

namespace qm {
namespace {

template <class T>
using Table = std::vector<std::pair<std::string, T>>;

// Gives "accepted" for a value, so a text that should have been refused fails the comparison
// instead of asking for an error that isn't there.
template <class T>
std::string refusal(const EntryResult<T>& result) {
  return result ? "accepted" : result.error().message();
}

TEST(Lengths, AreReadInAnyUnit) {
  // Expected values are inches. The bare "2" takes the centimetres passed in, but a bare number
  // after feet is inches. The sign covers both parts, even with zero feet: "-5'6" is -(60 + 6) and
  // "-0'6" is -6.
  const Table<double> lengths{
      {"2", 2 / 2.54}, {"300 mm", 300 / 25.4}, {" .5M ", 500 / 25.4}, {"1km", 1e6 / 25.4}, {"7.yd", 252},
      {"5IN", 5},      {"3 inches", 3},        {"1 / -4 ft", -3},     {"5'6\"", 66},       {"5' 6in", 66},
      {"-5'6", -66},   {"-0'6", -6},           {"1/2'", 6},           {"+2\"", 2}};
  for (const auto& [text, inches] : lengths) {
    EXPECT_NEAR(parse_length(text, LengthUnit::Centimeter).value_or(0), inches, 1e-9) << text;
  }
  EXPECT_EQ(parse_unit(" Metres"), LengthUnit::Meter);
  EXPECT_EQ(parse_unit("yd"), std::nullopt);
}

TEST(Lengths, ARefusalQuotesThePartThatIsWrong) {
  // 257 characters fail on length alone; 41 digits get further, and the message quotes only the
  // first 40.
  const Table<std::string> refused{{" ", "nothing typed"},
                                   {std::string(257, '1'), "entry too long"},
                                   {std::string(41, '1'), "invalid value: " + std::string(40, '1')},
                                   {"12x mm", "invalid value: 12x"},
                                   {"5'3IN", "invalid value: 3IN"},
                                   {"1/0", "invalid value: 1/0"},
                                   {"1e3", "invalid value: 1e3"},
                                   {"1..5", "invalid value: 1..5"},
                                   {"--1", "invalid value: --1"},
                                   {"m", "invalid value: "},
                                   {"30000km", "value out of range"}};
  for (const auto& [text, message] : refused) EXPECT_EQ(refusal(parse_length(text, LengthUnit::Inch)), message);
}

TEST(Angles, AreDegreesOrASlope) {
  // A slope is rise:run with both signs kept, so 1:-1 is 135 and not -45, and 1:0 needs no
  // division. Degrees are not wrapped at 360.
  const Table<double> angles{{"45°", 45}, {"400 DEG", 400}, {"1:1", 45}, {"1:0", 90}, {"1:-1", 135}, {"-45/2", -22.5}};
  for (const auto& [text, degrees] : angles) EXPECT_NEAR(parse_angle(text).value_or(0), degrees, 1e-12) << text;
  EXPECT_EQ(refusal(parse_angle("0:0")), "invalid value: 0:0");
  EXPECT_EQ(refusal(parse_angle("1000001")), "value out of range");
}

TEST(Batters, AreRatiosOrPlainRunsWithinTheirRange) {
  // The ratio is the second number over the first, 5 / 2 = 2.5, and the limits apply to that
  // result.
  const Table<double> accepted{{"3", 3}, {"1 : 3", 3}, {"2:6", 3}, {"2:5", 2.5}, {"0.05", 0.05}, {"1:1000", 1000}};
  for (const auto& [text, ratio] : accepted) EXPECT_EQ(parse_batter(text), ratio) << text;
  for (const std::string_view text : {"0:3", "-1:3", "0.04", "1001", "1:1001", "1:0.04", "steep", "1:", ""}) {
    EXPECT_FALSE(parse_batter(text)) << text;
  }
}

TEST(TypedEntry, ItsMarksSayWhatItIs) {
  const Table<TypedEntry> entries{{"12", TypedLengths{{12}}},
                                  {"2', 1;3", TypedLengths{{24, 1, 3}}},
                                  {"[1, 2, 3]", TypedPoint{{1, 2, 3}}},
                                  {"<0; 0; 1'>", TypedOffset{{0, 0, 12}}},
                                  {"3X", TypedCopies{3}},
                                  {"x 3", TypedCopies{3}},
                                  {"*3", TypedCopies{3}},
                                  {"/4", TypedDivide{4}},
                                  {"24s", TypedSides{24}},
                                  {"2ftr", TypedRadius{24}}};
  for (const auto& [text, entry] : entries) EXPECT_EQ(parse_typed_entry(text, LengthUnit::Inch), entry) << text;

  // 4294967299 is 2^32 + 3: cut to 32 bits before the range check, it would pass as 3 copies.
  const Table<std::string> refused{
      {"2m,,1m", "nothing typed"},          {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1", "entry too long"},
      {"[1,2]", "invalid value: 1,2"},      {"[1,2,3", "invalid value: [1"},
      {"+3x", "invalid value: +3"},         {"x", "invalid value: "},
      {"1001x", "value out of range"},      {"2s", "value out of range"},
      {"4294967299x", "value out of range"}};
  for (const auto& [text, message] : refused) EXPECT_EQ(refusal(parse_typed_entry(text, LengthUnit::Inch)), message);
}

TEST(TypedEntry, PointsAndOffsetsFollowTheDrawingAxes) {
  Model model;
  model.units.length = LengthUnit::Inch;
  // The drawing's x runs along model Y and its y along -X, from (100, 0, 0). A point gets turned
  // and shifted, an offset only turned.
  model.annotations.axes = {{100, 0, 0}, kUnitY, -kUnitX, kUnitZ};
  EXPECT_EQ(parse_typed_point(model, "[1, 0, 0]"), TypedEntry(TypedPoint{{100, 1, 0}}));
  EXPECT_EQ(parse_typed_point(model, "<0, 1, 0>"), TypedEntry(TypedOffset{{-1, 0, 0}}));
}

}  // namespace
}  // namespace qm
