/*
 * Exchanges 3DS files with the command-line tools 3dsdump and assimp, then runs the reader over
 * the models installed with Assimp. In the fixture tests everything passes through one temporary
 * folder: write_ours must fill it before run starts a tool there, and read_back then loads what
 * the tool left. The last test needs no fixture and reads straight from the system's model folder.
 */
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/file.h"
#include "base/tests/fixtures/temp_folder.h"
#include "base/text.h"
#include "geom/polygon.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "io/tests/peer_programs.h"
#include "model/core/walk_items.h"

// Other programs read the 3DS files we write, and we read theirs.
namespace qm {
namespace {

using testing::HasSubstr;

struct ThreeDsPeers : testing::Test {
  // The first exported file is the model and takes the given name. The others keep their own
  // names, because the model refers to its textures by them.
  void write_ours(const std::string& name) const {
    const auto files = export_file(wall_and_lamps(), name, {.unit = LengthUnit::Inch}).value();
    for (const ExportFile& file : files) folder.write(&file == &files[0] ? name : file.name, text_of(file.bytes));
  }

  std::string run(const std::string& command) const { return run_in(folder, command); }

  // Textures are looked up in the same folder, and a missing one is reported as absent instead of
  // failing the read. No unit is passed, so areas match only if the file is taken as inches, the
  // unit write_ours uses.
  ImportResult read_back(const std::string& name) const {
    const FileAccess access = [&](std::string_view file) -> std::optional<Bytes> {
      if (!folder.has(file)) return std::nullopt;
      return to_bytes(folder.read(file));
    };
    return sound_import(folder.read(name), name, access);
  }

  // GoogleTest builds a new fixture for each test, so files from one test are not there in the
  // next.
  TempFolder folder;
};

TEST_F(ThreeDsPeers, Lib3dsAndAssimpReadOurFileWhole) {
  write_ours("ours.3ds");
  const std::string structure = run("3dsdump -s -u ours.3ds");
  // Leaving off the first letter matches the word with either a capital or a small one.
  EXPECT_THAT(structure, testing::Not(HasSubstr("nknown")));
  EXPECT_THAT(structure, HasSubstr("NAME=brick.png"));
  const std::string report = run("assimp info ours.3ds");
  // The plus sign belongs to the pattern: one or more spaces, then exactly 36.
  EXPECT_THAT(report, testing::ContainsRegex("Faces: +36\n"));
  EXPECT_THAT(report, HasSubstr("'Brick'"));
}

TEST_F(ThreeDsPeers, WeReadWhatLib3dsAndAssimpWriteOfOurs) {
  write_ours("ours.3ds");
  const double area = world_area(wall_and_lamps());
  // Both tools start from our file, and the second runs only if the first succeeds.
  run("3dsdump -w lib3ds.3ds ours.3ds && assimp export ours.3ds assimp.3ds");
  for (const std::string name : {"lib3ds.3ds", "assimp.3ds"}) {
    SCOPED_TRACE(name);
    const ImportResult back = read_back(name);
    EXPECT_NEAR(world_area(back.model), area, 1e-3);
    // Assimp numbers the names: "Brick_0".
    const auto named_brick = [](const auto& entry) { return entry.second.name.starts_with("Brick"); };
    const auto& materials = back.model.materials.materials;
    const auto found = std::ranges::find_if(materials, named_brick);
    // This has to stop the test, since the iterator is dereferenced next.
    ASSERT_NE(found, materials.end());
    const Material& brick = (*found).second;
    EXPECT_EQ(brick.color, (Rgba8{180, 60, 40, 255}));
    // The texture must also lead to a loaded image, which shows that its file name survived the
    // other program's rewrite.
    EXPECT_TRUE(brick.texture && back.model.texture_images.contains(brick.texture->image));
  }
}

TEST(ThreeDsFiles, EveryFileOfTheTestModelsOpensOrFailsInOneLine) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/assimp/models")) {
    const std::string path = entry.path().string();
    // Lower-casing the path lets files ending in .3DS take part too.
    if (!ascii_lower(path).ends_with(".3ds")) continue;
    SCOPED_TRACE(path);
    const auto bytes = read_file_limited(path, kMaxImportFileBytes).value();
    const IoResult<ImportResult> imported = import_file(bytes, "a.3ds");
    // Either outcome passes: a model that validates, or a refusal whose message has the 3DS prefix
    // and no line break.
    if (imported) {
      EXPECT_EQ(refusal_text(validate_model(imported->model)), "");
    } else {
      EXPECT_THAT(imported.error().message(), testing::StartsWith("3DS: "));
      EXPECT_THAT(imported.error().message(), testing::Not(HasSubstr("\n")));
    }
  }
}

}  // namespace
}  // namespace qm
