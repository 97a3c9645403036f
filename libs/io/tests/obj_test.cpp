/*
 * Feeds short OBJ and MTL texts to the importer and small models to the exporter, then checks the
 * models, warnings, error texts and written bytes that come back. Reading goes through
 * sound_import where a model is expected, and through import_file with failure_text where a
 * refusal is. OBJ numbers count as metres with Y up by default while the model holds inches with Z
 * up, so expected places are scaled and turned. The writer tests build a Model, call export_file
 * and find the OBJ text in files[0] and the MTL text in files[1].
 */
#include <cmath>
#include <random>
#include <string>

#include "io/export_file.h"
#include "io/file_material.h"
#include "io/import/name_materials.h"
#include "io/tests/importing.h"
#include "model/components/instances.h"
#include "model/core/assign.h"
#include "model/core/face_uv.h"
#include "model/core/texture_images.h"
#include "model/core/walk.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;

const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
constexpr double kMetre = kInchesPerMeter;

// A file point (x, y, z) arrives as (x, -z, y) in metres, so the vertex 1 2 3 gives the corner (1,
// -3, 2) of the box. The face's -3 counts back from the four vertices to the second, and +3 is the
// third. The vertex 9 9 9 belongs to no face and must not widen the bounds. The file states no vt
// or vn lines, yet the face still reads.
TEST(ObjReader, ReadsMetresWithYUpWhateverTheLinesLookLike) {
  const ImportResult read =
      sound_import("\xEF\xBB\xBFv 0 0 0\r\nv 1 0 \\\r\n0 0.5\nv 1 2 3 # top\nv 9 9 9\ng a\nf 1//1 -3/7 +3", "a.obj");
  EXPECT_THAT(model_bounds(read.model), IsBox({0, -3 * kMetre, 0}, {kMetre, 0, 2 * kMetre}));
  EXPECT_EQ(read.model.root.faces.size(), 1);
}

// Builds the same mesh twice, once as plain text and once with random spellings, and expects equal
// models and equal warnings.
TEST(ObjReader, AMeshReadsTheSameHoweverItsStatementsAreSpelt) {
  // Hilly ground of 6 by 6 squares, each as two triangles or, every third, as one bent quad.
  constexpr int kSide = 6;
  // A fixed seed keeps runs repeatable. The order in which function arguments are evaluated is up
  // to the compiler, so the spelt text may differ between builds, but its meaning does not.
  std::mt19937 random(5);
  const auto pick = [&](std::initializer_list<std::string_view> choices) {
    return std::string(choices.begin()[random() % choices.size()]);
  };
  // The no-break space, the ideographic space and the vertical tab must part words just as a plain
  // space does.
  const auto blank = [&] { return pick({" ", "  ", "\t", " \t ", "\u00A0", "\u3000", "\v"}); };
  const auto line_end = [&] { return pick({"\n", "\r\n", " # note\n", "\t\n"}); };
  std::string plain, spelt = "# ground" + line_end() + "o ground" + line_end();
  std::vector<std::string> vertices;
  // Seven by seven points: the last i is 36 + 12 = 48, which makes 49 vertices.
  for (int i = 0; i <= kSide * kSide + 2 * kSide; ++i) {
    const int x = i % (kSide + 1), y = i / (kSide + 1);
    const double height = 0.4 * std::sin(x * 0.9 + y * y * 0.37);
    plain += fmt::format("v {} {} {}\n", x, y, height);
    // Seventeen significant digits give back the same double as the shortest form in the plain
    // text, so the models can be compared exactly. The optional fourth number, which may sit on a
    // continued line, must change nothing. One vt and one vn follow each vertex, so a single index
    // serves for all three lists.
    spelt += fmt::format("v{}{}{}{}{}{:.17g}", blank(), x, blank(), y, blank(), height) + pick({"", " 1.0", " \\\n1"}) +
             line_end() + fmt::format("vt {} {}", x, y) + line_end() + "vn 0 0 1" + line_end();
  }
  // A corner as "v", "v/vt", "v//vn" or "v/vt/vn", counted from the start or back from the end.
  const auto corner = [&](int vertex) {
    const int count = (kSide + 1) * (kSide + 1);
    // With 49 vertices, vertex 49 becomes -1 and vertex 1 becomes -49. This holds because the
    // faces come after the last vertex.
    const std::string index = random() % 2 ? std::to_string(vertex) : std::to_string(vertex - 1 - count);
    return index + pick({"", "/" + index, "//" + index, "/" + index + "/" + index});
  };
  for (int i = 0; i < kSide * kSide; ++i) {
    // Each row has one more vertex than squares, hence the added i / kSide. For i = 7, the second
    // square of the second row, a = 9, b = 10, c = 17 and d = 16.
    const int a = i + i / kSide + 1, b = a + 1, c = a + kSide + 2, d = a + kSide + 1;
    const std::vector<std::vector<int>> faces =
        i % 3 == 0 ? std::vector<std::vector<int>>{{a, b, c, d}} : std::vector<std::vector<int>>{{a, b, c}, {a, c, d}};
    for (const std::vector<int>& face : faces) {
      plain += "f";
      spelt += pick({"f", "fo"});
      for (const int vertex : face) {
        plain += fmt::format(" {}", vertex);
        spelt += blank() + corner(vertex);
      }
      plain += "\n";
      spelt += line_end();
    }
  }
  const ImportResult expected = sound_import(plain, "plain.obj");
  const ImportResult read = sound_import(spelt, "spelt.obj");
  EXPECT_EQ(read.model, expected.model);
  EXPECT_EQ(read.warnings, expected.warnings);
  // Two triangles for each of the 36 squares, 72 in all: the 12 squares written as quads are bent
  // and have to be split.
  EXPECT_EQ(expected.model.root.faces.size(), 2 * kSide * kSide);
}

TEST(ObjReader, LossesAreWarnings) {
  const ImportResult read =
      sound_import("mtllib a.mtl b.mtl\n" + kSquare + "v 1 1 1\nf 1 2 5 4\nf 1 2 2\nl 3 3 5", "a.obj");
  EXPECT_THAT(read.warnings, ElementsAre("material library a.mtl not found", "material library b.mtl not found",
                                         "1 degenerate face(s) skipped", "1 non-planar face(s) split into triangles",
                                         "1 degenerate edge(s) skipped"));
  EXPECT_EQ(read.model.root.faces.size(), 2);
  EXPECT_EQ(read.model.root.edges.size(), 6);
}

TEST(ObjReader, AnOutlineThatBridgesToAHoleIsAFaceWithThatHole) {
  // Around the square, in along a bridge, around the hole the other way, and back along the bridge. The second face
  // repeats the places of the bridge's ends under other numbers.
  const std::string corners = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\nv 3 3 0\nv 3 7 0\nv 7 7 0\nv 7 3 0\n";
  for (const std::string face : {"f 1 2 3 4 1 5 6 7 8 5", "v 0 0 0\nv 3 3 0\nf 1 2 3 4 9 5 6 7 8 10"}) {
    const ImportResult read = sound_import(corners + face, "a.obj");
    // Stops the test here, because begin() is read next and needs a face to be there.
    ASSERT_EQ(read.model.root.faces.size(), 1) << face;
    const auto [id, made] = *read.model.root.faces.begin();
    EXPECT_EQ(made.inner.size(), 1);
    // The square of 10 by 10 less the hole of 4 by 4 leaves 84 square metres.
    EXPECT_NEAR(face_area(read.model.root, id).value(), 84 * kMetre * kMetre, 1e-6);
    EXPECT_TRUE(read.warnings.empty());
  }
}

// Lamp is opened twice, and the second block adds its Tr to the first block's values. Unused is
// left out because no face takes it, while Steel is in no library and gets its look from its name,
// which makes three materials. The empty image costs a warning, but the normal map keeps its name.
TEST(ObjReader, MaterialsComeWithTheirImagesAndMapping) {
  const FileAccess access =
      access_to({{"my lib.mtl", to_bytes("\xEF\xBB\xBFnewmtl Oak plank\nmap_Kd -s 1 1 1 -clamp on maps/wood grain.png\n"
                                         "newmtl Lamp\nKd 1 0.5 0\nKe 2 1 0\nnorm empty.png\n"
                                         "newmtl Unused\nnewmtl Lamp\nTr 0.25\n")},
                 {"maps/wood grain.png", plain_png({10, 20, 30})},
                 {"empty.png", {}}});
  const ImportResult read = sound_import("mtllib my lib.mtl\n" + kSquare +
                                             "v 0 0 1\nvt 0 0\nvt 2 0\nvt 2 3\nusemtl Oak plank\nf 1/1 2/2 3/3\n"
                                             "usemtl Lamp\nf 1 3 4\nusemtl Steel\nf 1 2 5",
                                         "a.obj", access);
  EXPECT_THAT(read.warnings, ElementsAre(testing::StartsWith("texture \"empty.png\": ")));
  ASSERT_EQ(read.model.materials.materials.size(), 3);

  const Material& oak = material_named(read.model, "Oak plank");
  EXPECT_EQ(oak.texture, (Texture{"wood grain.png", kMetre, kMetre, 4, 2}));
  EXPECT_EQ(oak.color, (Rgba8{10, 20, 30}));
  const UvMap map = face_uv((*read.model.root.faces.begin()).second, FaceSide::Front);
  // The third corner, 1 1 0 in the file, lies at (1, 0, 1) metres in the model and carries vt 2 3.
  EXPECT_LT(distance(repeats_at(map, {kMetre, 0, kMetre}, kDefaultRepeat), {2, 3}), 1e-9);

  const Material& lamp = material_named(read.model, "Lamp");
  // Kd 0.5 is 127.5 of 255 and rounds to 128.
  EXPECT_EQ(lamp.color, (Rgba8{255, 128, 0}));
  EXPECT_EQ(lamp.alpha, 0.75f);
  // The largest part of Ke, 2, becomes the strength, and the colour is divided by it: 2 1 0 gives
  // 1 0.5 0.
  EXPECT_EQ(lamp.pbr, (Pbr{.emission = {255, 128, 0}, .emission_strength = 2, .normal_map = "empty.png"}));
  EXPECT_EQ(material_named(read.model, "Steel").pbr.metallic, 1);
}

// The library is 1 MiB of comment, so 1024 mentions reach the limit of 1 GiB exactly and the last
// one passes it. Each mention counts, although the file is the same.
TEST(ObjReader, OneLibraryCannotBeReadWithoutBound) {
  const FileAccess access = access_to({{"a", Bytes(1 << 20, '#')}});
  std::string file;
  for (int i = 0; i < 1025; ++i) file += "mtllib a\n";
  EXPECT_EQ(failure_text(import_file(bytes_of(file), "a.obj", access)),
            "OBJ: material libraries exceeds the limit of 1073741824");
}

// A statement continued over two lines is reported at the line where it starts. The smallest
// 64-bit index is included because it has no positive counterpart, so turning its sign would
// overflow.
TEST(ObjReader, DamageIsNamed) {
  const std::pair<std::string, std::string> cases[]{
      {"", "OBJ: nothing to import"},
      {"f 1 1 1", "OBJ: nothing to import"},
      {"v 1 \\\n2", "OBJ line 5: v needs 3 coordinates"},
      {"v 1 x", "OBJ line 5: bad number x"},
      {"v 1 inf 1e99", "OBJ line 5: coordinate NonFinite"},
      {"v 1 1 1e8", "OBJ line 5: coordinate OutOfRange"},
      {"f 1/1/1 2x 3", "OBJ line 5: bad index 2x"},
      {"f 0 1 2", "OBJ line 5: index 0 out of range (1..=4)"},
      {"f 1 2 -9223372036854775808", "OBJ line 5: index -9223372036854775808 out of range (1..=4)"},
      {"f 1 2", "OBJ line 5: f needs at least 3 vertices"},
      {"l 1", "OBJ line 5: l needs at least 2 vertices"},
  };
  for (const auto& [rest, message] : cases)
    EXPECT_EQ(failure_text(import_file(bytes_of(kSquare + rest), "a.obj")), message);
}

// Words are found whatever their case, and end at an underscore, a space, a digit or a capital, as
// in oldWindow and 2chrome. Window alone gives 0.02, but Window Frame gives 0.7 even when half
// transparent. Fabric and 01 get 0.02 at alpha 0.5.
TEST(NameMaterials, TheWordsOfANameChooseTheShading) {
  const std::tuple<std::string_view, float, float> roughnesses[]{
      {"Pool_Water", 1, 0.05f},    {"Window Frame", 0.5f, 0.7f},  {"oldWindow", 1, 0.02f},
      {"Fabric", 0.5f, 0.02f},     {"01", 0.5f, 0.02f},           {"2chrome", 1, 0.1f},
      {"BRUSHED steel", 1, 0.35f}, {"Galvanised steel", 1, 0.5f}, {"LaquéPlastic", 1, 0.3f},
      {"Painting", 1, 0.7f},
  };
  for (const auto& [name, alpha, roughness] : roughnesses)
    EXPECT_EQ(material_from_name(name, alpha).roughness, roughness) << name;
}

// The ending of a.OBJ picks the format, while the options name the files. Spaces and # become
// underscores in names inside the text, so "my tile" and "my_tile" meet and the second gets _2.
// The leg's face is written with the material of its instance.
TEST(ObjWriter, WritesFacesLinesAndGroups) {
  Model model;
  const ImportOptions as_is{.y_up = false, .unit = LengthUnit::Inch};
  const Entities leg = sound_import(kSquare + "v 1 2 3\nf 1 2 3 4\nl 1 5", "obj", no_companion_files, as_is).model.root;
  ASSERT_OK(add_instance(model, {}, store_definition(model, {.name = "Leg #1", .entities = leg}).value(), {}));
  model.root.instances.at_mut(InstanceId{1}).material = add_material(model.materials, "my tile", {128, 51, 0}).value();
  ASSERT_OK(add_material(model.materials, "my_tile", {255, 255, 255, 204}));

  const auto files = export_file(model, "a.OBJ", {.name = "my house", .unit = LengthUnit::Millimeter}).value();
  ASSERT_THAT(files, ElementsAre(Field(&ExportFile::name, "my house.obj"), Field(&ExportFile::name, "my_house.mtl")));
  EXPECT_EQ(text_of(files[0].bytes),
            "# Quillmere OBJ export (millimetres)\nmtllib my_house.mtl\n"
            "v 0 0 0\nv 25.4 0 0\nv 25.4 0 -25.4\nv 0 0 -25.4\nv 25.4 76.19999999999999 -50.8\n"
            "g Leg__1_1\nusemtl my_tile\nvn 0 1 0\nf 1//1 2//1 3//1 4//1\nl 1 5\n");
  EXPECT_EQ(text_of(files[1].bytes),
            "# Quillmere MTL export\n"
            "\nnewmtl my_tile\nKd 0.501960813999176 0.20000000298023224 0\nd 1\nPr 0.5\nPm 0\nNi 1.5\n"
            "\nnewmtl my_tile_2\nKd 1 1 1\nd 0.800000011920929\nPr 0.5\nPm 0\nNi 1.5\n");
}

TEST(ObjWriter, AFacePaintedOnlyOnItsBackIsWrittenFacingTheWayItShows) {
  Model model;
  const auto corners = rectangle_corners({0, 0}, {1, 1});
  // The corners go in backwards, so the front faces down and the painted back faces up, which is
  // +Y in the file.
  const FaceId face = add_face_outline(model.root, std::vector(corners.rbegin(), corners.rend())).value();
  ASSERT_OK(set_entity_material(model, {}, face, FaceSide::Back, add_material(model.materials, "Lawn", {}).value()));
  const auto files = export_file(model, "plot.obj", {.unit = LengthUnit::Inch}).value();
  EXPECT_THAT(text_of(files[0].bytes), testing::HasSubstr("usemtl Lawn\nvn 0 1 0\nf "));
}

// Stored names lose their folders, leading dots and dashes, and must not meet the exported
// model.obj and model.mtl. A # turns into an underscore, and a name already taken gets a number,
// so a/fine.png has to follow fine.png in the list.
TEST(ObjWriter, AForeignModelCannotChooseWhichFilesAreWritten) {
  const std::pair<std::string, std::string> renames[]{
      {".bashrc", "bashrc.png"},      {"../../up.JPG", "up.JPG"}, {"model.obj", "model.obj.png"},
      {"model.mtl", "model.mtl.png"}, {"-s #1.png", "s _1.png"},  {"fine.png", "fine.png"},
      {"a/fine.png", "fine-2.png"},   {"..", "texture.png"},
  };
  Model model;
  // A new shade for each image makes the bytes differ, so a swapped file would show below.
  for (std::uint8_t shade = 0; const auto& [stored, written] : renames) {
    ASSERT_OK(insert_texture_image(model, stored, plain_png({++shade, 0, 0})));
    const MaterialId id = add_material(model.materials, std::to_string(shade), {}).value();
    ASSERT_OK(set_material_texture(model.materials, id, imported_texture(stored)));
  }
  const auto files = export_file(model, "model.obj").value();
  ASSERT_EQ(files.size(), 2 + std::size(renames));
  for (const auto& [stored, written] : renames) {
    const auto file = std::ranges::find(files, written, &ExportFile::name);
    ASSERT_NE(file, files.end()) << written;
    EXPECT_EQ(file->bytes, *model.texture_images.at(stored));
    EXPECT_THAT(std::string(text_of(files[1].bytes)), HasSubstr("map_Kd " + written + "\n"));
  }
}

}  // namespace
}  // namespace qm
