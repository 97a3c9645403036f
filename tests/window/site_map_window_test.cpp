#include <chrono>
#include <thread>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"
#include "geo/tests/fixtures/geo_services.h"
#include "image/encode.h"

// The Site from Map window in the real program, against the geodata services on this machine.
namespace qm {
namespace {

constexpr double kX = 150000;
constexpr double kY = 170000;

struct SiteMapWindow : testing::Test {
  SiteMapWindow() {
    RgbaImage photo{.width = 16, .height = 16, .pixels = Bytes(16 * 16 * 4, 180)};
    const Bytes png = encode_image_png(photo).value();
    services.server.add_file("photo.png", std::string(png.begin(), png.end()));
    services.server.route("/flanders/OMWRGBMRVL/", {{"file", "photo.png"}}, true);
    services.server.route(
        "/flanders/geolocation/",
        {{"text",
          json::compact(
              {{"LocationResult",
                {{{"FormattedAddress", "Kerkstraat 1, 9000 Gent"},
                  {"Location",
                   {{"Lat_WGS84", 51.05}, {"Lon_WGS84", 3.72}, {"X_Lambert72", kX}, {"Y_Lambert72", kY}}}}}}})}},
        true);
    const Json parcel{
        {"properties", {{"CAPAKEY", "A"}}},
        {"geometry",
         {{"type", "Polygon"},
          {"coordinates", {{{kX - 10, kY - 10}, {kX + 10, kY - 10}, {kX + 10, kY + 10}, {kX - 10, kY + 10}}}}}}};
    services.server.route("/be-cadastre/", {{"text", json::compact({{"features", {parcel}}})}}, true);
  }

  /// Asks for the window's state until `pointer` of it holds `value`.
  Json await_state(const std::string& pointer, const Json& value) {
    for (int i = 0; i < 200; ++i) {
      Json state = window.run("site_from_map");
      if (state.at(Json::json_pointer(pointer)) == value) return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << pointer << " never became " << value;
    return window.run("site_from_map");
  }

  GeoServices services;
  VirtualDesktop desktop;
  RunningWindow window{desktop, {}, services.environment()};
};

TEST_F(SiteMapWindow, AnAddressIsFoundPreviewedAndCapturedInOneUndoStep) {
  window.run("site_from_map", {{"query", "Kerkstraat 1, 9000 Gent"}, {"search", true}});
  await_state("/chosen", 0);
  const Json state = await_state("/parcels", Json{"A"});
  EXPECT_EQ(state["busy"], Json());
  window.await("/windows/siteMap", true);
  window.screenshot("site-map-window-light");
  window.run("theme_dark");
  window.await("/theme", "dark");
  window.screenshot("site-map-window-dark");

  window.run("site_from_map", {{"capture", true}});
  window.await("/windows/siteMap", false);
  EXPECT_THAT(window.inspect("/status/text").get<std::string>(), testing::StartsWith("Site captured"));
  // With the site in the model a search waits; one undo takes the whole site away again.
  const Json search{{"query", "Kerkstraat 1"}, {"search", true}};
  EXPECT_EQ(window.run("site_from_map", search)["busy"], Json());
  window.run("undo");
  EXPECT_NE(window.run("site_from_map", search)["busy"], Json());
}

TEST_F(SiteMapWindow, TheAddressIsTypedAsSoonAsTheWindowOpens) {
  window.run("site_from_map", {{"open", true}});
  window.await("/windows/siteMap", true);
  // Letters that missed the field would pick tools instead, and Return would go to the Measurements box.
  window.press_keys({"G", "e", "n", "t", "Return"});
  await_state("/chosen", 0);
  EXPECT_EQ(window.inspect("/tool"), "select");
}

}  // namespace
}  // namespace qm
