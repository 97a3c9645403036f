// The windows opened by the garden's commands: the base drawing import, the tree to keep and the plan sheet.

#include <fmt/format.h>

#include "base/bytes.h"
#include "image/encode.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using kit::WidgetKind;
using testing::HasSubstr;
using testing::StartsWith;

// Fills all four channels of each pixel with 200, so the tests depend on the picture's size and
// not on what it shows. The width is widened to size_t first, so that the product isn't worked out
// in 32 bits.
std::string png_of_size(std::uint32_t width, std::uint32_t height) {
  RgbaImage image{width, height, Bytes(std::size_t{width} * height * 4, 200)};
  return std::string(text_of(encode_image_png(image).value()));
}

// The screen size is fixed because the first test checks where the window stands: its centre is
// expected at 720, half of 1440.
class BaseDrawing : public testing::Test, public TestApp {
 protected:
  BaseDrawing() : TestApp({1440, 900}) { run("toggle_tray", {{"on", false}}); }

  // Writes the contents under that name in the test's folder and hands the path to the command, so
  // no file dialog is involved. Returns the window's state as the command reports it.
  Json load(std::string_view name, std::string_view contents) {
    return run("import_base_drawing", {{"path", folder.write(name, contents)}});
  }
};

TEST_F(BaseDrawing, TwoClickedPointsAndADistanceLayTheImageAtScale) {
  const Json opened = load("sketch.png", png_of_size(2000, 1000));
  EXPECT_EQ(opened["open"], true);
  EXPECT_EQ(opened["size"], Json({2000, 1000}));
  EXPECT_TRUE(has("Click point A on the image.") && has("sketch.png: 2000 × 1000 pixels"));
  const kit::Rect frame = widget({WidgetKind::Window, "Import Base Drawing"}).rect;
  EXPECT_EQ(frame.min.y, 40) << "it opens 40 points below the top of the screen";
  EXPECT_NEAR(frame.centre().x, 720, 0.5);
  const kit::Rect image = widget({WidgetKind::Image, ""}).rect;
  EXPECT_NEAR(image.width(), 440, 1e-9);
  EXPECT_NEAR(image.height(), 220, 1e-9);

  // Screen points per image pixel, 0.22 here. Clicks are given in image pixels and scaled by this:
  // A at (100, 200) is clicked 22 points right of and 44 below the image's corner.
  const double scale = 440.0 / 2000;
  click_at(image.min + Vec2{100, 200} * scale);
  EXPECT_TRUE(has("Click point B on the image."));
  click_at(image.min + Vec2{400, 600} * scale);
  // From (100, 200) to (400, 600) is 300 across and 400 down, so the distance is √(300² + 400²) =
  // 500 pixels.
  EXPECT_TRUE(has("(500 pixels)"));
  EXPECT_FALSE(widget("Place").enabled) << "no distance yet";
  // A distance of blanks only counts as none, so the button has to stay disabled.
  fill("Distance A–B", "   ");
  EXPECT_FALSE(widget("Place").enabled);
  fill("Distance A–B", "25 m");
  ASSERT_TRUE(widget("Place").enabled);

  // Taken just before the click, so that the comparison shows placing to be exactly one step to
  // undo.
  const std::size_t before = app.session.undo.size();
  click("Place");
  EXPECT_EQ(app.session.undo.size(), before + 1);
  // 25 m over 500 pixels is 0.05 m a pixel, which makes 2000 × 1000 pixels 100 × 50 m.
  EXPECT_EQ(status(), "Base drawing placed: 100.0 × 50.0 m");
  EXPECT_FALSE(has("Place")) << "the window closes";
  EXPECT_EQ(run("import_base_drawing", {{"open", false}})["name"], "") << "and forgets the image";
}

TEST_F(BaseDrawing, AThirdClickStartsOverAndAFailureStaysInTheWindow) {
  load("plan.png", png_of_size(200, 100));
  const kit::Rect image = widget({WidgetKind::Image, ""}).rect;
  // The third click doesn't add a point but becomes a new point A, which is why the window then
  // asks for B again.
  for (const Vec2 at : {Vec2{10, 10}, {50, 50}, {90, 20}}) click_at(image.min + at);
  EXPECT_TRUE(has("Click point B on the image."));
  // Points 0.2 pixels apart are accepted as they are given; they are refused only when the drawing
  // is to be placed.
  const Json state = run("import_base_drawing", {{"points", {{10, 10}, {10.2, 10}}}, {"distance", "3m"}});
  EXPECT_EQ(state["points"].size(), 2u);
  const std::string refused = error("import_base_drawing", {{"place", true}});
  EXPECT_THAT(refused, HasSubstr("at least a pixel apart"));
  EXPECT_TRUE(has(refused)) << "shown in the window, which stays open";
  EXPECT_EQ(run("import_base_drawing", {{"points", {{0, 0}, {1, 1}, {2, 2}}}})["points"].size(), 3u);
  // The image is 200 pixels wide and comes out 20 wide, a tenth for each pixel. The distance of 3
  // m from the earlier call plays no part.
  EXPECT_EQ(run("import_base_drawing", {{"place", true}})["width"], 20) << "three points place it unscaled";
}

TEST_F(BaseDrawing, AFileThatIsNoImageLeavesTheWindowAsItWas) {
  load("good.png", png_of_size(300, 200));
  const std::string whole = png_of_size(64, 64);
  // Starts from a real picture of one pixel and changes only the size it claims, so the file stays
  // tiny while its header promises 100,000 × 100,000 pixels.
  std::string huge = png_of_size(1, 1);
  // The header's width and height, big-endian, just after the signature and the chunk's length and type.
  for (const std::size_t at : {16u, 20u}) {
    const std::uint32_t side = 100'000;
    // The shifts are 24, 16, 8 and 0, so the highest byte comes first: 100,000 is 0x000186A0 and
    // is written as 00 01 86 A0.
    for (int i = 0; i < 4; ++i) huge[at + i] = static_cast<char>(side >> (24 - 8 * i));
  }
  for (const auto& [name, contents] : {std::pair{"notes.png", std::string("no image at all")},
                                       {"cut.png", whole.substr(0, whole.size() / 2)},
                                       {"huge.png", huge}}) {
    EXPECT_THAT(error("import_base_drawing", {{"path", folder.write(name, contents)}}),
                StartsWith("The image can't be read: "))
        << name;
    // Checked after each bad file, since a failed import must not replace the image that was
    // loaded before.
    EXPECT_TRUE(has("good.png: 300 × 200 pixels")) << name;
  }
  // The answer is queued before the action is chosen, because the action asks for a file at once.
  // By this way the failure is reported in the status.
  file_answers.push_back(folder.write("also-bad.jpg", "JFIF?"));
  choose_action("import_base_drawing");
  EXPECT_THAT(status(), StartsWith("The image can't be read: "));
  EXPECT_TRUE(has("good.png: 300 × 200 pixels"));
  EXPECT_EQ(file_requests.back().filters.at(0).label, "Images (*.png, *.jpg, *.bmp, *.tga)");
}

class ExistingTree : public testing::Test, public TestApp {
 protected:
  ExistingTree() { run("toggle_tray", {{"on", false}}); }
};

TEST_F(ExistingTree, OpensOnTheCrownWithoutASpecies) {
  const Json state = run("existing_tree_window");
  // The whole state is compared, so a field added to it has to be added here too. The age is null
  // as long as the size comes from the crown.
  EXPECT_EQ(state,
            Json({{"open", true}, {"species", ""}, {"age", nullptr}, {"size_from", "crown"}, {"error", nullptr}}));
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Tree to Keep"}).value, "Choose the species");
  EXPECT_FALSE(widget("Draw on the plan").enabled);
}

TEST_F(ExistingTree, TheAgeOrHeightIsHeldToItsRangeAndTheLastGivenWins) {
  struct Case {
    Json params;
    std::string size_from;
    Json age;
  };
  // The cases run in one window, one after the other, so each also has to override what the one
  // before left. Ages are held to 1 to 200 and rounded to whole years, 15.5 to 16. Given both an
  // age and a height, the height wins.
  for (const Case& c : {Case{{{"age", 0.4}}, "age", 1},
                        {{{"age", 500}}, "age", 200},
                        {{{"age", 15.5}}, "age", 16},
                        {{{"age", 10}, {"height", 0}}, "height", 0.0 + 1},
                        {{{"crown", true}}, "crown", nullptr}}) {
    Json params = c.params;
    params["species"] = "Betula pendula";
    const Json state = run("existing_tree_window", params);
    EXPECT_EQ(state["size_from"], c.size_from) << c.params;
    EXPECT_EQ(state["age"], c.age) << c.params;
  }
}

TEST_F(ExistingTree, TheSummaryShowsTheHeightTypedAndTheSizeAtTheAgeGiven) {
  // The lime grows from 2 m to 20 m and from 0.6 m to 12 m wide in 40 years, g = 1 - (1 - age / 40)².
  // At 8 m it has made g = 1/3 of its growth: 7.3 years old, 0.6 + 11.4 / 3 = 4.4 m wide.
  // Seven years old it has made g = 1 - 0.825² = 0.319: 2 + 18 g = 7.7 m high, 0.6 + 11.4 g = 4.2 m wide.
  struct Case {
    Json params;
    std::string summary;
  };
  // Both lines say 7 years, but the first must reckon with the unrounded 40 · (1 - √(2/3)) = 7.3.
  // Rounding before the sizes are worked out would give the second line's 7.7 m and 4.2 m.
  for (const Case& c : {Case{{{"height", 8}}, "About 7 years: now 8.0 m high and 4.4 m wide; it grows to about 20 m."},
                        {{{"age", 7}}, "About 7 years: now 7.7 m high and 4.2 m wide; it grows to about 20 m."}}) {
    Json params = c.params;
    params["species"] = "tilia-cordata";
    run("existing_tree_window", params);
    EXPECT_TRUE(has(c.summary)) << c.params;
  }
}

TEST_F(ExistingTree, PlacingChoosesThePlantAndStartsTheToolAndForgetsAnEarlierFailure) {
  run("existing_tree_window", {{"species", "Geranium 'Rozanne'"}});
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Tree to Keep"}).value, "Choose the species") << "a perennial is no tree";
  // Placing without a tree doesn't fail the command: the reason comes back in the state's error.
  // An unknown species, below, does fail it.
  EXPECT_EQ(run("existing_tree_window", {{"place", true}})["error"], "Choose the species");
  EXPECT_THAT(error("existing_tree_window", {{"species", "no such tree"}}), StartsWith("unknown species `no such"));

  choose({WidgetKind::ComboBox, "Tree to Keep"}, "English oak (Quercus robur)");
  click("Age");
  fill("existing_tree_age", "15.5");
  key(kit::Key::Enter);
  EXPECT_EQ(run("existing_tree_window")["age"], 16);
  click("Draw on the plan");
  EXPECT_EQ(app.tool_snapshot.tool, "existing_tree");
  EXPECT_EQ(app.session.plant_choice, "quercus-robur");
  // The tool is given the age as a negative number: 15.5 was rounded to 16, so the planting lies
  // 16 years back.
  EXPECT_EQ(app.session.plant_tool_planted, -16);
  const Json state = run("existing_tree_window", {{"open", false}});
  EXPECT_EQ(state["error"], nullptr) << "the placement worked, so the old failure is gone";
}

class PlanSheet : public testing::Test, public TestApp {
 protected:
  PlanSheet() { run("toggle_tray", {{"on", false}}); }

  // Gives the plan something to show: a lawn of 12 by 8 m, its corners listed in order around the
  // outline.
  void draw_garden() {
    run("garden_init");
    const double m = 39.37007874015748;
    run("garden_zone", {{"outline", {{0, 0, 0}, {12 * m, 0, 0}, {12 * m, 8 * m, 0}, {0, 8 * m, 0}}}, {"kind", "lawn"}});
  }
};

TEST_F(PlanSheet, TheCommandTakesPaperAndScaleAsTheyAreWritten) {
  EXPECT_EQ(run("plan_sheet_window"),
            Json({{"open", true}, {"paper", "a3"}, {"scale", 0}, {"title", "model"}, {"error", nullptr}}));
  // The order matters: after "A4" has chosen a4, "a4 " with its blank must give a3, which shows
  // that an unknown paper falls back to a3 and doesn't keep the last choice. Capitals make no
  // difference.
  for (const auto& [paper, chosen] : {std::pair{"A4", "a4"}, {"a4 ", "a3"}, {"a4", "a4"}, {"a5", "a3"}, {"", "a3"}}) {
    EXPECT_EQ(run("plan_sheet_window", {{"paper", paper}})["paper"], chosen) << paper;
  }
  // Each scale follows on the one before. Too large a scale is held to 100000, but five billion
  // gives 0, whether written as an integer or not. Whole numbers written as doubles are taken.
  // Negative and broken ones leave the scale alone, so 250 has to come before them.
  for (const auto& [scale, kept] : {std::pair{Json(150), 150},
                                    {Json(250000), 100000},
                                    {Json(5'000'000'000), 0},
                                    {Json(200.0), 200},
                                    {Json(5e9), 0},
                                    {Json(250), 250},
                                    {Json(-5), 250},
                                    {Json(-5.0), 250},
                                    {Json(2.5), 250}}) {
    EXPECT_EQ(run("plan_sheet_window", {{"scale", scale}})["scale"], kept) << scale;
  }
  EXPECT_EQ(widget({WidgetKind::ComboBox, "Scale"}).value, "1:250");
  choose({WidgetKind::ComboBox, "Scale"}, "Largest that fits");
  click("A4");
  // Choosing the largest scale that fits is kept as scale 0, the same value the window opens with.
  EXPECT_EQ(run("plan_sheet_window"),
            Json({{"open", true}, {"paper", "a4"}, {"scale", 0}, {"title", "model"}, {"error", nullptr}}));
}

TEST_F(PlanSheet, SavesThePdfOrShowsWhyNot) {
  const std::string path = folder / "garden-plan.pdf";
  const std::string refused = error("plan_sheet_window", {{"path", path}});
  EXPECT_THAT(refused, HasSubstr("the model is empty: nothing to put on a plan"));
  EXPECT_TRUE(has(refused));

  draw_garden();
  // Dutch is on only while the sheet is saved, to get the status in that language. English has to
  // be back before the button is looked up by its English label below.
  run("language", {{"language", "nl"}});
  const Json saved = run("plan_sheet_window", {{"path", path}, {"title", "  "}});
  run("language", {{"language", "en"}});
  EXPECT_TRUE(folder.read("garden-plan.pdf").starts_with("%PDF-"));
  EXPECT_EQ(status(), fmt::format("garden-plan.pdf (planblad opgeslagen 1:{})", saved["scale"].get<int>()));
  // The error of the refused save on the empty model must be gone once a save has worked.
  EXPECT_EQ(run("plan_sheet_window", {{"open", false}})["error"], nullptr);

  file_answers.push_back(folder / "chosen.pdf");
  run("plan_sheet_window");
  click("Save PDF…");
  EXPECT_EQ(file_requests.back().name, "model-plan.pdf");
  EXPECT_EQ(file_requests.back().filters.at(0).label, "PDF document (*.pdf)");
  EXPECT_TRUE(folder.has("chosen.pdf"));
  EXPECT_FALSE(has("Save PDF…")) << "a saved sheet closes its window";
}

TEST_F(PlanSheet, TheTitleFilledInFollowsTheDocumentsNameUntilOneIsWritten) {
  EXPECT_EQ(run("plan_sheet_window")["title"], "model") << "an unsaved model has no name of its own";
  run("save_as", {{"path", folder / "orchard.qmo"}});
  // The field is read without running the window's command again, so the open window itself must
  // follow the new name.
  EXPECT_EQ(widget({WidgetKind::TextField, "Title"}).value, "orchard");
  EXPECT_EQ(run("plan_sheet_window")["title"], "orchard");

  fill({WidgetKind::TextField, "Title"}, "Back garden");
  // Once a title has been typed, saving under another name must no longer change it.
  run("save_as", {{"path", folder / "meadow.qmo"}});
  EXPECT_EQ(run("plan_sheet_window")["title"], "Back garden");
}

TEST_F(PlanSheet, AnotherDocumentBringsItsOwnTitle) {
  // A title given by the command counts as written, just like a typed one: it outlasts saving
  // under another name, but not a new document.
  run("plan_sheet_window", {{"title", "Back garden"}});
  run("save_as", {{"path", folder / "orchard.qmo"}});
  EXPECT_EQ(run("plan_sheet_window")["title"], "Back garden");
  run("new");
  EXPECT_EQ(run("plan_sheet_window")["title"], "model");
}

class GardenWindowSummary : public testing::Test, public TestApp {
 protected:
  GardenWindowSummary() : TestApp({1440, 900}) { run("toggle_tray", {{"on", false}}); }

  // Asks anew at each call, so every check sees the windows as they are at that moment.
  Json open_windows() { return call("ui.inspect")["windows"]; }
};

TEST_F(GardenWindowSummary, TellsWhichAreOpen) {
  for (const char* name : {"baseDrawing", "existingTree", "planSheet"}) EXPECT_EQ(open_windows()[name], false) << name;

  run("import_base_drawing", {{"path", folder.write("plan.png", png_of_size(200, 100))}});
  run("existing_tree_window");
  run("plan_sheet_window");
  for (const char* name : {"baseDrawing", "existingTree", "planSheet"}) EXPECT_EQ(open_windows()[name], true) << name;

  // Closes this window by placing the drawing, with three points so that no distance is needed;
  // the other two are closed by command.
  run("import_base_drawing", {{"points", {{0, 0}, {1, 1}, {2, 2}}}, {"place", true}});
  run("existing_tree_window", {{"open", false}});
  run("plan_sheet_window", {{"open", false}});
  for (const char* name : {"baseDrawing", "existingTree", "planSheet"}) EXPECT_EQ(open_windows()[name], false) << name;
}

}  // namespace
}  // namespace qm::ui
