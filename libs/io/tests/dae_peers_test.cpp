/*
 * Puts COLLADA files through xmllint, opencolladavalidator, assimp and pycollada, each run as a
 * command in a temporary folder. Some tests have these programs judge our export, others import
 * what they write. The last one needs no such program: it imports the sample models installed with
 * assimp.
 */
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "base/file.h"
#include "base/tests/fixtures/temp_folder.h"
#include "base/text.h"
#include "dae/write_dae.h"
#include "geom/polygon.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "io/tests/peer_programs.h"
#include "model/core/walk_items.h"

// Other programs read the COLLADA files we write, and we read theirs.
namespace qm {
namespace {

using testing::HasSubstr;

struct DaePeers : testing::Test {
  void write_ours(const std::string& name) const {
    const auto files = export_file(wall_and_lamps(), name).value();
    // The document takes the given name, while its companions keep the names under which it refers
    // to them.
    for (const ExportFile& file : files) folder.write(&file == &files[0] ? name : file.name, text_of(file.bytes));
  }

  /// What the schema check says of a file in the folder.
  std::string schema_check(const std::string& name) const {
    // The schema imports the one of the xml namespace from the web: a catalog points at a copy on this machine.
    folder.write("catalog.xml", R"(<?xml version="1.0"?>
<catalog xmlns="urn:oasis:names:tc:entity:xmlns:xml:catalog">
  <system systemId="http://www.w3.org/2001/03/xml.xsd"
          uri="file:///usr/lib/python3/dist-packages/collada/resources/xsd.xml"/>
</catalog>
)");
    // The catalog is named by a relative path, so this works only because the command runs in the
    // folder. With --nonet, xmllint cannot fetch the imported schema itself, and without the
    // catalog the import would stay unresolved.
    return run(
        fmt::format("XML_CATALOG_FILES=catalog.xml xmllint --nonet --noout --schema "
                    "/usr/lib/opencollada/collada_schema_1_4_1.xsd {}",
                    name));
  }

  std::string run(const std::string& command) const { return run_in(folder, command); }

  TempFolder folder;
};

TEST_F(DaePeers, OurFileMeetsTheSchemaAndOthersCountItsTriangles) {
  write_ours("ours.dae");
  EXPECT_THAT(schema_check("ours.dae"), HasSubstr("ours.dae validates"));
  EXPECT_THAT(run("opencolladavalidator ours.dae --check-links --check-unique-ids"), HasSubstr("is valid"));
  EXPECT_THAT(run("assimp info ours.dae"), testing::ContainsRegex("Faces: +36\n"));
  // Counts over the objects of the scene and not over the library, so a geometry placed twice
  // counts twice: three boxes of 12 triangles make 36.
  folder.write("count.py", R"(import collada
document = collada.Collada("ours.dae")
print(sum(len(list(p.triangleset())) for g in document.scene.objects("geometry") for p in g.primitives()))
)");
  EXPECT_EQ(run("/usr/bin/python3 count.py"), "36\n");
}

TEST_F(DaePeers, NamesInAnyScriptMeetTheSchema) {
  // Names of every character, a run of them each; what a name of the schema cannot hold goes out as "_".
  DaeDocument document;
  std::string name;
  const auto add_material = [&] {
    // The number of materials so far makes each id unique: m0, m1 and so on. Clearing the name
    // starts the next run.
    document.materials.push_back({fmt::format("m{}", document.materials.size()), name});
    name.clear();
  };
  for (char32_t c = 0x20; c < 0x30000; ++c) {
    // Surrogates are not characters, and XML cannot hold them.
    if (c >= 0xD800 && c < 0xE000) continue;
    append_char(name, c);
    // A run ends with a multiple of 2048, so the first goes from 0x20 to 0x800. The call after the
    // loop adds the rest, from 0x2F801 on.
    if (c % 2048 == 0) add_material();
  }
  add_material();
  document.scene_nodes.push_back({.name = "Quillmere"});
  folder.write("names.dae", write_dae(document).value());
  EXPECT_THAT(schema_check("names.dae"), HasSubstr("names.dae validates"));
}

TEST_F(DaePeers, WeReadWhatPyColladaWritesWithHolesStripsAndFans) {
  // Points 0 to 3 are a square of side 10, and points 4 to 7 a square of side 2 inside it. The
  // polylist uses just the first four; the others wait for the variants below, which replace that
  // element in the text.
  folder.write("write.py", R"(import numpy, collada
from collada import source, geometry, scene, material
document = collada.Collada()
document.assetInfo.upaxis = collada.asset.UP_AXIS.Z_UP
points = numpy.array([0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 4, 4, 0, 6, 4, 0, 6, 6, 0, 4, 6, 0], dtype=float)
mesh = geometry.Geometry(document, "g", "g", [source.FloatSource("p", points, ("X", "Y", "Z"))])
layout = source.InputList()
layout.addInput(0, "VERTEX", "#p")
mesh.primitives.append(mesh.createPolylist(numpy.array([0, 1, 2, 3]), numpy.array([4]), layout, "none"))
document.geometries.append(mesh)
node = scene.Node("n", children=[scene.GeometryNode(mesh, [])])
document.scenes.append(scene.Scene("s", [node]))
document.scene = document.scenes[0]
document.write("theirs.dae")
)");
  run("/usr/bin/python3 write.py");
  std::string text = folder.read("theirs.dae");
  // In metres, the default.
  const double square_inches = kInchesPerMeter * kInchesPerMeter;
  EXPECT_NEAR(world_area(sound_import(text, "a.dae").model), 100 * square_inches, 1e-6);

  // The same square with a hole, as a ph element, then as strips and fans.
  const std::string ph =
      "<polygons count=\"1\"><input semantic=\"VERTEX\" source=\"#p-vertices\" offset=\"0\"/>"
      "<ph><p>0 1 2 3</p><h>7 6 5 4</h></ph></polygons>";
  const std::size_t begin = text.find("<polylist");
  // The closing tag has 11 characters, so this is the position right after it.
  const std::size_t end = text.find("</polylist>") + 11;
  ASSERT_NE(begin, std::string::npos);
  const std::string holed = text.substr(0, begin) + ph + text.substr(end);
  // The hole takes 2 * 2 from the 100 square metres.
  EXPECT_NEAR(world_area(sound_import(holed, "a.dae").model), 96 * square_inches, 1e-6);
  const std::string strips =
      "<tristrips count=\"1\"><input semantic=\"VERTEX\" source=\"#p-vertices\" "
      "offset=\"0\"/><p>0 1 3 2</p></tristrips><trifans count=\"1\"><input semantic=\"VERTEX\" "
      "source=\"#p-vertices\" offset=\"0\"/><p>4 5 6 7</p></trifans>";
  const std::string stripped = text.substr(0, begin) + strips + text.substr(end);
  const Model model = sound_import(stripped, "a.dae").model;
  // The strip 0 1 3 2 covers the large square with 0 1 3 and 1 2 3, and the fan 4 5 6 7 covers the
  // small one. They overlap, and both count: 100 + 4.
  EXPECT_NEAR(world_area(model), 104 * square_inches, 1e-6);
  // The two triangles of the strip merge into one face, and so do those of the fan.
  EXPECT_EQ(model.root.faces.size(), 2);
}

TEST_F(DaePeers, WeReadWhatAssimpWritesOfOurs) {
  write_ours("ours.dae");
  run("assimp export ours.dae assimp.dae");
  const Model model = sound_import(folder.read("assimp.dae"), "a.dae").model;
  // Compares areas because assimp may divide the faces in another way.
  EXPECT_NEAR(world_area(model), world_area(wall_and_lamps()), 1e-3);
}

TEST(DaeFiles, EveryFileOfTheTestModelsOpensOrFailsInOneLine) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator("/usr/share/assimp/models")) {
    const std::string path = entry.path().string();
    // Lowering the case takes in files that end in ".DAE" as well.
    if (!ascii_lower(path).ends_with(".dae")) continue;
    SCOPED_TRACE(path);
    const auto bytes = read_file_limited(path, kMaxImportFileBytes).value();
    // No access to companion files is given, so textures kept beside a model cannot be found.
    // Either outcome passes: a model that validates, or an error of one line that names the
    // format.
    const IoResult<ImportResult> imported = import_file(bytes, "a.dae");
    if (imported) {
      EXPECT_EQ(refusal_text(validate_model(imported->model)), "");
    } else {
      EXPECT_THAT(imported.error().message(), testing::StartsWith("COLLADA: "));
      EXPECT_THAT(imported.error().message(), testing::Not(HasSubstr("\n")));
    }
  }
}

}  // namespace
}  // namespace qm
