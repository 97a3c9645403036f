/*
 * Checks what the export commands write, refuse and leave alone for models, images, section slices
 * and animations. A test builds a model in a TestSession, runs a command by name and reads the
 * result back from the session's files, where the file output puts what is written. Pictures are
 * compared pixel for pixel with a direct render of the same model, so both must have the same
 * size. Refusals are checked together with the files, since a refused export must not leave a part
 * behind.
 */
#include <gmock/gmock.h>

#include "engine/files/animation_frames.h"
#include "engine/tests/command_expectations.h"
#include "image/decode.h"
#include "model/core/assign.h"
#include "model/core/tags.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/view/scenes.h"
#include "model/view/sections.h"
#include "render/render_image.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;

// The path must have been written and hold a readable image, otherwise the test stops here.
RgbaImage picture(const TestSession& s, const std::string& path) { return decode_image(s.files.at(path)).value(); }

// Uses the 32 by 24 that the commands below ask for; another size would make the comparisons fail.
RgbaImage small_view(const Model& model) { return render_view_limited(model, model.camera, 32, 24).value(); }

TEST(ExportModel, CompanionFilesGoBesideTheMainFile) {
  TestSession s;
  const FaceId top = s.box({0, 0, 0}, {12, 12, 12}).top;
  const auto brick = s.id<MaterialId>(s.run("material_add", {{"library", "Brick"}})["material"]);
  set_entity_material(s.model, {}, top, FaceSide::Front, brick).value();

  // The main file keeps its name as given, with the space and the capitals of the extension. The
  // companions' names have no space: the material file takes the main name with an underscore, and
  // the picture is named after the material.
  EXPECT_EQ(s.run("export_model", {{"path", "out/my house.OBJ"}})["files"],
            (Json{"out/my house.OBJ", "out/my_house.mtl", "out/brick.png"}));
  EXPECT_EQ(s.files.size(), 3);

  // The unit is accepted with spaces around it and in capitals.
  s.run("export_model", {{"path", "box.stl"}, {"ascii", true}, {"unit", " FT "}});
  EXPECT_THAT(std::string(text_of(s.files.at("box.stl"))), StartsWith("solid"));
  s.run("new");
  // The box of 12 inches is written as 1 foot, so reading it back in feet has to give 12 again.
  EXPECT_EQ(s.run("import_model", {{"path", "box.stl"}, {"unit", "ft"}})["size"], (Json{12, 12, 12}));
}

TEST(ExportModel, AFileThatStatesNoUnitComesBackAtItsSize) {
  // A metric model: its own unit is none of the units that these files are read in.
  for (const std::string path : {"box.stl", "box.3ds", "box.obj"}) {
    TestSession s;
    s.run("units", {{"length", "m"}});
    // Three different sizes, so that swapped axes would show as well as a wrong scale.
    s.box({0, 0, 0}, {10, 20, 30});
    s.run("export_model", {{"path", path}});
    s.run("new");
    EXPECT_EQ(s.run("import_model", {{"path", path}})["size"], (Json{10, 20, 30})) << path;
  }
}

TEST(ExportModel, TooMuchGeometryIsRefusedWhileTheModelStillSaves) {
  // 1,600 placements of 10,000 faces: a small file whose mesh would take some 6 GB.
  TestSession s;
  Entities grid;
  add_face_grid(grid, 100, 100);
  put_instance(s.model, Owner::root(), put_definition_chain(s.model, 3, 40, std::move(grid)));
  // The slice needs a plane to get as far as the geometry limit; without one it would be refused
  // for that reason instead.
  add_section_plane(s.model.sections, {}, {0, 0, 5}, kUnitZ, "").value();

  const std::string too_much = "limit exceeded: the model has too much geometry to draw at once";
  EXPECT_EQ(s.error("export_image", {{"path", "view.png"}, {"width", 32}, {"height", 24}}), too_much);
  EXPECT_EQ(s.error("export_section_slice", {{"path", "plan.svg"}}), too_much);
  // The model formats have limits of their own. The OBJ one is on faces, and 1,600 times 10,000 is
  // 16 million against 2 million.
  EXPECT_EQ(s.error("export_model", {{"path", "all.stl"}}),
            "STL export: mesh size in bytes exceeds the limit of 4294967296");
  EXPECT_EQ(s.error("export_model", {{"path", "all.obj"}}), "OBJ export: face count exceeds the limit of 2000000");
  EXPECT_TRUE(s.files.empty());
  // Saving works because the file holds each definition once and its placements as references, not
  // the expanded mesh.
  s.run("save", {{"path", "all"}});
  EXPECT_EQ(s.files.size(), 1);
}

TEST(ExportImage, WritesTheViewAtTheSizeAskedFor) {
  TestSession s;
  s.box({0, 0, 0}, {100, 100, 100});
  s.run("export_image", {{"path", "view.PNG"}, {"width", 32}, {"height", 24}});
  EXPECT_TRUE(picture(s, "view.PNG") == small_view(s.model));
}

TEST(ExportSectionSlice, TakesTheNamedPlaneElseTheActiveElseTheFirst) {
  TestSession s;
  s.box({0, 0, 0}, {10, 10, 10});
  EXPECT_THAT(s.error("export_section_slice", {{"path", "plan.svg"}}), HasSubstr("there is no section plane"));
  // Planes are numbered in the order they are added, so this is s1 and the next is s2. The one
  // added last is active.
  add_section_plane(s.model.sections, {}, {0, 0, 5}, kUnitZ, "").value();
  const SectionId second = add_section_plane(s.model.sections, {}, {5, 0, 0}, kUnitX, "").value();

  // An empty id arrives as null and counts as none given, which leaves the choice to the command.
  const auto sliced = [&](Json id) {
    return s.run("export_section_slice", {{"path", "plan.svg"}, {"id", id}})["section"];
  };
  EXPECT_EQ(sliced({}), "s2");
  EXPECT_EQ(sliced("S1"), "s1");
  // With no plane active, the choice falls back to the first.
  set_section_active(s.model.sections, second, false).value();
  EXPECT_EQ(sliced({}), "s1");
  EXPECT_THAT(std::string(text_of(s.files.at("plan.svg"))), HasSubstr("<svg"));
  expect_refusals(s, {
                         {"export_section_slice", R"({"path": "a.svg", "id": "s99"})", "no section plane `s99`"},
                         {"export_section_slice", R"({"path": "a.png"})", "section slices are exported as .svg"},
                     });
}

/// Two scenes, each held for a second, with two seconds between them. The second hides a box and has another style.
struct TwoScenes : TestSession {
  TwoScenes() {
    box({0, 0, 0}, {100, 100, 100});
    const TagId tag = add_tag(model.tags, "Shed", {}).value();
    set_entity_tag(model, {}, box_group({-200, 0, 0}, {-100, 100, 100}), tag).value();
    // A scene records the look of the model at this moment, so the view is rendered before
    // anything changes. The second scene is made the same way after the tag, the style and the
    // camera have been changed.
    insert_scene(model, {}, {}, {}).value();
    first_view = small_view(model);

    set_tag_visible(model.tags, tag, false).value();
    model.rendering.style.faces.mode = FaceMode::HiddenLine;
    model.camera.eye = {400, -600, 200};
    insert_scene(model, {}, {}, {}).value();
    last_view = small_view(model);
  }

  // The values set here win over equal keys in the arguments, so a test cannot change the path or
  // the size through them.
  Json walk(Json arguments) {
    arguments.update({{"path", "out/walk.png"}, {"width", 32}, {"height", 24}});
    return arguments;
  }

  RgbaImage first_view;
  RgbaImage last_view;
};

TEST(ExportAnimation, FramesRunFromTheFirstScenesLookToTheLasts) {
  TwoScenes s;
  const Model before = s.model;
  const Json answer = s.run("export_animation", s.walk({{"fps", 2}}));
  // One second, two of transition and one more make 4 seconds. At 2 frames a second that is 8
  // steps, and the frame at the very end makes 9.
  EXPECT_EQ(answer["frames"], 4 * 2 + 1);
  EXPECT_EQ(answer["files"].size(), s.files.size());
  EXPECT_TRUE(picture(s, "out/walk_0001.png") == s.first_view);
  EXPECT_TRUE(picture(s, "out/walk_0009.png") == s.last_view);
  // Frames 4 and 5 fall at 1.5 and 2 seconds, both inside the transition from 1 to 3, so the look
  // must change between them.
  EXPECT_FALSE(picture(s, "out/walk_0004.png") == picture(s, "out/walk_0005.png"));
  // Playing the scenes must not leave the camera, tags or style of the session's model changed.
  EXPECT_TRUE(s.model == before);

  // The loop adds the 2 seconds back to the first scene: 6 seconds, 13 frames.
  EXPECT_EQ(s.run("export_animation", s.walk({{"fps", 2}, {"loop", true}}))["frames"], 6 * 2 + 1);
  EXPECT_EQ(s.run("export_animation", s.walk({{"max_frames", 3}}))["frames"], 3);
}

TEST(ExportAnimation, TheLoopBringsOptionsIntoRangeAndStopsAtAFailedWrite) {
  TwoScenes s;
  // Calls the writer directly, past the range checks of the command, to see how it treats options
  // that the command would refuse.
  const auto frames = [&](const Model& model, double fps, std::uint64_t most, const FileOutput& write) {
    return write_animation_frames(model, "a.gif", {.fps = fps, .max_frames = most, .width = 8, .height = 8}, write);
  };
  // A rate below the range is raised to 1: 4 seconds give 4 steps and the last frame, 5 in all.
  EXPECT_EQ(frames(s.model, -5, 100, s.file_output).value().size(), 5);
  // A rate that is not a number and a maximum of 0 still give one frame. It is named .png whatever
  // extension the path had.
  EXPECT_THAT(frames(s.model, NAN, 0, s.file_output).value(), ElementsAre("a_0001.png"));
  EXPECT_EQ(frames(Model{}, 24, 1, s.file_output).error(), "there are no scenes in the animation (add a scene first)");

  int writes = 0;
  // Succeeds twice and fails from the third call on. The count of 3 afterwards shows that no write
  // is tried after the failure.
  const auto third_fails = [&](auto&&...) { return ++writes < 3 ? Result<std::string>() : fail("the disk is full"); };
  EXPECT_EQ(frames(s.model, 24, 100, third_fails).error(), "the disk is full");
  EXPECT_EQ(writes, 3);
}

TEST(Exports, RefuseBeforeTheyWriteAnything) {
  TwoScenes s;
  expect_refusals(s,
                  {
                      {"export_model", R"({"path": "a.gltf"})", "a.gltf: not a 3D model format that can be exported"},
                      {"export_model", R"({"path": "stl"})", "stl: not a 3D model format that can be exported"},
                      {"export_model", R"({"path": "a.hdn"})", "legacy .hdn files are read only: save as .qmo"},
                      {"export_model", R"({"path": "a.stl", "unit": "furlong"})", R"(unknown unit "furlong")"},
                      {"export_image", R"({"path": "a.jpg"})", "2D graphics are exported as .png"},
                      {"export_image", R"({"path": "a.png", "width": 15})", "`width` must be 16…8192 pixels"},
                      {"export_animation", R"({"path": "a.gif"})", "exported as a .png image sequence"},
                      {"export_animation", R"({"path": "a.png", "fps": 0.5})", "`fps` must be 1…120"},
                      {"export_animation", R"({"path": "a.png", "max_frames": 0})", "`max_frames` must be 1…20000"},
                  });
  EXPECT_TRUE(s.files.empty());
  // Without a file output the commands say so before they look at the path; a.xyz would otherwise
  // be refused for its extension.
  s.file_output = {};
  for (const char* command : {"export_model", "export_image", "export_animation"}) {
    EXPECT_THAT(s.error(command, {{"path", "a.xyz"}}), StartsWith("this session cannot write files"));
  }
}

}  // namespace
}  // namespace qm
