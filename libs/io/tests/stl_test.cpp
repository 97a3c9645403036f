/*
 * Drives STL export and import and checks what comes back: face counts, areas, volumes, warnings
 * and error texts. Files come from export_file, from literal strings, or from lists of corners
 * that stl_text turns into ASCII STL and import_facets reads in inches. The model keeps lengths in
 * inches, so the numbers in such a list are also the numbers expected in the model. The tests
 * share no state.
 */
#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/parallel.h"
#include "io/export_file.h"
#include "io/tests/importing.h"

namespace qm {
namespace {

using testing::ElementsAre;
using Facets = std::vector<std::vector<Vec3>>;

constexpr ImportOptions kInInches{.unit = LengthUnit::Inch};

std::string stl_text(const Facets& facets) {
  std::string text = "\n SOLID test\n";
  for (const auto& facet : facets) {
    text += "facet normal 0 0 0\r\nouter loop\n";
    for (const Vec3& p : facet) text += fmt::format("vertex {} {} {}\n", p.x, p.y, p.z);
    text += "endloop\nendfacet\n";
  }
  return text + "endsolid";
}

ImportResult import_facets(const Facets& facets) {
  return sound_import(stl_text(facets), "a.stl", no_companion_files, kInInches);
}

/// Unit squares at the marks of a picture.
Facets tiles(const std::vector<std::string>& rows) {
  Facets facets;
  // Rows run towards +y. The double counters hold whole numbers exactly, so neighbouring squares
  // get identical corners along their shared side.
  for (double y = 0; y < rows.size(); ++y) {
    for (double x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') facets.push_back(rectangle_corners({x, y}, {x + 1, y + 1}));
    }
  }
  return facets;
}

TEST(Stl, ABoxComesBackAsSixFacesInEitherForm) {
  Model model;
  add_box(model.root, {}, {1, 2, 3});
  for (const bool ascii : {false, true}) {
    // The imports below name no unit, so a volume of 6 comes back only if they take the file as
    // millimeters, as written here.
    Bytes file = export_file(model, "stl", {.ascii = ascii, .unit = LengthUnit::Millimeter}).value()[0].bytes;
    // A binary file that starts with "solid" must still be recognised as binary. The ASCII file
    // begins with that word already.
    std::ranges::copy(std::string_view("solid"), file.begin());
    const Entities read = sound_import(text_of(file), "a.stl").model.root;
    EXPECT_EQ(read.faces.size(), 6);
    EXPECT_NEAR(signed_volume(read), 6, 1e-5);
    // With these options the triangles stay apart, 6 sides of 2 each, and land in a definition
    // instead of the root. The binary name shows the five overwritten header bytes.
    const Model loose = sound_import(text_of(file), "a.stl", no_companion_files, {false, true}).model;
    EXPECT_EQ(loose.definitions.at(DefinitionId{1}).entities.faces.size(), 12);
    EXPECT_EQ(loose.definitions.at(DefinitionId{1}).name, ascii ? "model" : "solidmere binary STL model");
  }
}

TEST(Stl, AFileHandedOverIsLetGoAndReadTheSame) {
  Model model;
  add_box(model.root, {}, {1, 2, 3});
  for (const bool ascii : {false, true}) {
    Bytes file = export_file(model, "stl", {.ascii = ascii}).value()[0].bytes;
    // This import has to come first, since the next one takes the buffer and leaves it empty.
    const Model kept = import_file(ByteView(file), "a.stl").value().model;
    const Model handed = import_file(std::move(file), "a.stl").value().model;
    EXPECT_TRUE(file.empty()) << ascii;
    EXPECT_TRUE(handed == kept) << ascii;
  }
}

TEST(Stl, TextIsWrittenInTheModelsUnit) {
  Model model = import_facets({{{0, 0, 0}, {6, 0, 0}, {0, 12, 0}}}).model;
  // No unit is given to the export, so it follows the model: 6 inches are written as 0.5 feet.
  model.units.length = LengthUnit::Foot;
  const std::string text(text_of(export_file(model, "stl", {.name = "my héron", .ascii = true}).value()[0].bytes));
  // The space in the name becomes an underscore and the é is dropped. The normal is worked out
  // from the corners, as the imported one was 0 0 0.
  EXPECT_THAT(text, testing::StartsWith("solid my_hron\n  facet normal 0 0 1\n    outer loop\n      vertex "));
  EXPECT_THAT(text, testing::HasSubstr("      vertex 0.5 0 0\n"));
  EXPECT_THAT(text, testing::EndsWith("    endloop\n  endfacet\nendsolid my_hron\n"));
}

TEST(Stl, FlatRegionsBecomeFacesWithOnlyTheirCorners) {
  // Ten squares around a hole give 4 outer and 4 inner corners; the points along straight sides
  // are gone.
  const Entities ring = import_facets(tiles({"####", "#..#", "####"})).model.root;
  EXPECT_EQ(ring.faces.size(), 1);
  EXPECT_EQ(ring.vertices.size(), 8);
  EXPECT_DOUBLE_EQ(total_area(ring), 10);

  // The hole and the notch at the upper right meet at the point (2, 1), so the 7 squares stay as
  // 14 triangles.
  const Entities pinched = import_facets(tiles({"##.", "#.#", "###"})).model.root;
  EXPECT_EQ(pinched.faces.size(), 14) << "an outline that touches itself stays as triangles";
}

TEST(Stl, AGroundIsReadTheSameOnAnyNumberOfThreads) {
  // Terraces and slopes over 3,200 triangles: welded, joined into flat regions and made faces in many runs.
  std::mt19937 draw(5);
  std::vector<std::vector<double>> heights(41, std::vector<double>(41));
  // A fixed seed and a plain remainder, in place of a library distribution, give the same ground
  // with any standard library.
  for (auto& row : heights) std::ranges::generate(row, [&] { return draw() % 4 == 0 ? 0.5 : 0.0; });
  const auto height = [&](int x, int y) { return heights[y][x]; };
  Facets facets;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const auto at = [&](int dx, int dy) { return Vec3{x + dx + 0.0, y + dy + 0.0, height(x + dx, y + dy)}; };
      facets.push_back({at(0, 0), at(1, 0), at(1, 1)});
      facets.push_back({at(0, 0), at(1, 1), at(0, 1)});
    }
  }
  Model alone;
  with_threads(1, [&] { alone = import_facets(facets).model; });
  // Both bounds guard the test itself: some triangles must join and many must stay apart, or the
  // comparison below would prove little.
  EXPECT_GT(alone.root.faces.size(), 100);
  EXPECT_LT(alone.root.faces.size(), facets.size());
  for (const int threads : {2, 8}) {
    with_threads(threads, [&] { EXPECT_TRUE(import_facets(facets).model == alone) << threads; });
  }
}

TEST(Stl, TrianglesJoinOnlyWhenFlatWoundAlikeAndAloneOnTheirEdge) {
  const std::vector<Vec3> first{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  // The cases in order: a corner 0.0009 off the plane still joins, one 0.0011 off does not, a
  // neighbour wound the other way does not, and three triangles on one edge all stay single.
  const std::pair<Facets, std::size_t> cases[]{
      {{first, {{0, 0, 0}, {10, 10, 0}, {0, 10, 0.0009}}}, 1},
      {{first, {{0, 0, 0}, {10, 10, 0}, {0, 10, 0.0011}}}, 2},
      {{first, {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}}}, 2},
      {{first, {{0, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{0, 0, 0}, {10, 10, 0}, {5, 5, 5}}}, 3},
  };
  for (const auto& [facets, faces] : cases) EXPECT_EQ(import_facets(facets).model.root.faces.size(), faces);
}

TEST(Stl, AFineCurveIsNotTakenForAStraightSide) {
  std::vector<Vec3> fan{{0, 0, 0}};
  // Neighbouring chords are nearly in line, so dropping corners by comparing each with its
  // neighbours alone could eat the whole arc and leave a triangle of area 8 instead of about
  // 12.57. The 1002 corners stay below the limit of 1024 per facet.
  for (int i = 0; i <= 1000; ++i) fan.push_back({std::cos(i * kPi / 2000) * 4, std::sin(i * kPi / 2000) * 4, 0});
  EXPECT_NEAR(total_area(import_facets({fan}).model.root), 4 * kPi, 1e-3);
}

TEST(Stl, RepeatsGoSilentlyAndCollapsedTrianglesAreCounted) {
  const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  // The second triangle repeats the first in reverse and is dropped without a word. The third has
  // two corners 0.0005 apart and the fourth has all corners in line; these make up the count of 2.
  const ImportResult read = import_facets({{a, b, c}, {c, b, a}, {a, b, {1, 0.0005, 0}}, {a, b, {2, 0, 0}}});
  EXPECT_NEAR(total_area(read.model.root), 0.5, 1e-9);
  EXPECT_THAT(read.warnings, ElementsAre("2 degenerate face(s) skipped"));
}

TEST(Stl, DamageIsNamed) {
  // Lines count from 1 and include blank ones, while triangles count from 0: the fourth corner of
  // a facet first appears in triangle 1. The 84 bytes are a full binary header with a count of
  // zero, so the size fits but there is nothing to read. A fourth number after a vertex raises no
  // error of its own.
  const std::pair<std::string, std::string> cases[]{
      {"", "STL: neither a binary STL (size does not match the triangle count) nor an ASCII STL (no 'solid')"},
      {std::string(84, '\0'), "STL: nothing to import"},
      {"solid\n\n\nvertex 1 2 3", "STL line 4: vertex outside 'outer loop'"},
      {"solid\nouter\nvertex 1 2", "STL line 3: vertex needs 3 coordinates"},
      {"solid\nouter\nvertex 1 2 x", "STL line 3: bad number \"x\""},
      {"solid\nouter\nvertex 1 2 3 4\nendloop", "STL line 4: facet with fewer than 3 vertices"},
      {"solid\nColour 1", "STL line 2: unexpected keyword \"colour\""},
      {"solid\nouter", "STL: file ends inside a facet"},
      {stl_text({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, NAN, 0}}}), "STL: triangle 1: NonFinite coordinate"},
      {stl_text({{{0, 0, 0}, {1, 0, 0}, {1e11, 1, 0}}}), "STL: triangle 0: OutOfRange coordinate"},
      {stl_text({std::vector<Vec3>(1025)}), "STL line 1029: vertices per facet exceeds the limit of 1024"},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(failure_text(import_file(bytes_of(file), "a.stl")), message);
}

}  // namespace
}  // namespace qm
