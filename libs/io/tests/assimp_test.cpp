/*
 * Checks exports and imports against the assimp command, run in a temporary folder. One test
 * compares the report of "assimp info" with the known bounds and triangle count; the other lets
 * assimp convert our OBJ files and imports the results.
 */
#include <regex>
#include <string>

#include <fmt/format.h>

#include "base/tests/fixtures/temp_folder.h"
#include "geom/polygon.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "io/tests/peer_programs.h"
#include "model/core/walk_items.h"

// Another program reads what we write, and we read what it writes.
namespace qm {
namespace {

using testing::HasSubstr;

struct Assimp : testing::Test {
  void write_ours(const std::string& name, const ExportOptions& options = {}) const {
    const auto files = export_file(wall_and_lamps(), name, options).value();
    // The first file takes the name asked for; companions keep their own, by which the first one
    // refers to them.
    for (const ExportFile& file : files) folder.write(&file == &files[0] ? name : file.name, text_of(file.bytes));
  }

  std::string run(const std::string& arguments) const { return run_in(folder, "assimp " + arguments); }

  TempFolder folder;
};

Vec3 point_after(const std::string& report, const std::string& label) {
  std::smatch found;
  // A report without the label fails here, and then std::stod throws on the empty match, which
  // ends the test.
  EXPECT_TRUE(std::regex_search(report, found, std::regex(label + R"( +\((\S+) (\S+) (\S+)\))"))) << report;
  return {std::stod(found[1]), std::stod(found[2]), std::stod(found[3])};
}

TEST_F(Assimp, FindsOurBoundsTrianglesAndMaterials) {
  for (const std::string name : {"a.glb", "a.obj", "a.stl", "text.stl"}) {
    SCOPED_TRACE(name);
    write_ours(name, {.ascii = name == "text.stl"});
    const std::string report = run("info " + name);
    const Aabb metres{point_after(report, "Minimum point"), point_after(report, "Maximum point")};
    const Aabb inches{metres.min * kInchesPerMeter, metres.max * kInchesPerMeter};
    // A wall and two lamps are three boxes, each of 6 faces with 2 triangles.
    EXPECT_THAT(report, testing::ContainsRegex("Faces: +36\n"));
    if (name.ends_with(".stl")) {
      EXPECT_THAT(inches, IsBox({-10, -80, 0}, {210, 10, 50}));
    } else {
      // These formats have Y up, so (x, y, z) goes out as (x, z, -y): the depth of -80 to 10 turns
      // into -10 to 80.
      EXPECT_THAT(inches, IsBox({-10, 0, -10}, {210, 50, 80}));
      EXPECT_THAT(report,
                  testing::AllOf(HasSubstr("'Brick'"), testing::ContainsRegex("'Blue.glass'"), HasSubstr("$tex.file")));
    }
  }
}

TEST_F(Assimp, WritesWhatWeRead) {
  const FileAccess access = [&](std::string_view name) {
    return folder.has(name) ? std::optional(to_bytes(folder.read(name))) : std::nullopt;
  };
  // STL has no mark for its up axis, so its cases start from an OBJ left with Z up; the others
  // start from the upright one.
  write_ours("ours.obj", {.y_up = false});
  write_ours("upright.obj");
  const std::pair<std::string, std::string> cases[]{
      {"glb2", "b.glb"}, {"gltf2", "c.gltf"}, {"obj", "d.obj"}, {"stl", "e.stl"}, {"stlb", "f.stl"}};
  for (const auto& [format, name] : cases) {
    SCOPED_TRACE(name);
    const bool is_stl = name.ends_with(".stl");
    run(fmt::format("export {} {} -f{} -tri", is_stl ? "ours.obj" : "upright.obj", name, format));
    const ImportResult read = sound_import(folder.read(name), name, access, {.unit = LengthUnit::Meter});
    EXPECT_THAT(read.warnings, testing::IsEmpty());
    EXPECT_THAT(model_bounds(read.model), IsBox({-10, -80, 0}, {210, 10, 50}));

    double area = 0;
    for (const FaceItem& face : collect_faces(read.model, {}, {})) area += polygon_area(face.outer, face.holes);
    // The wall measures 100 by 10 by 50 and each lamp is a cube of side 10: 13000 + 1200 = 14200
    // square inches.
    EXPECT_NEAR(area, 2 * (1000 + 500 + 5000) + 2 * 600, 0.1);
    if (is_stl) continue;
    EXPECT_EQ(*read.model.texture_images.at(material_named(read.model, "Brick").texture.value().image),
              plain_png({180, 60, 40}));
    EXPECT_NEAR(material_named(read.model, "Blue_glass").alpha, 0.2, 1e-6);
  }
}

}  // namespace
}  // namespace qm
