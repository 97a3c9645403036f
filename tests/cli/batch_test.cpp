/*
 * Runs the subcommands that work on files without a window, and checks what they leave behind.
 * Most tests build a small model from a script on standard input, pass it through one or more runs
 * and then read the result back with `info`, as a picture or with the model loader. The runs share
 * nothing but the files in the fixture's folder, so the order of the calls within a test matters.
 */
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "cli_test.h"
#include "io/native/model_file.h"

namespace qm {
namespace {

using testing::Contains;
using testing::DoubleNear;
using testing::HasSubstr;
using testing::Pointwise;

// Matches an `info` report by the size of its bounds. `Pointwise` also demands the same number of
// values, and the tolerance allows for formats that round coordinates.
auto has_size(std::vector<double> size) {
  return testing::ResultOf([](const Json& report) { return report.at("bounds").at("size").get<std::vector<double>>(); },
                           Pointwise(DoubleNear(1e-5), size));
}

struct Batch : CliTest {
  // Leaves `box.qmo`, 2 m wide, 1 m deep and 3 m high with one corner at the origin; the sizes
  // expected in the tests below follow from these three numbers.
  void make_box() { cli("run --script - --out box.qmo", kBoxScript); }
};

TEST_F(Batch, CommandsListsTheRegistryAsAnEmptyModelSeesIt) {
  const Json commands = json::parse(cli("commands")).value();
  std::map<std::string, Json> by_id;
  for (const Json& command : commands) by_id[command.at("id")] = command;
  EXPECT_EQ(by_id["pushpull"]["shortcut"], "P");
  EXPECT_EQ(by_id["zoom_selection"]["disabled_reason"], "nothing selected");
}

TEST_F(Batch, InfoDescribesWhatAScriptBuilt) {
  make_box();
  EXPECT_EQ(cli("info box.qmo"),
            "file:       box.qmo (Quillmere Model)\n"
            "units:      m (precision 3)\n"
            "geometry:   8 vertices, 12 edges, 6 faces (closed)\n"
            "groups:     0 · components: 0 · instances: 0\n"
            "bounds:     min (0.0, 0.0, 0.0) max (2.0, 1.0, 3.0) size (2.0, 1.0, 3.0) m\n"
            "tags:       Untagged\n"
            "materials:  \n");

  // A definition counts once, and the bounds hold every placement.
  cli("run box.qmo --script -", R"(command select_all
    command make_component
    command move {"vector": ["5m", 0, 0], "copy": true}
    command save)");
  // The script ended with its own `save`, which wrote back to the file that was opened, so
  // `box.qmo` now holds both placements.
  const Json twice = info("box.qmo");
  EXPECT_EQ(json::compact(twice["counts"]),
            R"({"components":1,"edges":12,"faces":6,"groups":0,"instances":2,"vertices":8})");
  // The copy stands 5 m along x: the first box spans 0 to 2 and the second 5 to 7, so the width is
  // 7 while depth and height stay.
  EXPECT_THAT(twice, has_size({7, 1, 3}));
  EXPECT_EQ(twice["closed"], false);

  cli("run --script - --out empty.qmo");
  EXPECT_THAT(cli("info empty.qmo"), HasSubstr("bounds:     (empty)\n"));
  // One open face shows both the singular `1 face` and a geometry line without `(closed)`.
  cli("run --script - --out face.qmo", R"(command rectangle {"corner": [0, 0, 0], "size": [1, 1]})");
  EXPECT_THAT(cli("info face.qmo"), HasSubstr("geometry:   4 vertices, 4 edges, 1 face\n"));
}

TEST_F(Batch, AModelKeepsItsSizeThroughEveryFormat) {
  make_box();
  // Each conversion reads the file the one before it wrote, so a scale or axis mistake in any
  // reader or writer reaches a size check further down. `b.OBJ` also shows that the extension may
  // be in capitals.
  EXPECT_EQ(cli("convert box.qmo a.stl --ascii"), "wrote a.stl\n");
  EXPECT_TRUE(folder.read("a.stl").starts_with("solid"));
  EXPECT_EQ(cli("convert a.stl b.OBJ"), "wrote b.OBJ\nwrote b.mtl\n");
  cli("convert b.OBJ c.glb");
  cli("convert c.glb d.qmo");
  EXPECT_THAT(info("d.qmo"), has_size({2, 1, 3}));
  cli("convert d.qmo e.3ds");
  EXPECT_THAT(info("e.3ds"), has_size({2, 1, 3}));

  // An STL file holds bare numbers. Written in centimetres, 2 m becomes 200; read without a unit
  // that counts as 200 mm and gives 0.2, and only `--unit cm` on reading brings back 2.
  cli("convert box.qmo cm.stl --unit cm");
  EXPECT_THAT(info("cm.stl"), has_size({0.2, 0.1, 0.3}));
  EXPECT_THAT(info("cm.stl --unit cm"), has_size({2, 1, 3}));

  // A drawing states its unit: the model's, or the one given.
  cli("convert box.qmo m.dxf");
  // In DXF, `$INSUNITS` 6 means metres and 4 millimetres. The reader takes the unit from there, so
  // no `--unit` is needed to read the file back.
  EXPECT_THAT(folder.read("m.dxf"), HasSubstr("$INSUNITS\n70\n6\n"));
  EXPECT_THAT(info("m.dxf"), has_size({2, 1, 3}));
  cli("convert box.qmo mm.dxf --unit mm");
  EXPECT_THAT(folder.read("mm.dxf"), HasSubstr("$INSUNITS\n70\n4\n"));
  // The report is in the drawing's own unit, so 2 m reads as 2000.
  EXPECT_THAT(info("mm.dxf"), has_size({2000, 1000, 3000}));
}

TEST_F(Batch, ConvertWarnsOfWhatItCouldNotRead) {
  // The material library named here is never written. The triangle can be read without it, so the
  // run must succeed and only warn; `shell` is used because `cli` gives back no standard error.
  folder.write("a.obj", "mtllib gone.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const Ran ran = shell("cli convert a.obj a.qmo");
  EXPECT_EQ(ran.status, 0);
  EXPECT_THAT(ran.errors, testing::MatchesRegex("quillmere-cli: warning: .*gone.mtl.*"));
}

TEST_F(Batch, TheSampleKeepsItsTexturesThroughAConversion) {
  EXPECT_EQ(cli("sample"), "wrote sample.qmo\n");
  cli("convert sample.qmo copy.qmo");
  // `open` would give only the model, and the missing textures and the thumbnail are kept beside
  // it.
  const auto copy = load_model_file(bytes_of(folder.read("copy.qmo"))).value();
  EXPECT_FALSE(copy.model.texture_images.empty());
  EXPECT_THAT(copy.missing_textures, testing::IsEmpty());
  EXPECT_TRUE(copy.assets.thumbnail);
}

TEST_F(Batch, TheBigSampleIsAGridOfGroups) {
  // A leading plus sign is accepted and left out of the file name. Size 3 means 3 × 3 = 9 groups,
  // and with 6 faces each that makes 54.
  EXPECT_EQ(cli("sample --big +3"), "wrote big-3.qmo\n");
  const Json grid = info("big-3.qmo");
  EXPECT_EQ(grid["counts"]["groups"], 9);
  EXPECT_EQ(grid["counts"]["faces"], 54);
  EXPECT_EQ(grid["bounds"]["min"], Json({0, 0, 0}));
  EXPECT_THAT(grid, has_size({4, 4, 1.9}));
}

TEST_F(Batch, ExportFollowsItsImageOptions) {
  make_box();
  const auto exported = [&](std::string_view options) {
    EXPECT_EQ(cli(fmt::format("export box.qmo a.PNG --width 90 --height 60 {}", options)), "wrote a.PNG (90×60)\n");
    return picture("a.PNG");
  };
  // How many pixels of one row are not the background that its first pixel shows.
  const auto width_of_box = [](const RgbaImage& image) {
    // Row 20 of 60 crosses the box. The count holds only while the box stays clear of the left
    // edge, since pixel 0 serves as the background.
    int count = 0;
    for (std::uint32_t x = 0; x < image.width; ++x) count += std::memcmp(image.at(x, 20), image.at(0, 20), 4) != 0;
    return count;
  };
  const RgbaImage front = exported("--view front --zoom-extents");
  EXPECT_EQ(front.pixel_count(), 90 * 60);
  // The box is 3 m high and fills the 60 pixels of height, about 20 pixels to the metre: 2 m of
  // width give 40 and, from the left, 1 m of depth gives 20. The tolerances leave room for a
  // margin and for perspective.
  EXPECT_NEAR(width_of_box(front), 60 * 2 / 3.0, 6);
  EXPECT_NEAR(width_of_box(exported("--view View_Left --zoom-extents")), 60 / 3.0, 4);
  // Wireframe paints no faces, so the row meets little more than the upright edges.
  EXPECT_LT(width_of_box(exported("--view front --zoom-extents --style wire")), width_of_box(front) / 2);
}

TEST_F(Batch, AnimationWritesNumberedFrames) {
  make_box();
  // Reads and replaces the same file. The two scenes differ in their view, so the camera moves
  // between them, and the first and fifth frames cannot look alike.
  cli("run box.qmo --script - --out box.qmo", R"(command add_scene
    view front
    command add_scene
    command animation_settings {"transition_time": 1, "delay": 0})");
  EXPECT_EQ(cli("animation box.qmo walk.png --fps 4 --max-frames 5 --width 32 --height 20"),
            "wrote 5 frame(s) (32×20): walk_0001.png … walk_0005.png\n");
  EXPECT_NE(picture("walk_0001.png"), picture("walk_0005.png"));
  EXPECT_FALSE(folder.has("walk_0006.png"));
}

TEST_F(Batch, AFailedScriptStillSavesAndReports) {
  const std::string script = fmt::format("{}command nope\n# a comment\ncommand undo\n", kBoxScript);
  const Ran stopped = shell("cli run --script - --out a.qmo --export a.png --width 8 --height 8", script);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.errors, "-:4: unknown command `nope`\nquillmere-cli: 1 script line(s) failed\n");
  Json report = json::parse(stopped.output).value();
  EXPECT_EQ(report["model"]["counts"]["faces"], 6);
  // Taken out so that the rest of the report can be compared as a whole, which also catches fields
  // that should not be there.
  report.erase("model");
  EXPECT_EQ(json::compact(report), R"({"errors":[{"line":4,"message":"unknown command `nope`"}],"ok":2,"skipped":1})");
  EXPECT_EQ(info("a.qmo")["closed"], true);
  EXPECT_EQ(picture("a.png").width, 8);

  const Ran went_on = shell("cli run --script - --keep-going", script);
  EXPECT_EQ(went_on.status, 1);
  // Carrying on past the failure, `undo` takes back the push and leaves the single face of the
  // rectangle, where the run that stopped kept all 6.
  EXPECT_EQ(json::parse(went_on.output).value()["model"]["counts"]["faces"], 1);
}

TEST_F(Batch, AScriptOnTheSampleCanReadAndWriteFiles) {
  make_box();
  // The box brings no materials, so `Lawn` in the saved file proves that the sample was there when
  // the box was imported. Relative paths in a script start from the folder the program runs in.
  cli("run --sample --script -", "command import_model {\"path\": \"box.qmo\"}\ncommand save {\"path\": \"both.qmo\"}");
  EXPECT_THAT(info("both.qmo")["materials"], Contains("Lawn"));
}

TEST_F(Batch, TheExampleBuildsAPergolaOnADeck) {
  // The path starts from the test's own working directory, whereas the program runs in the
  // fixture's folder, so the script is copied there under its own name.
  std::filesystem::copy("../examples/pergola.txt", folder.path());
  cli("run --script pergola.txt --out pergola.qmo");
  const Json pergola = info("pergola.qmo");
  EXPECT_THAT(pergola, has_size({5, 4, 2.7}));
  EXPECT_EQ(pergola["counts"]["instances"], 1 + 4 + 2 + 9);
}

TEST_F(Batch, TheExampleBuildsAShedInAGarden) {
  std::filesystem::copy("../examples/shed.txt", folder.path());
  cli("run --script shed.txt --out shed.qmo");
  const Json shed = info("shed.qmo");
  EXPECT_THAT(shed, has_size({15, 12, 3.47}));
  // The groups, then the windows, bargeboards, stepping stones, pales and box balls.
  EXPECT_EQ(shed["counts"]["instances"], 9 + 6 + 2 + 4 + 80 + 5);
  EXPECT_EQ(shed["tags"], Json::array({"Untagged", "Roof", "Garden"}));
}

}  // namespace
}  // namespace qm
