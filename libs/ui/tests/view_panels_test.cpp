// The Fog, Shadows, Styles and Environment panels, and the Add Location window.

#include <gmock/gmock.h>

#include "image/encode.h"
#include "ui/tests/fixtures/panel_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::IsEmpty;

// Long enough to strain a panel's width, for the tests that look for overflowing widgets.
const std::string kLongName = "The long border behind the old orchard wall in late September";

TEST(FogPanel, EachEditIsOneStep) {
  PanelApp t("fog");
  const FogSettings& fog = t.model().rendering.fog;
  // steps_of runs the callback and returns how many steps it added, so 1 means that the whole
  // gesture counts as one edit.
  EXPECT_EQ(t.steps_of([&] { t.click("Display fog"); }), 1u);
  EXPECT_EQ(t.steps_of([&] { t.slide("Start", 0.3); }), 1u);
  EXPECT_EQ(t.steps_of([&] { t.pick_colour("Fog colour", "#102030"); }), 1u);
  // #102030 is 16, 32, 48 in decimal, and 0.3 of the slider's track is the 30% shown below.
  EXPECT_EQ(fog, (FogSettings{.enabled = true, .start = 0.3, .use_background = false, .color = {16, 32, 48}}));
  EXPECT_EQ(t.widget("Start").value, "30%");
  EXPECT_THAT(t.overflowing_widgets("fog"), IsEmpty());
}

TEST(ShadowsPanel, ASliderShowsItsDragAndSendsItOnRelease) {
  PanelApp t("shadows");
  const ShadowSettings& shadows = t.model().rendering.shadows;
  t.settle();
  EXPECT_EQ(t.widget("Time").value, "13:30");
  EXPECT_EQ(t.widget("Date").value, "11-08");

  t.hover("Time");
  t.press();
  t.move_to({269, 0});
  EXPECT_EQ(t.widget("Time").value, "23:59");
  // The slider shows the drag while the model keeps 810 minutes (13:30). The release writes 1439
  // (23:59), so a long drag makes one step and not one for each move.
  EXPECT_EQ(shadows.minutes, 810);
  EXPECT_EQ(t.steps_of([&] { t.release(); }), 1u);
  EXPECT_EQ(shadows.minutes, 1439);
  EXPECT_TRUE(t.has("The sun is below the horizon"));

  // The left end of the track is 1 January, and 0.6 of the next one gives 60.
  t.slide("Date", 0);
  t.slide("Dark", 0.6);
  t.click("On ground");
  EXPECT_EQ(shadows, (ShadowSettings{.month = 1, .day = 1, .minutes = 1439, .dark = 60, .on_ground = false}));

  // Without a name, the panel labels the location by its coordinates and time zone.
  t.run("add_location", {{"latitude", 50.85}, {"longitude", 4.35}, {"time_zone", -5.5}});
  EXPECT_TRUE(t.has("Location (50.85°, 4.35°, UTC-5.5)"));
  t.run("add_location", {{"latitude", 50.85}, {"longitude", 4.35}, {"name", kLongName}});
  EXPECT_THAT(t.overflowing_widgets("shadows"), IsEmpty());
}

TEST(ShadowsPanel, TheValueOfASliderCanBeTypedOverItsText) {
  PanelApp t("shadows");
  const ShadowSettings& shadows = t.model().rendering.shadows;
  t.settle();
  const auto type_over = [&](const char* slider, std::string_view text) {
    const kit::Rect track = t.widget(slider).rect;
    return t.steps_of([&] {
      // The value's text stands to the right of the track, so a click 20 units past its end, at
      // mid-height, opens the text for typing.
      t.click_at({track.max.x + 20, track.centre().y});
      t.type(text);
      t.key(kit::Key::Enter);
    });
  };
  EXPECT_EQ(type_over("Date", "06-21"), 1u);
  EXPECT_EQ(type_over("Time", "10:30"), 1u);
  EXPECT_EQ(type_over("Dark", "35 %"), 1u);
  // The refused text adds no step, and the time stays at the 630 minutes (10:30) typed before.
  EXPECT_EQ(type_over("Time", "25:00"), 0u) << "what is no time is let go";
  EXPECT_EQ(shadows, (ShadowSettings{.month = 6, .day = 21, .minutes = 630, .dark = 35}));
  EXPECT_EQ(t.widget("Date").value, "06-21");
}

TEST(LocationWindow, StaysOpenUntilItsNumbersAreAccepted) {
  TestApp t;
  // The location is set first, so the window opens filled with these values.
  t.run("add_location", {{"latitude", 27.7}, {"longitude", 85.3}, {"time_zone", 5.75}});
  t.choose_action("add_location");
  EXPECT_EQ(t.widget("Latitude (° N)").value, "27.7000");
  t.keep_picture("location");

  // The window says what it refuses, and the main window's status bar says nothing.
  for (const auto& [typed, message] : {std::pair{"50,8", "Latitude (° N) must be a number"},
                                       {"inf", "Latitude (° N) must be a number"},
                                       {"91", "Add Location: latitude must be −90…90, got 91"}}) {
    // "50,8" and "inf" are refused as numbers. 91 is a number but out of range, so its message
    // comes with the name of the action in front. The window stays open after each, ready for the
    // next try.
    t.fill("Latitude (° N)", typed);
    t.click("OK");
    EXPECT_TRUE(t.has(message)) << typed;
    EXPECT_EQ(t.status(), "");
  }
  // Spaces around a number are accepted. Just the latitude and the name are typed over, so the
  // other fields must keep their exact values, whatever rounding their text shows.
  t.fill("Latitude (° N)", " 28.5 ");
  t.fill({WidgetKind::TextField, "Name"}, "Home");
  t.click("OK");
  EXPECT_FALSE(t.has("OK"));
  // The time zone's field showed "5.8".
  EXPECT_EQ(t.app.session.model.rendering.location, (GeoLocation{"Home", 28.5, 85.3, 0, 5.75, true}));
}

TEST(StylesPanel, EachControlChangesItsOwnSetting) {
  PanelApp t("styles");
  t.settle();
  const auto edit_all = [&] {
    t.choose({WidgetKind::ComboBox, "Faces"}, "hidden line");
    t.click({WidgetKind::Checkbox, "Profiles"});
    t.fill({WidgetKind::DragValue, "Depth Cue"}, "40");
    // Enter commits the typed number. The field limits it: 40 is typed, and 12 is what the style
    // holds below.
    t.key(kit::Key::Enter);
    t.choose({WidgetKind::ComboBox, "Edge colour"}, "by material");
    t.pick_colour("Sky", "#0000ff");
    t.slide("Transparency", 0.55);
    t.click("Section Cuts");
    const Vec2 cut = t.widget({WidgetKind::DragValue, "Cut"}).rect.centre();
    t.drag_between(cut, cut + Vec2{40, 0});
  };
  // Eight controls are used, so eight steps: the typed number and the drag count once each.
  EXPECT_EQ(t.steps_of(edit_all), 8u);
  // The whole style is compared, so a control that also changed some other setting would be
  // caught.
  const Style expected{.faces = {.mode = FaceMode::HiddenLine},
                       .edges = {.profiles = true, .depth_cue_width = 12, .color_mode = EdgeColorMode::ByMaterial},
                       .background = {.sky_color = {0, 0, 255}, .ground_transparency = 55},
                       .modeling = {.section_cuts = false, .section_cut_width = 7}};
  EXPECT_EQ(t.model().rendering.style, expected);
}

TEST(StylesPanel, CreatesUpdatesAndSelectsStyles) {
  PanelApp t("styles");
  const Rendering& rendering = t.model().rendering;
  t.settle();
  // A name of nothing but spaces counts as empty and keeps Create disabled.
  t.fill("New style name", "  ");
  EXPECT_FALSE(t.widget("Create").enabled);
  // The trailing space is trimmed, as the style is chosen below by the name without it.
  t.fill("New style name", kLongName + " ");
  t.click("Create");
  EXPECT_EQ(t.widget("New style name").value, "");
  // The new style is the current one after Create, so Update Style saves the X-ray change into it.
  // Going to Blueprint and back shows that the change was stored.
  t.click("X-ray");
  t.click("Update Style");
  EXPECT_THAT(t.overflowing_widgets("styles"), IsEmpty());

  t.choose("Style", "Blueprint");
  EXPECT_EQ(rendering.style.name, "Blueprint");
  t.choose("Style", kLongName);
  EXPECT_TRUE(rendering.style.faces.xray);
}

TEST(EnvironmentPanel, SetsTheSkyAndTheLight) {
  PanelApp t("environment");
  const Environment& environment = t.model().rendering.environment;
  EXPECT_THAT(t.overflowing_widgets("environment"), IsEmpty());
  // Going from tab to tab changes nothing in the model. The HDRI click does ask for a file, once,
  // and gets no answer here.
  EXPECT_EQ(t.steps_of([&] { t.click("Physical"), t.click("HDRI"); }), 0u);
  EXPECT_EQ(t.file_requests.size(), 1u);

  t.click("Use Realistic");
  // The button goes away once the realistic style is in use.
  EXPECT_FALSE(t.has("Use Realistic"));
  t.click("Colour");
  t.pick_colour("Sky colour", "#336699");
  // Two thirds of the track stand for +2.0 EV.
  EXPECT_EQ(t.steps_of([&] { t.slide("Exposure", 8.0 / 12); }), 1u);
  EXPECT_EQ(t.widget("Exposure").value, "+2.0 EV");
  t.choose("Tone map", "Linear (clamp)");
  t.click("Show as background");
  EXPECT_EQ(environment, (Environment{ColorSky{{0x33, 0x66, 0x99}}, 1, false, 2, ToneMap::Linear}));

  t.click("Studio");
  // A quarter of the track is a quarter turn, 90 degrees.
  t.slide("Rotation", 0.25);
  EXPECT_EQ(environment.sky, Sky(HdriSky{"studio.hdr", 90}));
}

TEST(EnvironmentPanel, SaysLoadedOnlyWhenThePanoramaIs) {
  PanelApp t("environment");
  const std::string name = "a panorama of the garden seen from the terrace.png";
  t.folder.write("broken.hdr", "nothing");
  t.folder.write(name, text_of(encode_image_png(blank_image(8, 4).value()).value()));
  // The file chooser hands these out in order: the broken file to the first request, the good one
  // to the second.
  t.file_answers = {t.folder / "broken.hdr", t.folder / name};
  t.settle();
  // A file that cannot be read leaves the model as it was and puts an error in the status bar.
  EXPECT_EQ(t.steps_of([&] { t.click("Load HDRI…"); }), 0u);
  EXPECT_TRUE(t.app.status.value().error);
  t.click("HDRI");
  EXPECT_EQ(t.status(), "Environment " + name + " loaded");
  // The panel need not show the whole name; its first 28 characters are enough to recognise it.
  EXPECT_TRUE(t.has(name.substr(0, 28)));
  EXPECT_THAT(t.overflowing_widgets("environment-hdri"), IsEmpty());

  // Without a chooser the button reports the lack in the status bar.
  t.app.file_chooser = nullptr;
  t.click("Load…");
  EXPECT_EQ(t.status(), "no file dialog is available");
}

}  // namespace
}  // namespace qm::ui
