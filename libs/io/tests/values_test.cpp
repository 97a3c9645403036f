/*
 * Checks the JSON forms of cameras and styles in both directions, comparing written text, read
 * values and exact error messages. A camera has to be given in full, while a style may leave
 * members out and keeps their defaults.
 */
#include "io/records/values.h"

#include <gmock/gmock.h>

#include "json/json.h"

namespace qm {
namespace {

Json value(std::string_view text) { return json::parse(text).value(); }

TEST(RecordValues, ACameraNeedsEveryKey) {
  EXPECT_EQ(json::compact(camera_to_json({})),
            R"({"eye":[-400.0,-600.0,350.0],"fov_deg":35.0,"ortho_height":400.0,)"
            R"("projection":"Perspective","target":[0.0,0.0,0.0],"up":[0.0,0.0,1.0]})");
  // A record can also be an array of its values in field order. The 35 and 400 equal the defaults,
  // so the expected camera leaves them out.
  EXPECT_EQ(camera_from_json(value(R"([[0,-100,50],[0,0,0],[0,0,1],{"Parallel":null},35,400])")),
            (Camera{.eye = {0, -100, 50}, .projection = Projection::Parallel}));
  EXPECT_EQ(camera_from_json(value(R"({"up":[0,0,1]})")).error(), "missing field `eye`");
  // Infinity is written as null, which a plain number then refuses.
  EXPECT_EQ(camera_from_json(camera_to_json({.fov_deg = kInfinity})).error(), "invalid type: null, expected f64");
}

TEST(RecordValues, AStyleKeepsItsDefaults) {
  Style style;
  style.edges.color_mode = EdgeColorMode::ByAxis;
  EXPECT_EQ(style_from_json(value(R"({"edges":{"color_mode":"by_axis"},"shadows":true})")), style);
  EXPECT_EQ(style_from_json(style_to_json(style)), style);
  EXPECT_EQ(style_from_json(value(R"({"edges":{"color":[1,2,3,4,5]}})")).error(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(style_from_json(value(R"({"watermark":"logo"})")).error(), "unknown variant `logo`, expected `none`");
}

}  // namespace
}  // namespace qm
