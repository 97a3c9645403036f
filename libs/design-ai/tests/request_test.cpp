/*
 * Follows a design request from building through validation to writing as JSON and reading back.
 * `valid_request` is the baseline that passes; a validation case changes a fresh copy and names
 * the message expected. Validation reports the first broken rule in a fixed order. Reading is a
 * separate step that checks shape and types, so a request can be read and still fail validation.
 */
#include "design-ai/request.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "json/json.h"

namespace qm::design {
namespace {

// The cases below index into `plot`, `house[2]` and `trees[0]`, so these must stay filled.
Request valid_request() {
  SiteSummary site{.plot = {{0, 0}, {20, 0}, {20, 30}, {0, 30}},
                   .plot_m2 = 600,
                   .house = {{2, 2}, {12, 2}, {12, 10}},
                   .built_m2 = 40,
                   .garden_faces = "south-west",
                   .trees = {{.at = {15, 25}, .crown = 3, .kept = true}},
                   .slope_percent = 4,
                   .slope_falls = "north",
                   .latitude_deg = 52};
  return build_design_request("en", {"modern", "family"}, Brief{.pets = Pets::Dog}, std::move(site));
}

Json parsed(const std::string& text) { return json::parse(text).value(); }

// "passes" stands for no message, which lets one table hold accepted and refused requests alike.
std::string message_of(const Request& request) { return validate_design_request(request).value_or("passes"); }

TEST(DesignRequest, BuiltRequestPassesAndChecksItsRulesInOrder) {
  EXPECT_EQ(valid_request().version, 1u);
  EXPECT_EQ(message_of(valid_request()), "passes");
  // Being constexpr, these can be read by the lambdas below without a capture. A capturing lambda
  // would not convert to the function pointer in `Case`.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    void (*change)(Request&);
    std::string_view message;
  };
  // The first case breaks three rules and the second two of them, which pins the order: version,
  // styles, locale.
  for (const auto& [change, message] : std::initializer_list<Case>{
           {[](Request& r) { r.version = 2, r.styles = {}, r.locale = "de"; },
            "contract version 2 (this server speaks 1)"},
           {[](Request& r) { r.styles = {}, r.locale = "de"; },
            "styles: one or more of modern, cottage, natural, family"},
           {[](Request& r) {
              // Refused for the number of entries, not for the repeat: two equal styles pass
              // below.
              r.styles = {"modern", "modern", "cottage", "natural", "family"};
            },
            "styles: one or more of modern, cottage, natural, family"},
           {[](Request& r) { r.styles = {"Modern"}; }, "styles: one or more of modern, cottage, natural, family"},
           {[](Request& r) { r.styles = {" modern"}; }, "styles: one or more of modern, cottage, natural, family"},
           {[](Request& r) {
              r.styles = {"cottage", "cottage"};
            },
            "passes"},
           {[](Request& r) { r.locale = "EN"; }, "locale: en, nl or fr"},
           {[](Request& r) { r.locale = ""; }, "locale: en, nl or fr"},
           {[](Request& r) {
              // 2000 letters of two bytes make 4000 bytes and still pass, so the limit counts
              // characters; 2001 is one too many.
              for (int i = 0; i < 2000; ++i) r.brief.wishes += "é";
            },
            "passes"},
           {[](Request& r) { r.brief.wishes.assign(2001, 'w'); }, "wishes too long"},
           {[](Request& r) { r.site.plot.resize(2); }, "site: plot outline of 3 to 64 corners, at most 200 trees"},
           {[](Request& r) { r.site.plot.resize(64); }, "passes"},
           {[](Request& r) { r.site.plot.resize(65); }, "site: plot outline of 3 to 64 corners, at most 200 trees"},
           {[](Request& r) { r.site.house.resize(65); }, "site: plot outline of 3 to 64 corners, at most 200 trees"},
           {[](Request& r) { r.site.trees.resize(201); }, "site: plot outline of 3 to 64 corners, at most 200 trees"},
           {[](Request& r) {
              // 100,000 is the largest coordinate accepted, and half a unit more fails in the next
              // case. The latitude is not held to that range.
              r.site.plot[0][0] = 100'000;
              r.site.latitude_deg = -2'000'000;
            },
            "passes"},
           {[](Request& r) { r.site.plot[0][0] = 100'000.5; }, "site: numbers out of range"},
           {[](Request& r) { r.site.house[2][1] = -1e6; }, "site: numbers out of range"},
           {[](Request& r) { r.site.plot_m2 = nan; }, "site: numbers out of range"},
           {[](Request& r) { r.site.trees[0].crown = inf; }, "site: numbers out of range"},
           {[](Request& r) { r.site.slope_falls = ""; }, "passes"},
           {[](Request& r) { r.site.y_axis_points.assign(21, 'n'); }, "site: directions are words"},
       }) {
    Request request = valid_request();
    change(request);
    EXPECT_EQ(message_of(request), message);
  }
}

TEST(DesignRequest, WritesSortedKeysAndNullForNumbersThatAreNotFinite) {
  Request request = valid_request();
  // JSON has no NaN, so it is written as null, just like the latitude that is unset. Validation
  // still tells them apart: it refuses the NaN, as the last check shows.
  request.site.built_m2 = std::numeric_limits<double>::quiet_NaN();
  request.site.latitude_deg.reset();
  const Json value = request_to_value(request);
  EXPECT_TRUE(value["site"]["built_m2"].is_null());
  EXPECT_TRUE(value["site"]["latitude_deg"].is_null());
  // Coordinates and crown are written with a decimal point even when whole, so 3 becomes `3.0`.
  EXPECT_EQ(value["site"]["trees"][0], parsed(R"({"at":[15.0,25.0],"crown":3.0,"kept":true})"));
  EXPECT_TRUE(json::compact(value).starts_with(R"({"brief":{"budget":"medium",)"));
  EXPECT_EQ(message_of(request), "site: numbers out of range");
}

TEST(DesignRequest, ReadsBackWhatItWrites) {
  const Request request = valid_request();
  EXPECT_EQ(read_design_request(request_to_value(request)), request);
  // Members left out of `brief` and `site` take their defaults, and a null latitude reads as
  // unset. This site has no outline, which the reader accepts although validation asks for 3
  // corners.
  const auto defaults = read_design_request(
      parsed(R"({"version":1,"locale":"nl","styles":["natural"],"brief":{},"site":{"latitude_deg":null}})"));
  ASSERT_TRUE(defaults) << defaults.error();
  EXPECT_EQ(defaults->brief, Brief{});
  EXPECT_EQ(defaults->site, SiteSummary{});
}

TEST(DesignRequest, ReaderNamesWhatIsWrong) {
  // Left open on purpose: a case adds `brief`, `site` and the closing brace.
  const std::string head = R"({"version":1,"locale":"en","styles":["modern"],)";
  struct Case {
    std::string text, message;
  };
  // Unlike a brief, a request and a tree need all their fields, in the array form too. An empty
  // message means that only the refusal is checked. In the case with `colour`, that member and the
  // object form of `play` are both acceptable, so the null `plot_m2` is what fails; in the one
  // after it, a latitude that is not a whole number does.
  for (const auto& [text, message] : std::initializer_list<Case>{
           {R"({"version":1,"locale":"en","brief":{},"site":{}})", "missing field `styles`"},
           {R"([1,"en",["modern"],{}])", "invalid length 4, expected struct Request with 5 elements"},
           {head + R"("brief":{"lawn":"Play"},"site":{}})",
            "unknown variant `Play`, expected one of `none`, `small`, `play`, `auto`"},
           {head + R"("brief":{"pets":"cat"},"site":{}})", "unknown variant `cat`, expected `none` or `dog`"},
           {head + R"("brief":{"colour":"blue","lawn":{"play":null}},"site":{"plot_m2":null}})", ""},
           {head + R"("brief":{},"site":{"latitude_deg":50.8}})", ""},
           {head + R"("brief":{},"site":{"trees":[{"at":[1,2],"crown":1}]}})", "missing field `kept`"},
           {head + R"("brief":{},"site":{"plot":[[1,2,3]]}})", "invalid length 3, expected fewer elements in array"},
           {head + R"("brief":{},"site":{"plot":[[1]]}})", "invalid length 1, expected an array of length 2"},
       }) {
    const auto read = read_design_request(parsed(text));
    ASSERT_FALSE(read) << text;
    if (!message.empty()) {
      EXPECT_EQ(read.error(), message) << text;
    }
  }
  // Kept out of the table because only a fragment of this message is compared.
  const auto privacy = read_design_request(parsed(head + R"("brief":{"privacy":2},"site":{}})"));
  ASSERT_FALSE(privacy);
  EXPECT_NE(privacy.error().find("string or map"), std::string::npos) << privacy.error();
}

}  // namespace
}  // namespace qm::design
