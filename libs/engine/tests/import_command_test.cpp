/*
 * Takes a model file from its name to placed geometry. References inside the file are reduced to
 * paths in its own folder and checked for links that lead out, and the result is then scaled,
 * turned and moved into the drawing. Sources put in the session's `files` map stand in for a disk,
 * except in the link test, which needs real files and links. After a refusal the tests also look
 * at what the session or the list of files read still holds.
 */
#include <filesystem>
#include <map>

#include <gmock/gmock.h>

#include "base/tests/fixtures/temp_folder.h"
#include "engine/files/companion_files.h"
#include "engine/references.h"
#include "engine/tests/command_expectations.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::StartsWith;

/// A session that can read a box from (10, 0, 5) to (12, 4, 11).
struct WithBoxFile : TestSession {
  // `new` clears the box once it is saved, so what a test finds in the model came from the import.
  // The second dot in the file name shows that only the last extension is cut.
  WithBoxFile() {
    box({10, 0, 5}, {12, 4, 11});
    run("save_copy_as", {{"path", "parts/bench.v2.qmo"}});
    run("new");
  }

  Json import(Json arguments = Json::object()) {
    arguments["path"] = "parts/bench.v2.qmo";
    return run("import_model", arguments);
  }
};

TEST(CompanionFiles, AReferenceNeverLeavesTheFolder) {
  for (const char* inside : {"bark.png", "maps/../bark.png", "file://bark.png", "./maps//..\\bark.png"}) {
    EXPECT_EQ(resolve_companion_path("/trees/oak.obj", inside), "/trees/bark.png") << inside;
  }
  EXPECT_EQ(resolve_companion_path("oak.obj", "maps\\bark.png"), "maps/bark.png");
  for (const char* refused :
       {"../key", "a/../../trees/key", "..\\key", "/key", "\\key", "file:///key", ".", "", "\xff"}) {
    EXPECT_EQ(resolve_companion_path("/trees/oak.obj", refused), std::nullopt) << refused;
  }
}

TEST(CompanionFiles, OpeningAndImportingReadOnlyWhatLiesBesideTheFile) {
  TestSession s;
  s.files["in/leaf.obj"] =
      to_bytes("mtllib ../key.mtl\nmtllib leaf.mtl\nusemtl Leaf\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  s.files["in/leaf.mtl"] = to_bytes("newmtl Leaf\nKd 0 1 0\n");
  std::vector<std::string> asked;
  std::map<std::string, std::uint64_t> limits;
  // The old reader is copied into the lambda before the assignment replaces it, so the wrapper
  // calls that one and not itself.
  s.file_reader = [&, read = s.file_reader](const std::string& path, std::uint64_t limit) {
    limits[path] = limit;
    return read(asked.emplace_back(path), limit);
  };

  const Json opened = s.run("open", {{"path", "in/leaf.obj"}});
  EXPECT_EQ(opened["title"], "leaf (imported)");
  EXPECT_TRUE(opened["path"].is_null() && s.recent_files.empty());
  // Without options the file counts as metres with y up: a triangle 1 wide in x and y spans 39.37
  // inches in x and z.
  EXPECT_TRUE(spans(s, {}, Vec3{1, 0, 1} * kInchesPerMeter));

  s.run("new");
  const Json imported = s.run("import_model", {{"path", "in/leaf.obj"}, {"unit", "in"}, {"y_up", false}});
  EXPECT_TRUE(spans(s, {}, {1, 1, 0}));
  EXPECT_EQ(imported["materials_added"], 1);
  EXPECT_FALSE(imported["warnings"].empty());
  // "../key.mtl" is missing from this list: its name alone rules it out, before the reader is
  // asked.
  EXPECT_THAT(asked, ElementsAre("in/leaf.obj", "in/leaf.mtl", "in/leaf.obj", "in/leaf.mtl"));
  EXPECT_EQ(limits["in/leaf.mtl"], std::uint64_t{256} << 20);
}

TEST(CompanionFiles, ALinkLeadingOutOfTheFolderIsLeftOutAndNamed) {
  TempFolder temp;
  temp.write("secret.txt", "root:x:0:0");
  temp.write("elsewhere/bark.png", "outside");
  temp.write("model/leaf.png", "inside");
  temp.write("model/leaf.mtl", "newmtl Leaf\nmap_Kd link_out.png\n");
  temp.write("model/leaf.obj", "mtllib leaf.mtl\nusemtl Leaf\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
  fs::create_symlink("../secret.txt", temp / "model/link_out.png");
  // "maps/bark.png" has no `..` and its text looks harmless; only following the link shows where
  // it leads.
  fs::create_symlink(temp / "elsewhere", temp / "model/maps");
  fs::create_symlink("leaf.png", temp / "model/alias.png");

  std::vector<std::string> left_out;
  const FileAccess access = companion_reader(read_file_default, locate_file_default, temp / "model/leaf.obj", left_out);
  EXPECT_EQ(access("alias.png"), to_bytes("inside"));
  // "link_out.png" is asked for twice but reported once.
  for (const char* escaping : {"link_out.png", "maps/bark.png", "link_out.png"}) {
    EXPECT_EQ(access(escaping), std::nullopt) << escaping;
  }
  EXPECT_THAT(left_out, ElementsAre("\"link_out.png\" left out: it links to a file outside the model's folder",
                                    "\"maps/bark.png\" left out: it links to a file outside the model's folder"));

  TestSession s;
  s.file_reader = read_file_default;
  const Json imported = s.run("import_model", {{"path", temp / "model/leaf.obj"}});
  EXPECT_EQ(imported["images_added"], 0);
  EXPECT_THAT(imported["warnings"].get<std::vector<std::string>>(),
              testing::Contains("\"link_out.png\" left out: it links to a file outside the model's folder"));
}

TEST(ImportModel, ScalesThenTurnsThenMovesInOneStep) {
  WithBoxFile s;
  // The 2 × 4 × 6 box becomes 2 × 8 × 18. From its bottom centre it reaches ±1 in x, ±4 in y and
  // 0…18 in z; the turn lays z along x, and the move makes that 100…118.
  const Json answer = s.import(
      {{"origin", "bottom_centre"}, {"scale", {1, 2, 3}}, {"rotation", {90, 0, 90}}, {"position", {100, 0, 0}}});
  EXPECT_EQ(answer["name"], "bench.v2");
  EXPECT_LT(distance(parse_point_value(answer["size"], {}).value(), {2, 8, 18}), 1e-9);
  // x goes to y, y to z and z to x.
  EXPECT_TRUE(spans(s, {100, -1, -4}, {118, 1, 4}));
  EXPECT_EQ(Json(s.selection), Json::array({answer["instance"]}));

  s.run("undo");
  EXPECT_TRUE(s.model.definitions.empty());
  // Without `origin` the file's own origin is the pivot. A single number turns about z, taking (x,
  // y) to (-y, x), so y 0…4 becomes x -4…0.
  s.import({{"rotation", 90}});
  EXPECT_TRUE(spans(s, {-4, 10, 5}, {0, 12, 11}));
}

TEST(ImportModel, OnlyAComponentWaitsToBePlaced) {
  WithBoxFile s;
  // Nothing is placed, so the scale has no effect on the size: it stays 2 × 4 × 6, not 10 × 20 ×
  // 30.
  const Json unplaced = s.import({{"place", false}, {"scale", 5}, {"name", " Seat "}});
  EXPECT_EQ(unplaced["name"], "Seat");
  EXPECT_EQ(unplaced["size"], (Json{2, 4, 6}));
  EXPECT_TRUE(unplaced["instance"].is_null() && s.model.root.instances.empty());

  open_edit_context(s, s.box_group({0, 0, 0}, {1, 1, 1})).value();
  // The group lands in the open edit context and leaves the component that waits to be placed as
  // it was.
  const Json group = s.import({{"as_component", false}});
  EXPECT_TRUE(s.model.definitions.at(s.id<DefinitionId>(group["definition"])).is_group);
  EXPECT_EQ(s.entities().instances.size(), 1);
  EXPECT_EQ(s.place_definition, s.id<DefinitionId>(unplaced["definition"]));
}

TEST(ImportModel, ARefusalOrADamagedFileChangesNothing) {
  TestSession s;
  s.run("save_copy_as", {{"path", "a.qmo"}});
  // Both files hold the same bytes. The extension decides: the .txt is turned down as a format,
  // the .glb for its content.
  s.files["a.txt"] = s.files["a.glb"] = to_bytes("glTF");
  EXPECT_THAT(s.error("import_model", {{"path", "a.glb"}}), StartsWith("a.glb: "));
  expect_refusals(
      s, {
             {"import_model", R"({"path": "a.qmo"})", "a.qmo: the file holds no geometry: nothing to import"},
             {"import_model", R"({"path": "a.txt"})", "a.txt: not a model format that can be imported"},
             {"import_model", R"({"path": "a.qmo", "unit": ""})", R"(`unit`: unknown unit "")"},
             {"import_model", R"({"path": "a.qmo", "origin": "File"})", R"(or "bottom_center", got "File")"},
             {"import_model", R"({"path": "a.qmo", "as_component": false, "place": false})", "give `place`: true"},
             {"import_model", R"({"path": "a.qmo", "rotation": [1, 2]})", "a number or [x, y, z], got [1,2]"},
             {"import_model", R"({"path": "a.qmo", "rotation": 2e6})", "`rotation` is out of range"},
             {"import_model", R"({"path": "a.qmo", "scale": [1, 0, 1]})", "non-zero and within 1e-6…1e6"},
         });
  EXPECT_FALSE(s.place_definition);
}

}  // namespace
}  // namespace qm
