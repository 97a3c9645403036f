/*
 * Feeds view settings that are out of range, unreadable or clashing to the functions that check,
 * repair, parse and format them. The repair functions take a wild value and must give exactly the
 * expected tame one, while a sound model must come through unchanged. The sun tests compare
 * computed positions with fixed figures and read dates and times from text. The length tests show
 * that the values handed in are inches, whatever unit is written.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "model/view/length_format.h"
#include "model/view/sanitize.h"
#include "model/view/scenes.h"
#include "model/view/styles.h"
#include "model/view/sun.h"

namespace qm {
namespace {

TEST(Camera, NeedsADistanceAnUpAndAFieldOfView) {
  EXPECT_TRUE(camera_is_valid({}));
  EXPECT_TRUE(camera_is_valid({.fov_deg = 120}));
  // Each camera departs from the valid default in one field. The first two put the eye almost on
  // the target and straight above it, where the up direction gives no sideways axis.
  for (const Camera& camera :
       {Camera{.eye = {0.001, 0, 0}}, Camera{.eye = {0, 0, 9}}, Camera{.fov_deg = 0.5}, Camera{.fov_deg = NAN},
        Camera{.ortho_height = 0}, Camera{.target = {kInfinity, 0, 0}}}) {
    EXPECT_FALSE(camera_is_valid(camera));
  }
}

TEST(ViewSettings, ASoundModelStaysAsItIs) {
  Model model;
  model.rendering.styles = style_presets();
  ASSERT_TRUE(insert_scene(model, std::nullopt, {}, std::nullopt));
  model.scenes.list[0].match_photo = MatchPhoto{};
  const Model before = model;
  sanitize_view_settings(model);
  EXPECT_TRUE(model == before);
  // Case and outer blanks do not count when a preset is looked up by name.
  EXPECT_EQ(style_preset_by_name(" night WIRE ").value().faces.mode, FaceMode::Wireframe);
}

TEST(ViewSettings, RenderingIsBroughtIntoRange) {
  const Rendering wild{
      .style = {.name = " \a", .edges = {.profile_width = 0, .extension_length = 41}},
      .styles = std::vector<Style>(300),
      .shadows = {.month = 2, .day = 31, .minutes = 2000, .light = 255},
      .fog = {.start = 0.8, .end = 0.5},
      .location = {.name = "Gh\nent", .latitude = kInfinity, .longitude = -200},
      .environment = {.sky = HdriSky{"sky.hdr", -90}, .intensity = NAN, .lens = {1000, 12}},
  };
  // Most numbers are clamped: longitude -200 stops at -180 and the minutes at 1439, the last of
  // the day. The sky's angle wraps instead, from -90 to 270. 31 February becomes the 28th, and a
  // fog end before its start is raised to the start. Values that are not finite return to their
  // defaults, and of the two lens entries only the bad one is dropped.
  const Rendering tame{
      .style = {.name = "Style", .edges = {.profile_width = 1, .extension_length = 40}},
      .styles = std::vector<Style>(256),
      .shadows = {.month = 2, .day = 28, .minutes = 1439, .light = 100},
      .fog = {.start = 0.8, .end = 0.8},
      .location = {.name = "Ghent", .longitude = -180},
      .environment = {.sky = HdriSky{"sky.hdr", 270}, .lens = {std::nullopt, 12}},
  };
  EXPECT_TRUE(sanitize_rendering(wild) == tame);
  EXPECT_TRUE(sanitize_environment({.sky = HdriSky{"   "}}) == Environment{});
}

TEST(ViewSettings, AnUnusablePhotoFallsBackToTheDefaults) {
  const MatchPhoto wild{.width_px = 0,
                        .red = VanishingLines{{{{{0, 0}, {101, 0}}}}},
                        .origin = {NAN, 0},
                        .horizon = kInfinity,
                        .principal_point = PrincipalFixed{{0, -101}},
                        .fov_deg = 0,
                        .axes_turns = 4,
                        .scale = PhotoReference{},
                        .display = {.opacity = 2, .grid_spacing = 0},
                        .solution = PhotoSolution{}};
  // The whole struct is compared, so the scale and the solution must be back at their defaults
  // too.
  EXPECT_TRUE(sanitize_match_photo(wild) == MatchPhoto{});
}

TEST(ViewSettings, PhotoWordsIgnoreCaseAndBlanks) {
  EXPECT_EQ(parse_axis_word(" X "), PhotoAxis::Red);
  EXPECT_EQ(parse_axis_word("Green"), PhotoAxis::Green);
  EXPECT_EQ(parse_axis_word("z"), PhotoAxis::Blue);
  EXPECT_EQ(parse_axis_word("w"), std::nullopt);
  EXPECT_EQ(parse_photo_grid_word(" ALL"), PhotoGrid::All);
  EXPECT_EQ(parse_photo_grid_word("walls"), PhotoGrid::Walls);
  // Words must match in full, so "wall" is not taken for "walls".
  EXPECT_EQ(parse_photo_grid_word("wall"), std::nullopt);
}

TEST(ViewSettings, ScenesGetSoundViewsAndNamesOfTheirOwn) {
  const Scenes wild{{{.name = "Front"},
                     {.name = " front", .camera = {.fov_deg = 0}, .hidden_tags = {kUntagged}},
                     {.name = "", .axes = {.z = {0, 0, -1}}}},
                    3,
                    {.transition_time = -5}};
  // " front" is trimmed and then clashes with "Front", as case does not count, so it gets a
  // number. The nameless scene is named by its place in the list. Index 3 is past the last of
  // three scenes and is cleared.
  const Scenes tame{
      {{.name = "Front"}, {.name = "front (2)"}, {.name = "Scene 3"}}, std::nullopt, {.transition_time = 0}};
  EXPECT_TRUE(sanitize_scenes(wild) == tame);
}

TEST(Sun, StandsWhereTheAlmanacHasIt) {
  // Day 172 is 21 June in a year without a leap day: 151 days up to the end of May, plus 21.
  const SunPosition midsummer = sun_position(172, {}, 12);
  EXPECT_NEAR(midsummer.altitude, 61.089, 1e-3);
  EXPECT_NEAR(midsummer.azimuth, 158.108, 1e-3);
  EXPECT_LT(distance(midsummer.direction, {0.1803, -0.4486, 0.8754}), 1e-4);
  // North turned by 90 swaps x and y and changes one sign, leaving the height alone. An hour that
  // is not a number counts as noon.
  EXPECT_LT(distance(sun_position(172, {.north_angle = 90}, NAN).direction, {-0.4486, -0.1803, 0.8754}), 1e-4);
  EXPECT_NEAR(shadow_sun_position({.month = 6, .day = 21, .minutes = 810}, {}).azimuth, 201.585, 1e-3);
}

TEST(Sun, DatesAndTimesAreReadAndCounted) {
  ShadowSettings shadows;
  for (int day = 1; day <= 365; ++day) {
    set_shadow_day_of_year(shadows, day);
    ASSERT_EQ(shadow_day_of_year(shadows), day);
  }
  // 31 + 28 + 1, as February has 28 days here, which is also why "2-29" is refused below.
  EXPECT_EQ(shadow_day_of_year({.month = 3, .day = 1}), 60);
  EXPECT_EQ(parse_month_day(" +3 / 7 "), (MonthDay{3, 7}));
  for (const char* text : {"2-29", "0-5", "13-1", "3-7-1", "3.5-1", "12"}) EXPECT_FALSE(parse_month_day(text)) << text;
  EXPECT_EQ(parse_time_of_day("7:5"), 425);
  EXPECT_EQ(parse_time_of_day("9.5"), 570);
  // 23.999 hours are 1439.94 minutes. Rounding up would give 1440, which is no longer a time of
  // this day.
  EXPECT_EQ(parse_time_of_day("23.999"), 1439);
  for (const char* text : {"24:00", "23:60", "24", "-1", "-0:00", "nan", ""})
    EXPECT_FALSE(parse_time_of_day(text)) << text;
}

TEST(LengthFormat, WritesTheModelsUnit) {
  using enum LengthUnit;
  // 12.7 inches are 322.58 mm, rounded to the one decimal asked for.
  EXPECT_EQ(format_length_with_units({Millimeter, 1}, 12.7), "322.6mm");
  // Nine decimals are asked for and six are written.
  EXPECT_EQ(format_length_with_units({Meter, 9}, kInchesPerMeter), "1.000000m");
  EXPECT_EQ(format_length_with_units({Foot, 1}, -30), "-2' 6.0\"");
  // A square foot is 144 square inches, so 288 make 2.
  EXPECT_EQ(format_area_with_units({Foot, 0}, 288), "2 ft²");
  EXPECT_EQ(format_area_with_units({Centimeter, 2}, 1), "6.45cm²");
  // A coordinate that is not a number is left blank, and its commas stay.
  EXPECT_EQ(format_point_with_units({12.7, NAN, 0}, {Inch, 0}), "(13\", , 0\")");
}

}  // namespace
}  // namespace qm
