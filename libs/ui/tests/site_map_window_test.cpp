/*
 * Checks the window that finds an address, shows its map and captures the site into the model. The
 * rule tests work on a bare `SiteMapState`, with no window or network. The window tests let
 * `SiteServices` answer requests locally while `SiteMapApp` draws frames until the background task
 * is done. The `site_from_map` command both changes the state and returns it as JSON, so calling
 * it without arguments serves as a read. Routes must be set before the search or capture that uses
 * them.
 */
#include "ui/panels/site_map/site_map_window.h"

#include <chrono>
#include <thread>

#include <gmock/gmock.h>

#include "engine/cmd/site_map/site_credits.h"
#include "geo/tests/fixtures/geo_services.h"
#include "image/encode.h"
#include "json/json.h"
#include "ui/app/cached.h"
#include "ui/panels/site_map/site_map_state.h"
#include "ui/panels/site_map/site_map_tasks.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::AllOf;
using testing::AnyOf;
using testing::HasSubstr;
using testing::Matcher;
using testing::StartsWith;

constexpr double kX = 150000;  // The address, in the Belgian grid.
constexpr double kY = 170000;

geo::Parcel square_parcel(std::string id, double x0, double y0, double x1, double y1) {
  // The ring has four corners and does not repeat the first. Despite the name, the sides may
  // differ in length.
  return {std::move(id), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
}

TEST(SiteMapRules, ClicksGrowThePlotAndTheSquareButNeverShrinkIt) {
  SiteMapState state;
  // The parcels are 100, 1 and 300 m wide, so each click below needs a wider square than the one
  // before. Parcel C reaches far outside the preview box, yet is fitted whole.
  state.preview = SitePreview{.image = {},
                              .parcels = {square_parcel("A", 0, 0, 100, 40), square_parcel("B", 100, 0, 101, 40),
                                          square_parcel("C", -300, 0, 0, 40)},
                              .parcels_error = std::nullopt,
                              .box = {-60, -60, 60, 60}};
  site_map_click(state, {50, 20});
  EXPECT_EQ(state.selected, std::vector<std::string>{"A"});
  // Parcel A is 100 m wide, so a side of 120 m holds it with some room around it.
  EXPECT_EQ(state.side, 120);
  EXPECT_EQ(state.centre, Vec2(50, 20));
  site_map_click(state, {50, 20});  // Once only, and a click never removes.
  site_map_click(state, {100.5, 20});
  EXPECT_EQ(state.selected, (std::vector<std::string>{"A", "B"}));
  // A and B together are 101 m wide, and one more metre is enough to move the side from 120 to
  // 125.
  EXPECT_EQ(state.side, 125);
  site_map_click(state, {-10, 20});
  // The plot now runs from -300 to 101, which is 401 m. The side stops at 400 even though the plot
  // is wider.
  EXPECT_EQ(state.side, 400);

  // Outside every parcel only the centre moves.
  site_map_click(state, {30, 55});
  EXPECT_EQ(state.centre, Vec2(30, 55));
  EXPECT_EQ(state.side, 400);

  // A parcel that the preview does not hold is neither counted nor fitted, but it is still sent.
  state.selected = {"gone"};
  state.side = 30;
  // Without a known parcel there is nothing to fit, so the side stays at 30 instead of being
  // raised or set to zero.
  fit_capture_area(state);
  EXPECT_EQ(state.side, 30);
  EXPECT_TRUE(plot_parcels(state).empty());
  // Arguments exist only for a chosen address, so one is set up before they are read.
  state.hits = {{.label = "Here", .latitude = 50.9, .longitude = 4.2, .x = 0, .y = 0}};
  state.chosen = 0;
  EXPECT_EQ(capture_args(state)["parcels"], Json{"gone"});
  // Turning the parcels off sends an empty list, whatever is still selected.
  state.with_parcel = false;
  EXPECT_EQ(capture_args(state)["parcels"], Json::array());
}

TEST(SiteMapRules, APlotHoldsAtMostTwentyParcels) {
  SiteMapState state;
  state.preview.emplace();
  // Unit squares in a row, clicked at their middles: 0.5, 1.5 and so on up to 20.5. The last click
  // hits parcel "20", which would be the 21st, so it is refused and "19" stays last.
  for (int i = 0; i < 21; ++i) state.preview->parcels.push_back(square_parcel(std::to_string(i), i, 0, i + 1, 1));
  for (int i = 0; i < 21; ++i) site_map_click(state, {i + 0.5, 0.5});
  EXPECT_EQ(state.selected.size(), 20u);
  EXPECT_EQ(state.selected.back(), "19");
}

TEST(SiteMapRules, TheCaptureNeedsAnAddressAndArgumentsTheCommandTakes) {
  SiteMapState state;
  // A fresh state has no address, so there is no request to make.
  EXPECT_FALSE(site_capture_request(state));
  state.hits = {{.label = "Kerkstraat 3", .latitude = 50.9, .longitude = 4.2, .x = kX, .y = kY}};
  state.chosen = 0;
  const auto request = site_capture_request(state);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->x, kX);
  EXPECT_EQ(request->label, "Kerkstraat 3");
  // A side of 1000 is more than the command takes, so no request is made although the address is
  // still valid.
  state.side = 1000;
  EXPECT_FALSE(site_capture_request(state));
  // Index 3 points past the only hit. It must count as no choice and give null, not read beyond
  // the list.
  state.chosen = 3;
  EXPECT_EQ(capture_args(state), Json());
}

/// Step 24's services on this machine, answering for an address in Flanders with two parcels side by side.
struct SiteServices {
  // The members below are ready before this body runs, so the server can take its routes here. The
  // photo is 8 by 8 pixels of 4 bytes each.
  SiteServices() {
    RgbaImage photo{.width = 8, .height = 8, .pixels = Bytes(8 * 8 * 4, 200)};
    const Bytes png = encode_image_png(photo).value();
    services.server.add_file("photo.png", std::string(png.begin(), png.end()));
    services.server.route("/flanders/OMWRGBMRVL/", {{"file", "photo.png"}}, true);
    // Both parcels are 20 by 20 m, so 400 m² each. A has the address at its middle, and B touches
    // it on the east side, from 10 to 30 m past the address.
    parcels_answer({{"A", kX - 10, kY - 10, kX + 10, kY + 10}, {"B", kX + 10, kY - 10, kX + 30, kY + 10}});
  }
  struct Square {
    std::string id;
    double x0, y0, x1, y1;
  };
  // Answers in the shape the cadastre reader expects: one polygon per square, with its id under
  // CAPAKEY.
  void parcels_answer(const std::vector<Square>& squares) {
    Json features = Json::array();
    for (const auto& [id, x0, y0, x1, y1] : squares) {
      features.push_back(
          {{"properties", {{"CAPAKEY", id}}},
           {"geometry", {{"type", "Polygon"}, {"coordinates", {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}}}}});
    }
    services.server.route("/be-cadastre/", {{"text", json::compact({{"features", features}})}}, true);
  }
  // Each further address lies 100 m more to the east. The first is inside parcel A; the second, at
  // 100 m, is already outside both parcels.
  void hits(int count) {
    Json found = Json::array();
    for (int i = 0; i < count; ++i) {
      found.push_back(
          {{"FormattedAddress", fmt::format("Kerkstraat {}, 9000 Gent", i + 1)},
           {"Location",
            {{"Lat_WGS84", 51.05}, {"Lon_WGS84", 3.72}, {"X_Lambert72", kX + 100 * i}, {"Y_Lambert72", kY}}}});
    }
    // The list is sent even when it is empty, which is how a search without a result is played.
    services.server.route("/flanders/geolocation/", {{"text", json::compact({{"LocationResult", found}})}}, true);
    // The other regions know no such address.
    services.server.route("/", {{"text", "{}"}}, true);
  }

  GeoServices services;
  ScopedVariable patience{"QUILLMERE_HTTP_TIMEOUT", "5"};
};

struct SiteMapApp : TestApp {
  SiteMapApp() : TestApp({1440, 900}) {}
  // This is the state the window itself uses, so tests can read it or put a task into it directly.
  SiteMapState& state() { return app.state<SiteMapState>(); }
  /// Frames until no task runs.
  void await_task() {
    // Results are taken in while a frame is drawn, so sleeping alone would never end the task.
    // 3000 rounds of 10 ms give it at least 30 seconds.
    for (int i = 0; i < 3000 && state().task; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      frame();
    }
    // A failed ASSERT leaves only this helper; the test that called it runs on.
    ASSERT_FALSE(state().task) << "the task did not end";
    settle();
  }
  Json search(std::string_view query) {
    // Starts the search with a command instead of typing into the window. The last call has no
    // arguments and only reads the state.
    run("site_from_map", {{"query", query}, {"search", true}});
    await_task();
    await_task();  // A single hit goes on to its preview.
    return run("site_from_map");
  }
};

TEST(SiteMapWindow, OneHitGoesStraightToItsPreviewAndClicksAddParcels) {
  SiteServices site;
  site.hits(1);
  SiteMapApp t;
  const Json state = t.search("  Kerkstraat 1, 9000 Gent ");
  EXPECT_EQ(state["places"], Json::parse(R"([{"label": "Kerkstraat 1, 9000 Gent", "region": "be-flanders",
      "latitude": 51.05, "longitude": 3.72, "x": 150000.0, "y": 170000.0}])"));
  EXPECT_EQ(state["chosen"], 0);
  // The parcel under the address is selected without a click.
  EXPECT_EQ(state["parcels"], Json{"A"});
  EXPECT_EQ(state["error"], Json());
  EXPECT_TRUE(t.has("Kerkstraat 1, 9000 Gent"));
  EXPECT_TRUE(t.has("A · 400 m²"));
  EXPECT_TRUE(t.has("Together: 400 m² on 1 parcel(s) (indicative, cadastre)"));

  // The preview shows 120 m across: a click 20 m east of its centre is on parcel B.
  const kit::Rect map = t.widget("site_map_preview").rect;
  // Turns metres into window units: on a map 600 wide, 20 of 120 m would be 100 to the right of
  // the middle.
  t.click_at(map.centre() + Vec2{map.width() * 20 / 120, 0});
  EXPECT_EQ(t.run("site_from_map")["parcels"], (Json{"A", "B"}));
  // The click was 20 m east, but the centre goes to the middle of the plot: A and B run from -10
  // to 30 m, which gives 10.
  EXPECT_EQ(t.run("site_from_map")["centre"], (Json{kX + 10, kY}));
  // The first cross belongs to parcel A. A parcel is taken out here, since a click on the map only
  // adds.
  t.click(WidgetQuery("\u00d7", 0));
  EXPECT_EQ(t.run("site_from_map")["parcels"], Json{"B"});
  t.keep_picture("site-map-light");
  t.set_theme(kit::Theme::Dark);
  t.keep_picture("site-map-dark");
}

TEST(SiteMapWindow, FitsEveryScreenInEveryLanguage) {
  SiteServices site;
  site.hits(1);
  SiteMapApp t;
  t.search("Kerkstraat 1");
  for_every_screen(t, [&](const std::string& name) {
    // The title is looked up inside the loop because it changes with the language of each screen.
    EXPECT_THAT(t.widgets_outside_window(tr("site_map.title")), testing::IsEmpty()) << name;
    t.keep_picture("site-map-" + name);
  });
}

TEST(SiteMapWindow, AFrameInWhichNothingMovedMakesNothingAgain) {
  SiteServices site;
  site.hits(1);
  SiteMapApp t;
  t.search("Kerkstraat 1");
  t.run("design_window");
  // This frame draws the newly opened window and fills the caches, so the count is taken only
  // after it. Comparing with that count, not with zero, leaves out everything made earlier.
  t.frame();
  const std::uint64_t made = cached_values_made.load();
  t.frame();
  t.frame();
  EXPECT_EQ(cached_values_made.load(), made);
  // With no task running, neither window asks for another frame.
  t.wait(1);
  EXPECT_FALSE(t.output().repaint_after);
}

TEST(SiteMapWindow, SeveralHitsAreListedAndNoneIsAnError) {
  SiteServices site;
  site.hits(3);
  SiteMapApp t;
  t.search("Kerkstraat");
  // With several hits none is chosen for the user, and 5 is outside the list of three, so it
  // changes nothing.
  EXPECT_EQ(t.run("site_from_map")["chosen"], Json());
  EXPECT_EQ(t.run("site_from_map", {{"choose", 5}})["chosen"], Json());
  t.click("Kerkstraat 2, 9000 Gent");
  t.await_task();
  const Json state = t.run("site_from_map");
  EXPECT_EQ(state["chosen"], 1);
  EXPECT_EQ(state["parcels"], Json::array());  // No parcel holds the second address.
  EXPECT_TRUE(t.has("No parcel at the centre."));

  // The new route replaces the earlier answer. The error names every region because the others
  // find nothing either.
  site.hits(0);
  EXPECT_EQ(t.search("Nowhere")["error"], "No address found in Flanders, Brussels, the Netherlands or France.");
}

TEST(SiteMapWindow, ParcelsThatFailWhileThePhotoComesLeaveTheMap) {
  SiteServices site;
  site.hits(1);
  // Only the cadastre fails here. The photo is still served, so the map must appear with a message
  // in place of the parcels.
  site.services.server.route("/be-cadastre/", {{"status", 500}, {"text", "down"}}, true);
  SiteMapApp t;
  const Json state = t.search("Kerkstraat 1");
  EXPECT_EQ(state["parcels"], Json::array());
  EXPECT_TRUE(t.has("site_map_preview"));
  EXPECT_THAT(t.widget(WidgetQuery(kit::WidgetKind::Label,
                                   "Parcels unavailable: network: the server answered with "
                                   "status 500"))
                  .label,
              HasSubstr("500"));
}

TEST(SiteMapWindow, TheCaptureIsOneUndoStepAndClosesTheWindow) {
  SiteServices site;
  site.hits(1);
  SiteMapApp t;
  t.search("Kerkstraat 1");
  t.click("Ground from heights");
  // The count is taken just before the capture, so whatever was set up earlier does not matter and
  // the whole capture must add exactly one step.
  const std::size_t steps = t.app.session.undo.size();
  t.click("Capture");
  t.await_task();
  EXPECT_EQ(t.app.session.undo.size(), steps + 1);
  EXPECT_THAT(t.status(), testing::StartsWith("Site captured"));
  EXPECT_FALSE(t.run("site_from_map", {{"open", false}})["open"]);
  t.run("site_from_map");
  EXPECT_TRUE(t.has("This model already has a site from the map. Start a New Garden to capture another."));
  // Searches wait for a model without a site.
  EXPECT_EQ(t.run("site_from_map", {{"query", "Kerkstraat 2"}, {"search", true}})["busy"], Json());
}

TEST(SiteMapWindow, ACaptureSearchOrPreviewOfHostileAnswersSaysWhyAndLeavesTheModelAndTheWindow) {
  // Each kind of answer is paired with the text its error must contain. The last one is (64 << 20)
  // + 1 = 67108865 bytes, one more than 64 MiB, and is sent in chunks.
  const std::pair<Json, Matcher<std::string>> kinds[]{
      {{{"do", "hang"}}, AnyOf(HasSubstr("timed out"), HasSubstr("no answer within"))},
      {{{"do", "garbage"}}, HasSubstr("HTTP/0.9")},
      {{{"do", "half"}, {"size", 100000}}, HasSubstr("transfer closed with ")},
      {{{"do", "redirect"}, {"location", "{http}/elsewhere"}}, HasSubstr("Protocol \"http\" not supported")},
      {{{"size", (64 << 20) + 1}, {"do", "chunked"}}, HasSubstr("the answer is longer than ")},
  };
  for (const auto& [kind, why] : kinds) {
    SCOPED_TRACE(kind.dump());
    SiteServices site;
    site.hits(1);
    SiteMapApp t;
    // Something is drawn first, so that a capture which cleared or changed the model would show in
    // `model_info`.
    t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {50, 50}}});
    t.search("Kerkstraat 1");
    const Json model = t.run("model_info");
    const std::uint64_t revision = t.app.session.model_revision;
    const std::size_t steps = t.app.session.undo.size();
    const std::vector<std::string> parcels = t.state().selected;

    // The routes change only after a good search, so an address and parcels are in place when the
    // capture fails. From here every path gives the same bad answer.
    site.services.server.clear_routes();
    site.services.server.route("/", kind, true);
    // A hang is told by its time-out; the others must not meet one, however slow the machine.
    const ScopedVariable patience("QUILLMERE_HTTP_TIMEOUT", kind.value("do", "") == "hang" ? "2" : "600");
    t.click("Capture");
    t.await_task();
    ASSERT_TRUE(t.state().error);
    EXPECT_THAT(*t.state().error, HasSubstr("nothing could be fetched: aerial photo: network: "));
    EXPECT_THAT(*t.state().error, why);
    EXPECT_TRUE(t.has(*t.state().error));
    EXPECT_TRUE(t.state().open);
    EXPECT_EQ(t.state().selected, parcels);
    EXPECT_EQ(t.app.session.model_revision, revision);
    EXPECT_EQ(t.app.session.undo.size(), steps);
    EXPECT_EQ(t.run("model_info"), model);

    // A search or a preview answered so says why as well, in the window.
    const Json found = t.run("site_from_map");
    const auto fetched = [&](const Json& asked) {
      t.run("site_from_map", asked);
      t.await_task();
      const Json state = t.run("site_from_map");
      // Without an error this becomes an empty text, so the check below fails with a message
      // instead of an exception.
      const std::string error = state["error"].is_string() ? state["error"].get<std::string>() : "";
      EXPECT_THAT(error, AllOf(StartsWith("network: "), why)) << asked;
      EXPECT_TRUE(t.has(error)) << asked;
      return state;
    };
    // The address found before stays with its parcels and its map.
    const Json searched = fetched({{"query", "Kerkstraat 2"}, {"search", true}});
    for (const char* kept : {"places", "chosen", "parcels", "centre"}) EXPECT_EQ(searched[kept], found[kept]) << kept;
    EXPECT_TRUE(t.has("site_map_preview"));
    // The address chosen again stays chosen without its preview, so that Capture still takes its point.
    const Json previewed = fetched({{"choose", 0}});
    // The parcels are not compared here, unlike after the search, because choosing the address
    // again fetches its preview anew.
    for (const char* kept : {"places", "chosen", "centre"}) EXPECT_EQ(previewed[kept], found[kept]) << kept;
    EXPECT_TRUE(t.has("Capture"));
    EXPECT_EQ(t.app.session.model_revision, revision);
    EXPECT_EQ(t.run("model_info"), model);
    // No request may have arrived without encryption, not even after the redirect to an http
    // address.
    for (const std::string& line : site.services.server.requests()) EXPECT_TRUE(line.starts_with("https ")) << line;
  }
}

TEST(SiteMapWindow, ACaptureForADocumentThatWasReplacedIsDropped) {
  SiteMapApp t;
  t.run("site_from_map");
  // The test holds the sending end itself, so it decides when the answer comes and needs no
  // services.
  auto [sender, receiver] = task_channel<SiteMapMessage>();
  // The task remembers which document it was started for. "new" replaces that document before the
  // message is sent, so the two no longer match when the next frame takes it in.
  t.state().task.emplace(SiteMapTask{std::move(receiver), t.app.session.document_generation});
  t.run("new");
  sender.send(CaptureDone{});
  t.settle();
  EXPECT_EQ(t.state().error, "The site was fetched for the garden that was open before; it was left out.");
  EXPECT_TRUE(t.state().open);
  EXPECT_EQ(t.app.session.undo.size(), 0u);
}

TEST(SiteMapWindow, OfflineItOnlySaysSoAndStartsNothing) {
  SiteServices site;
  site.hits(1);
  SiteMapApp t;
  t.run("preferences_set", {{"onlineMaps", false}});
  // The 1 in the list is not text and is skipped, which leaves "a" and "b". The query and the
  // parcels are stored even though no search starts.
  const Json state = t.run("site_from_map", {{"query", "Kerkstraat 1"}, {"search", true}, {"parcels", {"a", 1, "b"}}});
  EXPECT_EQ(state["online"], false);
  EXPECT_EQ(state["busy"], Json());
  EXPECT_EQ(t.state().selected, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.state().query, "Kerkstraat 1");
  EXPECT_TRUE(t.has("Online map services are turned off (Preferences ▸ Files)."));
  // The server's own log shows that nothing was sent; the missing busy flag alone would not prove
  // it.
  EXPECT_TRUE(site.services.server.requests().empty());
}

TEST(SiteMapWindow, TheFlemishParcelLicenceIsASetting) {
  SiteMapApp t;
  EXPECT_THAT(parcels_credit(geo::Region::BeFlanders), HasSubstr(kFlemishParcelLicence));
  t.run("preferences_set", {{"parcelLicence", "https://licences.example/cadastre"}});
  // `parcels_credit` is given only the region, so the licence reaches it through state outside the
  // call. The last step brings the standard licence back.
  EXPECT_THAT(parcels_credit(geo::Region::BeFlanders), HasSubstr("licentie https://licences.example/cadastre; zonder"));
  t.run("preferences_set", {{"parcelLicence", ""}});
  EXPECT_EQ(t.app.ui_state.prefs.parcel_licence, kFlemishParcelLicence);
  EXPECT_THAT(parcels_credit(geo::Region::BeFlanders), HasSubstr(kFlemishParcelLicence));
}

TEST(SiteMapPreview, PhotosAreReadByTheirContent) {
  // These bytes begin like a JPEG but hold no picture, so a matching start is not enough.
  EXPECT_FALSE(preview_image_from_bytes(bytes_of("\xff\xd8\xff not really")));
  EXPECT_FALSE(preview_image_from_bytes(bytes_of("")));
  // Two pixels of 4 bytes each. PNG loses nothing, so the decoded picture must equal the original
  // exactly.
  RgbaImage photo{.width = 2, .height = 1, .pixels = {1, 2, 3, 255, 4, 5, 6, 255}};
  EXPECT_EQ(preview_image_from_bytes(encode_image_png(photo).value()), photo);
}

}  // namespace
}  // namespace qm::ui
