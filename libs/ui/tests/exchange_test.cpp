/*
 * Checks what passes between the application and other formats: models opened, imported, dropped
 * and exported, and pictures, slices and animation frames written out. Most tests write a small
 * OBJ triangle into the test folder, send it through a command and read the exported text or the
 * session. Opening another format must not tie the document to that file, and an export must not
 * rename the document.
 */
#include <gmock/gmock.h>

#include "image/decode.h"
#include "model/view/units.h"
#include "ui/app/documents.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

struct Exchange : testing::Test, TestApp {
  const Model& model() const { return app.session.model; }
};

// The braces take the library's name through `fmt::format`. Both legs are 1 long, which is read as
// one metre.
constexpr std::string_view kRedTriangle = "mtllib {}\nusemtl Red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
constexpr std::string_view kRedLibrary = "newmtl Red\nKd 1 0 0\n";

TEST_F(Exchange, AnOpenedFileOfAnotherFormatIsNeverSavedOver) {
  folder.write("red.mtl", kRedLibrary);
  const Json opened = run("open", {{"path", folder.write("Chair.OBJ", fmt::format(kRedTriangle, "red.mtl"))}});
  // The null path means that the document has no file of its own, so saving opens a chooser with a
  // .qmo name and the OBJ stays as it was.
  EXPECT_EQ(opened,
            (Json{{"path", nullptr}, {"name", "Chair (imported)"}, {"faces", 1}, {"edges", 3}, {"instances", 0}}));
  choose_action("save");
  EXPECT_EQ(file_requests.at(0).name, "Chair (imported).qmo");

  file_answers = {folder / "copy"};
  choose_action("export_model");
  // The name given has no extension; the export completes it with .dae.
  EXPECT_EQ(status(), "Exported copy.dae");
  EXPECT_THAT(folder.read("copy.dae"), HasSubstr("<color>1 0 0 1</color>"));
}

TEST_F(Exchange, AnExportedStlComesBackAtItsSize) {
  // No red.mtl is written here, so the model must open without its material library.
  run("open", {{"path", folder.write("tree.obj", fmt::format(kRedTriangle, "red.mtl"))}});
  run("units", {{"length", "m"}});
  file_answers = {folder / "tree.stl"};
  choose_action("export_model");
  run("new");
  const Json size = run("import_model", {{"path", folder / "tree.stl"}})["size"];
  // The leg of one metre must return as about 39.37 inches. A lost or doubled unit conversion
  // would change the size by a large factor.
  EXPECT_NEAR(size[0].get<double>(), kInchesPerMeter, 1e-4) << size;
}

TEST_F(Exchange, AModelIsWrittenInTheUnitAndTheFormThatTheCallerAsksFor) {
  // The triangle's legs are a metre long.
  run("open", {{"path", folder.write("tree.obj", fmt::format(kRedTriangle, "red.mtl"))}});
  run("export_model", {{"path", folder / "mm.stl"}, {"unit", "mm"}, {"ascii", true}});
  EXPECT_THAT(folder.read("mm.stl"), AllOf(StartsWith("solid"), HasSubstr("vertex 1000 0 0")));
  // The port call takes the same options as the command and gives the same kind of file: one metre
  // is 100 cm.
  call("app.export", {{"path", folder / "cm.stl"}, {"unit", "cm"}, {"ascii", true}});
  EXPECT_THAT(folder.read("cm.stl"), AllOf(StartsWith("solid"), HasSubstr("vertex 100 0 0")));
  EXPECT_EQ(error("export_model", {{"path", folder / "x.stl"}, {"unit", "furlong"}}),
            R"(`unit`: unknown unit "furlong")");
  // The unit is checked before the file is created.
  EXPECT_FALSE(folder.has("x.stl"));
}

TEST_F(Exchange, CompanionFilesAreNotReadFromAboveTheModel) {
  // The library does exist one folder above the model, so a missing red can only come from
  // refusing to read it.
  folder.write("red.mtl", kRedLibrary);
  run("open", {{"path", folder.write("inner/chair.obj", fmt::format(kRedTriangle, "../red.mtl"))}});
  run("export_model", {{"path", folder / "copy.obj"}});
  // Holds when no library was exported as well as when one without the red was; the first check
  // keeps a missing file from being read.
  EXPECT_FALSE(folder.has("copy.mtl") && folder.read("copy.mtl").contains("Kd 1 0 0"));
}

TEST_F(Exchange, AnImportIsOneUndoStepAndADroppedFileWaitsToBePlaced) {
  folder.write("red.mtl", kRedLibrary);
  const std::string path = folder.write("tree.obj", fmt::format(kRedTriangle, "red.mtl"));
  // A caller's import is placed at once, and a single undo removes it.
  call("app.import", {{"path", path}});
  EXPECT_EQ(status(), "Imported tree.obj");
  EXPECT_EQ(model().root.instances.size(), 1u);
  run("undo");

  send({desktop::FileDropped{path}});
  EXPECT_THAT(status(), StartsWith("Imported tree.obj"));
  EXPECT_EQ(model().root.instances.size(), 0u);
  // The definition is held by the session until a click places it, so the model has no instance
  // yet.
  EXPECT_TRUE(app.session.place_definition);

  error("import", {{"path", folder / "missing.obj"}});
  EXPECT_THAT(status(), StartsWith("Import: "));
}

TEST_F(Exchange, TheHintToPlaceAnImportGoesWhenItIsPlaced) {
  folder.write("red.mtl", kRedLibrary);
  send({desktop::FileDropped{folder.write("tree.obj", fmt::format(kRedTriangle, "red.mtl"))}});
  EXPECT_EQ(status(), "Imported tree.obj — click to place it");
  // Moving the pointer is not placing, so the hint must survive it.
  call("tool.pointer", {{"x", 300}, {"y", 300}, {"kind", "move"}});
  EXPECT_EQ(status(), "Imported tree.obj — click to place it");

  call("tool.pointer", {{"x", 300}, {"y", 300}, {"kind", "down"}});
  EXPECT_EQ(model().root.instances.size(), 1u);
  EXPECT_EQ(status(), "");
}

TEST_F(Exchange, PicturesAndSlicesLeaveTheDocumentAlone) {
  EXPECT_EQ(error("export_section_slice", {{"path", folder / "cut.svg"}}), "there is no section plane");
  EXPECT_EQ(error("export_section_slice", {{"path", folder / "cut.svg"}, {"id", "s999"}}), "no section plane `s999`");
  error("export_animation", {{"path", folder / "walk.png"}});
  EXPECT_EQ(status(), "Export: there are no scenes in the animation (View > Animation > Add Scene)");

  run("open_sample");
  Model& sample = model_mut(app.session);
  // Two scenes make an animation; they are set straight in the model.
  sample.scenes.list = {Scene{.name = "One"}, Scene{.name = "Two"}};
  const Json frames =
      run("export_animation", {{"path", folder / "walk.png"}, {"max_frames", 2}, {"width", 32}, {"height", 0}});
  // Frames are numbered from 0001, with the number put before the extension.
  EXPECT_EQ(frames["files"], (Json{folder / "walk_0001.png", folder / "walk_0002.png"}));
  EXPECT_EQ(status(), "Exported 2 animation frame(s) (walk_0001.png)");

  // The format is found from the extension whatever its case.
  call("app.export", {{"path", folder / "view.PNG"}, {"width", 48}, {"height", 30}});
  EXPECT_EQ(decode_image(bytes_of(folder.read("view.PNG"))).value().width, 48u);
  EXPECT_EQ(window_title(app), "Untitled - Quillmere");
}

}  // namespace
}  // namespace qm::ui
