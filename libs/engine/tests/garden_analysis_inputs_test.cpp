/*
 * Checks how a garden analysis reads its inputs and paints its result. Segments are chained into a
 * plan ring, and an outline is then picked from the argument, a named boundary, the zones or the
 * model's extent, in that order. The text for the day or season and the names of zone kinds are
 * parsed leniently, with exact messages expected on refusal. The last test follows hours of sun
 * through the colour scale into pixels and a PNG.
 */
#include <set>

#include <gtest/gtest.h>

#include "engine/cmd/analysis_day.h"
#include "engine/cmd/garden_outline.h"
#include "engine/cmd/sun_hours/map_image.h"
#include "engine/tests/command_expectations.h"
#include "model/garden/garden_words.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using Segment = std::array<Vec2, 2>;

// Gives an empty text when an outline is found, so a test that expects a refusal also fails if the
// input is accepted.
std::string outline_error(const TestSession& s, const Json& values) {
  const auto outline = garden_outline("sun_hours", s, Args("sun_hours", values, LengthUnit::Inch));
  return outline ? "" : outline.error().message();
}

std::vector<Vec2> outline_of(const TestSession& s, const Json& values = Json::object()) {
  return garden_outline("sun_hours", s, Args("sun_hours", values, LengthUnit::Inch)).value();
}

TEST(GardenOutline, RingsChainFromTheFirstSegmentWhicheverWayTheOthersRun) {
  // The last three segments are out of order and partly reversed. From (10, 0) the ring takes the
  // third segment backwards to (10, 10.0005), joins the second across a gap of 0.0005 and closes
  // across 0.0004. A joint keeps the point that was reached first, hence 10.0005 in the result.
  const Segment square[] = {
      {{{0, 0}, {10, 0}}}, {{{0, 10}, {10, 10}}}, {{{10, 10.0005}, {10, 0}}}, {{{0, 0.0004}, {0, 10}}}};
  EXPECT_EQ(chain_plan_ring(square), (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10.0005}, {0, 10}}));
  // The ends (0, 10.01) and (0, 10) lie 0.01 apart, too far to count as one point, so no ring
  // closes.
  const Segment gap[] = {{{{0, 0}, {10, 0}}}, {{{10, 0}, {10, 10}}}, {{{10, 10}, {0, 10.01}}}, {{{0, 10}, {0, 0}}}};
  EXPECT_EQ(chain_plan_ring(gap), std::nullopt);
  const Segment back_and_forth[] = {{{{0, 0}, {10, 0}}}, {{{10, 0}, {0, 0}}}};
  EXPECT_EQ(chain_plan_ring(back_and_forth), std::nullopt) << "a ring of two points is no outline";
  EXPECT_EQ(chain_plan_ring({}), std::nullopt);
}

TEST(GardenOutline, AGivenOutlineComesFirstThenTheBoundaryThenZonesThenTheModel) {
  TestSession s;
  EXPECT_EQ(outline_error(s, Json::object()),
            "invalid parameters for `sun_hours`: the model is empty: there is no "
            "garden to measure");
  s.box({1, 2, 0}, {5, 7, 3});
  EXPECT_THAT(outline_of(s), ElementsAre(Vec2{1, 2}, Vec2{5, 2}, Vec2{5, 7}, Vec2{1, 7}));

  Model& model = s.model;
  const DefinitionId zone = put_definition(model);
  model.definitions.get_mut(zone)->garden = ZoneInfo{.outline = {{0, 0}, {4, 0}, {4, 3}}};
  put_instance(model, Owner::root(), zone, mat4_translation({100, 0, 0}));
  // The zone is a triangle without a corner at (0, 3), yet the answer has (100, 3): zones
  // contribute their bounding rectangle, not their own shape. A null `outline` counts as not
  // given.
  EXPECT_THAT(outline_of(s, {{"outline", nullptr}}),
              ElementsAre(Vec2{100, 0}, Vec2{104, 0}, Vec2{104, 3}, Vec2{100, 3}));

  Entities square;
  add_face_grid(square, 1, 1, 20);
  put_instance(model, Owner::root(), put_component(model, "Plot boundary 1", square), mat4_translation({0, 0, 3}));
  const std::vector<Vec2> ring = outline_of(s);
  EXPECT_EQ(ring.size(), 4u);
  std::set<std::pair<double, double>> corners;
  // The ring may start at any corner and run either way, so the corners are compared as a set. The
  // size is checked beforehand because a set would hide a repeated corner.
  for (const Vec2 point : ring) corners.insert({point.x, point.y});
  EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
  // The boundary and the zone are still in the model here, so this shows that a given outline
  // overrides both.
  EXPECT_THAT(outline_of(s, {{"outline", {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}}}}),
              ElementsAre(Vec2{0, 0}, Vec2{9, 0}, Vec2{9, 9}));
  EXPECT_EQ(outline_error(s, {{"outline", {{0, 0, 0}, {9, 0, 0}}}}),
            "invalid parameters for `sun_hours`: `outline` needs at least three points");
}

TEST(AnalysisDay, WhenNamesASeasonOrADay) {
  const std::tuple<std::optional<std::string_view>, std::vector<MonthDay>, std::string_view, std::string_view> cases[] =
      {
          {std::nullopt, {{4, 21}, {6, 21}, {8, 21}}, "growing season", "season"},
          {" Growing_Season ", {{4, 21}, {6, 21}, {8, 21}}, "growing season", "season"},
          {"FALL", {{9, 21}}, "21 September", "autumn"},
          {"winter", {{12, 21}}, "21 December", "winter"},
          {"6/21", {{6, 21}}, "06-21", "06-21"},
      };
  for (const auto& [when, days, label, key] : cases) {
    // Case and outer blanks don't matter, an underscore stands for a space, and "6/21" is
    // normalised to "06-21". With nothing given, the growing season's three days apply.
    const AnalysisDay day = parse_when("sun_hours", when).value();
    EXPECT_EQ(day, (AnalysisDay{days, std::string(label), std::string(key)})) << when.value_or("(none)");
  }
  EXPECT_EQ(parse_when("sun_hours", "02-30").error().message(),
            "invalid parameters for `sun_hours`: `when`: \"02-30\" is not season, spring, summer, autumn, winter or "
            "MM-DD");
  // The refused text is quoted trimmed and cut to its first 20 characters, which ends it in the
  // middle of "the".
  EXPECT_THAT(parse_when("sun_hours", "  the longest day of the year ").error().message(),
              testing::HasSubstr("\"the longest day of t\" is not"));
}

TEST(GardenWords, ZoneKindsAreReadByTheirWordsAndLabels) {
  // A hyphen reads as a single space, but a doubled space inside a name isn't collapsed, so "wild
  // corner" is unknown.
  const std::pair<std::string_view, std::optional<ZoneKind>> cases[] = {
      {"Kitchen Garden", ZoneKind::Kitchen},
      {"kitchen-garden", ZoneKind::Kitchen},
      {"kitchen", ZoneKind::Kitchen},
      {"Paths", ZoneKind::Path},
      {" path ", ZoneKind::Path},
      {"Zone", ZoneKind::Other},
      {"other", ZoneKind::Other},
      {"wild corner", ZoneKind::Wild},
      {"wild  corner", std::nullopt},
      {"", std::nullopt},
      {"LAWN", ZoneKind::Lawn},
      {"pelouse", std::nullopt},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(parse_zone_kind(text), kind) << text;
  EXPECT_EQ(zone_kind_label(ZoneKind::Wild), "Wild corner");
}

TEST(SunHoursMapImage, ColoursFollowTheScaleAndCellsWithoutGroundStayClear) {
  // The scale is clamped at both ends: 12 and 20 hours share the top colour, and -3 shares the
  // bottom one with NaN.
  const std::pair<double, Rgb8> colours[] = {{2, {110, 70, 160}},  {5, {227, 126, 71}},           {20, {255, 246, 170}},
                                             {-3, {40, 52, 140}},  {std::nan(""), {40, 52, 140}}, {12, {255, 246, 170}},
                                             {10, {251, 230, 120}}};
  for (const auto& [hours, rgb] : colours) EXPECT_EQ(sun_hours_colour(hours), rgb) << hours;
  EXPECT_EQ(blend_rgb({0, 0, 0}, {255, 255, 255}, 2), (Rgb8{255, 255, 255}));

  // Two columns, two rows: row 0 is the south one and comes last in the picture.
  const std::optional<double> ground[] = {0.0, std::nullopt, 1.0, 2.0};
  // Hours are indexed by cell, not by cells with ground. The 8 belongs to the cell without ground
  // and is never painted, 12 goes to the third cell, and the fourth has no value and takes the
  // bottom colour.
  const double hours[] = {0, 8, 12};
  EXPECT_EQ(sun_hours_pixels(2, 2, ground, hours),
            (Bytes{255, 246, 170, 255, 40, 52, 140, 255, 40, 52, 140, 255, 0, 0, 0, 0}));

  // The buffer has the right length for this size, so the refusal comes from the width itself. The
  // next width doesn't even fit in 32 bits and gets a different message.
  EXPECT_EQ(encode_map_png(Bytes(90000 * 4), 90000, 1).error().message(), "invalid image size 90000x1");
  EXPECT_EQ(encode_map_png({}, 1ull << 33, 1).error().message(), "map size");
  // Sixteen bytes are exactly 2 × 2 pixels of four channels. A PNG signature is 8 bytes long, so a
  // longer result holds more than the signature.
  EXPECT_TRUE(encode_map_png(Bytes(16, 9), 2, 2).value().size() > 8);
}

}  // namespace
}  // namespace qm
