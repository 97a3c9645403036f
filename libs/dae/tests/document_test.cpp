/*
 * Checks the COLLADA reader and writer from outside: fragments of XML are wrapped into whole
 * documents, read, and the resulting structs or formatted errors are compared. Small helpers build
 * the text and turn a failure into one string, where an empty string means success. The reader
 * tests cover primitives, sources, materials, transforms and the limits on size and nesting, and
 * one test calls the list parsers directly. The writer tests share one sample document, write it,
 * look for pieces of the text and read that text back, so they lean on the reader as well.
 */
#include <array>
#include <random>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/number_text.h"
#include "base/text.h"
#include "dae/read_dae.h"
#include "dae/read_values.h"
#include "dae/write_dae.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

// Accepts the same five bytes as is_list_separator. The list test uses it to step back from a
// separator to a byte that belongs to a token.
bool is_separator_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The body is inserted as it stands, with nothing escaped, so it must already be well-formed XML.
// Braces inside it do no harm, because only the format string is scanned for them.
std::string collada(std::string_view body) {
  return fmt::format("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">{}</COLLADA>",
                     body);
}

// An empty result means that the text was read, so comparing with "" asserts success. The read
// uses the default options, limits included.
std::string read_error(std::string_view text) {
  const DaeResult<DaeDocument> document = read_dae(bytes_of(text));
  return document ? "" : fmt_dae_error(document.error());
}

/// A mesh of four positions (a unit square) and the given primitive.
std::string mesh_with(std::string_view primitive) {
  // The source and the vertices are children 0 and 1 of the mesh, so the first primitive put in
  // here is child 2. That is where the [2] in expected paths such as /triangles[2] comes from.
  // Valid position indices are 0 to 3.
  return fmt::format(R"(<library_geometries><geometry id="G"><mesh>
    <source id="P"><float_array id="PA" count="12">0 0 0 1 0 0 1 1 0 0 1 0</float_array>
      <technique_common><accessor source="#PA" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>{}</mesh></geometry></library_geometries>)",
                     primitive);
}

// The reference points into the document, which must outlive it. A primitive that holds lines
// makes std::get throw, and a geometry or primitive that does not exist makes at() throw, so a
// wrong shape fails the test instead of reading garbage.
const DaePolygons& polygons_of(const DaeDocument& document, std::size_t primitive = 0) {
  return std::get<DaePolygons>(document.geometries.at(0).primitives.at(primitive).shape);
}

// Keeps the position index of each outer corner alone: holes, normals and texture coordinates are
// not compared through this.
std::vector<std::vector<std::uint32_t>> corners(const DaePolygons& polygons) {
  std::vector<std::vector<std::uint32_t>> all;
  for (const DaePolygons::Polygon polygon : polygons) {
    auto& loop = all.emplace_back();
    for (const DaeVertex& v : polygon.outer) loop.push_back(v.position);
  }
  return all;
}

TEST(DaeReader, ReadsEveryPrimitiveAsPolygonsOrSegments) {
  const std::string primitives = R"(<triangles count="2"><input semantic="VERTEX" source="#V" offset="0"/>
      <p>0 1 2 0 2 3</p></triangles>
    <polylist count="3"><input semantic="VERTEX" source="#V" offset="0"/><vcount>4 2 3</vcount>
      <p>0 1 2 3 0 1 0 1 2</p></polylist>
    <polygons count="2"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3</p>
      <ph><p>0 1 2 3</p><h>0 1 2</h><h>0 1</h></ph></polygons>
    <tristrips><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3 0</p></tristrips>
    <trifans><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3 0</p></trifans>
    <linestrips><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></linestrips>)";
  const DaeResult<DaeDocument> read = read_dae(bytes_of(collada(mesh_with(primitives))));
  ASSERT_TRUE(read) << fmt_dae_error(read.error());
  const DaeDocument& document = *read;
  using C = std::vector<std::vector<std::uint32_t>>;
  EXPECT_EQ(corners(polygons_of(document, 0)), (C{{0, 1, 2}, {0, 2, 3}}));
  // The run of two corners makes no polygon but still uses up its indices: 4 2 3 splits the list
  // into 0 1 2 3, then 0 1, then 0 1 2. If the short run were skipped without moving on, the last
  // polygon would start at the wrong index.
  EXPECT_EQ(corners(polygons_of(document, 1)), (C{{0, 1, 2, 3}, {0, 1, 2}}));
  // The second polygon is the one from <ph>. Its hole 0 1 has fewer than three corners and is
  // dropped, which leaves the hole 0 1 2.
  EXPECT_EQ(polygons_of(document, 2)[1].holes.size(), 1);
  // Each second triangle of a strip swaps its first two corners to keep the winding: corners 1 2 3
  // come out as 2 1 3.
  EXPECT_EQ(corners(polygons_of(document, 3)), (C{{0, 1, 2}, {2, 1, 3}, {2, 3, 0}}));
  // A fan keeps its first corner and moves along the rest. The last triangle, 0 3 0, repeats a
  // corner and is kept all the same.
  EXPECT_EQ(corners(polygons_of(document, 4)), (C{{0, 1, 2}, {0, 2, 3}, {0, 3, 0}}));
  EXPECT_THAT(std::get<DaeLines>(document.geometries[0].primitives[5].shape),
              ElementsAre(DaeSegment{0, 1}, DaeSegment{1, 2}));
}

TEST(DaeReader, StopsAsSoonAsTheMeshesHoldMorePrimitivesThanAllowed) {
  // Each kind of primitive with the polygons or segments it makes: a strip or fan one a corner past the second, a
  // polylist's runs of three corners or more, a polygons element's loops of three or more.
  const std::pair<std::string_view, std::uint64_t> kinds[]{
      {R"(<triangles><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 0 2 3</p></triangles>)", 2},
      {R"(<polylist><input semantic="VERTEX" source="#V" offset="0"/><vcount>4 2 3</vcount><p>0 1 2 3 0 1 0 1 2</p>
        </polylist>)",
       2},
      {R"(<polygons><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3</p><p>0 1</p>
        <ph><p>0 1 2 3</p><h>0 1 2</h></ph></polygons>)",
       2},
      {R"(<tristrips><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3 0</p><p>0 1</p><p>3 2 1</p>
        </tristrips>)",
       4},
      {R"(<trifans><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2 3 0</p><p>1 2 3</p></trifans>)", 4},
      {R"(<lines><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 1 2 2 3</p></lines>)", 3},
      {R"(<linestrips><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p><p>3</p><p>3 0</p></linestrips>)",
       3},
  };
  // Returns the error as text, or an empty string when the document fits the limit. The other
  // options keep their defaults.
  const auto read_within = [](const std::string& text, std::uint64_t limit) {
    const DaeResult<DaeDocument> document = read_dae(bytes_of(text), {.max_primitives = limit});
    return document ? "" : fmt_dae_error(document.error());
  };
  std::string all;
  std::uint64_t total = 0;
  for (const auto& [primitive, made] : kinds) {
    const std::string text = collada(mesh_with(primitive));
    // A count equal to the limit is still allowed; one less, just below, must fail. The pair pins
    // the boundary from both sides.
    EXPECT_EQ(read_within(text, made), "") << primitive;
    EXPECT_THAT(read_within(text, made - 1),
                MatchesRegex(fmt::format(".*/mesh/[a-z]+\\[2\\]: primitives exceeds the limit of {}", made - 1)))
        << primitive;
    // Gathers the seven primitives into one mesh, where they become children 2 to 8, and adds up
    // what they make: 2 + 2 + 2 + 4 + 4 + 3 + 3 = 20.
    all += primitive;
    total += made;
  }
  // The limit holds for the whole document, geometries and primitives together.
  const std::string one = mesh_with(all);
  std::string two = one;
  // Only the geometry gets a new id. The ids inside its mesh stay doubled, which does not matter
  // here: both meshes hold the same values, so a reference reads the same whichever one it finds.
  two.replace(two.find("id=\"G\""), 6, "id=\"H\"");
  // The opening tag goes from the second copy and, below, the closing tag from the first, so that
  // both geometries stand in one library element.
  two.replace(0, std::string_view("<library_geometries>").size(), "");
  const std::string both = collada(one.substr(0, one.size() - std::string_view("</library_geometries>").size()) + two);
  // Both geometries together make 40. With a limit of 39 the count is passed only in the last
  // primitive of the second geometry, linestrips[8] of H, which shows that counting does not start
  // again for each geometry.
  EXPECT_EQ(read_within(both, 2 * total), "");
  EXPECT_THAT(read_within(both, 2 * total - 1), HasSubstr("geometry[@id='H']/mesh/linestrips[8]: primitives exceeds"));
  EXPECT_EQ(read_error(both), "");
}

TEST(DaeValues, AListHoldsWhatItsTokensSay) {
  // Long enough to be read in many pieces, with runs of every separator across eight-byte words.
  std::mt19937_64 random(5);
  // The fixed seed makes each run build the same list for a given standard library.
  std::string text;
  std::vector<double> expected;
  while (text.size() < 3'000'000) {
    // A whole number from -100000 to 99999, with a fraction about two times in three and an
    // exponent about one time in nine, such as -512.7e2. The order in which the operands draw
    // their random numbers is not fixed, but the expected value comes from the finished token, so
    // it cannot disagree with the text.
    const std::string token = std::to_string(static_cast<int>(random() % 200'000) - 100'000) +
                              (random() % 3 ? "." + std::to_string(random() % 1000) : "") + (random() % 9 ? "" : "e2");
    expected.push_back(parse_double(token).value());
    text += token;
    // One to twelve separators, since k starts at 0 to 11 and the loop runs down through 0. At
    // least one is needed, or two tokens would run together. The string has nine characters, which
    // the remainder must match.
    for (int k = static_cast<int>(random() % 12); k >= 0; --k) text += " \t\n\f\r    "[random() % 9];
  }
  const std::vector<double> read = parse_float_list(text, "/list").value();
  // Compared exactly, not within a tolerance: the quick way through the list must give the very
  // double that parse_double gives for the same token.
  EXPECT_EQ(read, expected);
  // A byte below a space that is no separator belongs to its token, wherever it stands in a word.
  for (std::size_t at : {text.size() / 2, text.size() / 2 + 3, text.size() - 2}) {
    // Each position gets a fresh copy, so only one byte is ever wrong. The position may fall on a
    // separator, in which case it moves back to the last byte of the token before it.
    std::string bad = text;
    while (is_separator_byte(bad[at])) --at;
    // A vertical tab lies below the space, so it passes the first comparison in is_list_separator,
    // and only the mask tells it apart from the real separators.
    bad[at] = '\v';
    EXPECT_THAT(fmt_dae_error(parse_float_list(bad, "/list").error()), HasSubstr("/list: invalid number"));
  }
  // The tokens are 1, 2\v3 and 4, and the middle one is no number. Here the type of the error is
  // checked, not its text.
  EXPECT_THAT(parse_index_list("1 2\v3 4", "/p").error(), testing::VariantWith<DaeInvalidNumber>(testing::_));
}

TEST(DaeReader, ASourceReadsAsItsArrayAndAccessorSayWhereverItsValuesGo) {
  // A triangle of positions from an array of `count` values, `accessor` vectors taken from it.
  const auto triangle = [](std::string_view values, std::string_view count, std::string_view accessor) {
    // All three arguments go in as text, so a count can also be a word or have spaces around it.
    // The stride is fixed at 3, so an accessor of n vectors needs 3n values.
    return collada(fmt::format(R"(<library_geometries><geometry id="G"><mesh>
      <source id="P"><float_array id="PA" count="{}">{}</float_array><technique_common>
      <accessor source="#PA" count="{}" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>
      <param name="Z" type="float"/></accessor></technique_common></source>
      <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></triangles>
      </mesh></geometry></library_geometries>)",
                               count, values, accessor));
  };
  // The path follows the references by which the source was reached, through the vertices and
  // their input, and not the place of the source under the mesh. Errors in the array and in the
  // accessor both hang from it.
  const std::string source =
      "/COLLADA/library_geometries/geometry[@id='G']/mesh/vertices[@id='V']/input/source[@id='P']";
  const std::string array = source + "/float_array[@id='PA']";

  const struct {
    std::string values;
    std::string count;
    std::string accessor;
    // The whole message, or empty where the read must succeed. In the last case 3 times
    // 6148914691236517206 is 2^64 + 2, which would wrap to 2 and match the array; the message
    // shows the product held at 2^64 - 1 instead.
    std::string error;
  } cases[]{
      {"1 2 3 4 5 6 7 8 9", "9", "3", ""},
      {"1 2 3 4 5 6 7 8 9", " 9 ", "3", ""},
      // Past the accessor's reach a value is read but not checked.
      {"1 2 3 4 5 6 7 8 9 nan 1 1", "12", "3", ""},
      {"1 2 3 4 5 6 7 8 9 10", "9", "3", array + ": count mismatch: expected 9, found 10"},
      {"1 2 3 4 5 6 7 8", "9", "3", array + ": count mismatch: expected 9, found 8"},
      {"1 2 3 4 x 6 7 8 9 10", "9", "3", array + ": invalid number \"x\""},
      {"1 2 3 4 1e16 6 7 8 9", "9", "3", array + ": value array element is not finite or out of range"},
      {"1 2 3 4 5 6 7 8 9", "nine", "3", array + ": invalid number \"nine\""},
      {"1 2 3 4 5 6 7 8 9", "9", "4", source + "/technique_common/accessor: count mismatch: expected 12, found 9"},
      // The array's values, then its count, then the accessor: an unreadable accessor fails last.
      {"1 2 3 4 x 6 7 8 9", "9", "three", array + ": invalid number \"x\""},
      {"1 2 3 4 5 6 7 8 9", "nine", "three", array + ": invalid number \"nine\""},
      {"1 2 3 4 5 6 7 8", "9", "three", array + ": count mismatch: expected 9, found 8"},
      {"1 2 3 4 5 6 7 8 9", "9", "three", source + "/technique_common/accessor: invalid number \"three\""},
      // Vectors whose number of values wraps past 2^64 to the array's count are no whole array.
      {"1 2", "2", "6148914691236517206",
       source + "/technique_common/accessor: count mismatch: expected 18446744073709551615, found 2"},
  };
  for (const auto& [values, count, accessor, error] : cases) {
    const DaeResult<DaeDocument> document = read_dae(bytes_of(triangle(values, count, accessor)));
    EXPECT_EQ(document ? "" : fmt_dae_error(document.error()), error) << values << " / " << count;
    // A refused document ends here. The cases that go on all describe the same three positions, so
    // one expectation serves them.
    if (!document) continue;
    EXPECT_THAT(document->geometries[0].positions, ElementsAre(Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{7, 8, 9}));
    // The option concerns normals only, so positions must come out the same without them.
    const DaeDocument dropped = read_dae(bytes_of(triangle(values, count, accessor)), {.keep_normals = false}).value();
    EXPECT_EQ(dropped.geometries[0].positions, document->geometries[0].positions);
  }
}

TEST(DaeReader, AnAccessorTakesItsComponentsOutOfEachStrideAndChecksThemAlone) {
  // Positions of stride 4 whose second param has no name, normals of stride 3 from offset 2 without params: the
  // values outside the accessors' reach, nan among them, are never checked.
  const auto document = [](std::string_view normals) {
    // Each group of four gives one position: from 1 nan 2 3 the unnamed second param skips the nan
    // and leaves (1, 2, 3). The normals need 2 + 2 * 3 = 8 values, just what their array declares.
    return collada(fmt::format(R"(<library_geometries><geometry id="G"><mesh>
      <source id="P"><float_array id="PA" count="12">1 nan 2 3 4 nan 5 6 7 nan 8 9</float_array><technique_common>
      <accessor source="#PA" count="3" stride="4"><param name="X" type="float"/><param type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
      <source id="N"><float_array id="NA" count="8">{}</float_array><technique_common>
      <accessor source="#NA" count="2" offset="2" stride="3"/></technique_common></source>
      <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
      <triangles count="1"><input semantic="VERTEX" source="#V" offset="0"/>
      <input semantic="NORMAL" source="#N" offset="1"/><p>0 0 1 1 2 0</p></triangles>
      </mesh></geometry></library_geometries>)",
                               normals));
  };
  // The two leading nan lie before the offset. The vectors start at the third value: 0 0 1, then 0
  // 1 0.
  const std::string sound = document("nan nan 0 0 1 0 1 0");
  for (const bool keep : {true, false}) {
    const DaeDocument read = read_dae(bytes_of(sound), {.keep_normals = keep}).value();
    EXPECT_THAT(read.geometries[0].positions, ElementsAre(Vec3{1, 2, 3}, Vec3{4, 5, 6}, Vec3{7, 8, 9}));
    if (keep) {
      EXPECT_THAT(read.geometries[0].normals, ElementsAre(Vec3{0, 0, 1}, Vec3{0, 1, 0}));
    }
    // The seventh value is now nan. It is the y of the second normal, so within the accessor's
    // reach, and must be refused whether or not normals are kept.
    const DaeResult<DaeDocument> bad = read_dae(bytes_of(document("nan nan 0 0 1 0 nan 0")), {.keep_normals = keep});
    ASSERT_FALSE(bad);
    EXPECT_THAT(fmt_dae_error(bad.error()),
                HasSubstr("/float_array[@id='NA']: value array element is not finite or out of range"));
  }
}

TEST(DaeReader, NormalsThatAreNotKeptAreCheckedAllTheSame) {
  // The indices come in pairs, position then normal, as the offsets 0 and 1 say. There are two
  // normals, so 0 and 1 are the valid normal indices.
  const auto with_normals = [](std::string_view values, std::string_view indices) {
    return collada(mesh_with(fmt::format(
        R"(<source id="N"><float_array id="NA" count="6">{}</float_array><technique_common>
        <accessor source="#NA" count="2" stride="3"><param name="X" type="float"/><param name="Y" type="float"/>
        <param name="Z" type="float"/></accessor></technique_common></source>
        <triangles count="1"><input semantic="VERTEX" source="#V" offset="0"/>
        <input semantic="NORMAL" source="#N" offset="1"/><p>{}</p></triangles>)",
        values, indices)));
  };
  const auto read = [](const std::string& text, bool keep) {
    const DaeResult<DaeDocument> document = read_dae(bytes_of(text), {.keep_normals = keep});
    return document ? std::string() : fmt_dae_error(document.error());
  };
  const std::string sound = with_normals("0 0 1 0 1 0", "0 0 1 1 2 0");
  const DaeDocument kept = read_dae(bytes_of(sound)).value();
  const DaeDocument dropped = read_dae(bytes_of(sound), {.keep_normals = false}).value();
  EXPECT_EQ(kept.geometries[0].normals.size(), 2);
  // The second pair of 0 0 1 1 2 0 is position 1 with normal 1. With normals dropped, the same
  // corner below keeps only its position and the other members keep their defaults.
  EXPECT_EQ(polygons_of(kept)[0].outer[1], (DaeVertex{1, 1}));
  EXPECT_TRUE(dropped.geometries[0].normals.empty());
  EXPECT_EQ(polygons_of(dropped)[0].outer[1], (DaeVertex{1}));
  // The three faults are a value that is not finite, a token that is no number, and a normal index
  // of 2 where only two normals exist.
  for (const std::string& text : {with_normals("0 0 1 0 nan 0", "0 0 1 1 2 0"), with_normals("0 0 1 0 x 0", "0 0"),
                                  with_normals("0 0 1 0 1 0", "0 0 1 2 2 0")}) {
    EXPECT_NE(read(text, true), "");
    // Compares the two messages with each other instead of with a fixed text: dropping normals may
    // save memory, but must not change which error is reported. The line before makes sure that
    // there is an error at all.
    EXPECT_EQ(read(text, false), read(text, true));
  }
}

TEST(DaeReader, ReadsMaterialsThroughTheirEffectsAndNodesWithTheirTransforms) {
  const std::string body = R"(<asset><unit name="inch" meter="0.0254"/><up_axis> Z_UP </up_axis></asset>
    <library_images><image id="I"><init_from>maps/Brick%20Wall.png</init_from></image></library_images>
    <library_effects><effect id="E"><profile_COMMON>
      <newparam sid="surf"><surface type="2D"><init_from>I</init_from></surface></newparam>
      <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
      <technique sid="t"><phong><diffuse><texture texture="samp" texcoord="UV"/></diffuse>
        <transparent opaque="RGB_ZERO"><color>1 1 1</color></transparent>
        <transparency><float>0.25</float></transparency></phong></technique></profile_COMMON></effect>
    <effect id="F"><profile_COMMON><technique sid="t"><constant><emission><color>0.5 0.5 0.5</color></emission>
      </constant></technique></profile_COMMON></effect></library_effects>
    <library_materials><material id="M" name="Brick"><instance_effect url="#E"/><extra>
      <technique profile="Quillmere"><param name="name">Red brick</param></technique></extra></material>
      <material id="N"><instance_effect url="#F"/></material><material id="M"/></library_materials>
    <library_nodes><node id="Lamp" name="Lamp_1"><extra><technique profile="Quillmere"><param name="glue_to">any</param>
      <param name="name">Lamp 1</param></technique></extra></node></library_nodes>
    <library_visual_scenes><visual_scene id="S"><node id="A"><translate>1 2 3</translate><rotate>0 0 1 90</rotate>
      <instance_node url="#Lamp"/><node id="A"/></node></visual_scene></library_visual_scenes>
    <scene><instance_visual_scene url="#S"/></scene>)";
  const DaeDocument document = read_dae(bytes_of(collada(body))).value();
  EXPECT_EQ(document.unit_name, "inch");
  EXPECT_EQ(document.unit_meter, 0.0254);
  // The element's text has a space on each side, which the reader must pass over.
  EXPECT_EQ(document.up_axis, DaeUpAxis::Z);
  // The path is percent-decoded on reading: %20 becomes a space.
  EXPECT_EQ(document.images.at(0).path, "maps/Brick Wall.png");
  // Three material elements give two materials: the last repeats the id M, and the first of an id
  // wins.
  ASSERT_EQ(document.materials.size(), 2);
  const DaeMaterial& brick = document.materials[0];
  // A name is its element's name attribute, whatever an extra technique holds.
  EXPECT_EQ(brick.name, "Brick");
  EXPECT_EQ(brick.shading, DaeShading::Phong);
  // The texture names a sampler, the sampler a surface and the surface the image, so samp leads
  // through surf to I. What is kept is the image's id, not the name of a param.
  EXPECT_EQ(brick.diffuse, DaeColorOrTexture(DaeTexture{"I"}));
  EXPECT_EQ(brick.opaque, DaeOpaque::RgbZero);
  EXPECT_EQ(brick.transparency, 0.25);
  // A constant effect has no diffuse colour, so its emission takes that place. A colour of three
  // numbers gets an alpha of 1.
  EXPECT_EQ(document.materials[1].diffuse, DaeColorOrTexture(DaeColor{0.5, 0.5, 0.5, 1}));

  const DaeNode& a = document.scene_nodes.at(0);
  // Translated after turning: (1, 0, 0) goes to (1, 3, 3).
  const DaeMatrix& m = a.matrix;
  // The matrix is stored by columns: the image of the x axis is in elements 0 to 2 and the
  // translation in 12 to 14. A tolerance is needed because the turn by 90 degrees goes through
  // sine and cosine.
  EXPECT_NEAR(m[0] * 1 + m[12], 1, 1e-12);
  EXPECT_NEAR(m[1] * 1 + m[13], 3, 1e-12);
  EXPECT_NEAR(m[2] * 1 + m[14], 3, 1e-12);
  EXPECT_EQ(a.instance_nodes.at(0).node, "Lamp");
  // The child repeats its parent's id A, which is already taken, so the child is kept but has no
  // id.
  EXPECT_FALSE(a.children.at(0).id);
  const DaeNode& lamp = document.library_nodes.at(0);
  EXPECT_EQ(lamp.name, "Lamp_1");
  ASSERT_EQ(lamp.extra_params.size(), 2);
  EXPECT_EQ(lamp.extra_params[0].value, "any");
  EXPECT_EQ(lamp.extra_params[1].name, "name");
  EXPECT_EQ(lamp.extra_params[1].value, "Lamp 1");
}

TEST(DaeReader, ALookAtPlacesTheNodeAtItsEyeLookingAtItsInterestWithItsUpUpward) {
  const std::string body = R"(<library_visual_scenes><visual_scene id="S">
      <node id="A"><lookat>3 0 0  0 0 0  0 0 1</lookat></node>
      <node id="B"><lookat>1 2 3  1 2 3  0 0 1</lookat></node></visual_scene></library_visual_scenes>
    <scene><instance_visual_scene url="#S"/></scene>)";
  const DaeDocument document = read_dae(bytes_of(collada(body))).value();
  // Where the node's matrix carries a point of its own.
  const auto carried = [](const DaeMatrix& m, double x, double y, double z) {
    // Multiplies a point by a matrix stored by columns: each row takes every fourth element, and
    // the last one of the row is the translation.
    return std::array{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                      m[2] * x + m[6] * y + m[10] * z + m[14]};
  };
  const DaeMatrix& a = document.scene_nodes.at(0).matrix;
  // The node looks down its own -z: three ahead of the eye is the interest, and its y is the world's up.
  const std::array<std::array<double, 3>, 3> points{carried(a, 0, 0, 0), carried(a, 0, 0, -3), carried(a, 0, 1, 0)};
  // The eye, the interest and the point one unit above the eye. With the eye at x = 3 looking at
  // the origin, three steps along -z end at 0, 0, 0.
  const std::array<std::array<double, 3>, 3> expected{{{3, 0, 0}, {0, 0, 0}, {3, 0, 1}}};
  for (std::size_t i = 0; i < points.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(points[i][k], expected[i][k], 1e-12) << i << ", " << k;
  }
  // An eye on its interest has no direction to look in: the node only moves there.
  const DaeMatrix& b = document.scene_nodes.at(1).matrix;
  // An exact comparison works here, as no direction is computed: the matrix is the identity with
  // the eye, 1 2 3, as its translation.
  EXPECT_EQ(b, (DaeMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
}

TEST(DaeReader, RefusesWhatDoesNotAddUpInOneLine) {
  // The one input that the cases below share. Its offset of 0 and the lack of others mean that
  // each index is a corner of its own.
  const std::string v = R"(<input semantic="VERTEX" source="#V" offset="0"/>)";
  const std::string path = "/COLLADA/library_geometries/geometry[@id='G']/mesh";
  const struct {
    std::string text;
    std::string error;
  } cases[]{
      {"<collada/>", "root element is <collada>, expected <COLLADA>"},
      {collada(R"(<asset><unit meter="0"/></asset>)"),
       "/COLLADA/asset/unit: value unit meter is not finite or out of range"},
      {collada(R"(<asset><unit meter="abc"/></asset>)"), "/COLLADA/asset/unit: invalid number \"abc\""},
      {collada(mesh_with("<triangles count=\"3\">" + v + "<p>0 1 2 0 2 3</p></triangles>")),
       path + "/triangles[2]: count mismatch: expected 3, found 2"},
      {collada(mesh_with("<polylist>" + v + "<vcount>4 4</vcount><p>0 1 2 3 0 1 2</p></polylist>")),
       path + "/polylist[2]/vcount: count mismatch: expected 8, found 7"},
      {collada(mesh_with("<lines><input semantic=\"VERTEX\" source=\"#V\" offset=\"64\"/></lines>")),
       path + "/lines[2]/input: input offset 64 is too large"},
      {collada(mesh_with("<lines>" + v + "<p>0 4</p></lines>")), path + "/lines[2]: index 4 out of range (length 4)"},
      {collada(mesh_with("<polygons>" + v + "<ph><h>0 1 2</h></ph></polygons>")),
       path + "/polygons[2]/ph: missing <p>"},
      {collada(mesh_with("<lines><input semantic=\"NORMAL\" source=\"#P\" offset=\"0\"/></lines>")),
       path + "/lines[2]: missing VERTEX input with POSITION"},
      {collada(R"(<library_materials><material id="M"><instance_effect url="#nothing"/></material>
                  </library_materials>)"),
       "/COLLADA/library_materials/material[@id='M']/instance_effect: unresolved reference \"#nothing\""},
      {collada(R"(<library_nodes><node id="A"><node><instance_node url="#A"/></node></node></library_nodes>)"),
       "node A: instance_node cycle through node \"A\""},
  };
  // The whole message must match, path included. In the last case the instance sits in a child of
  // A and points back up to A, so a cycle is found through an ancestor and not just through a node
  // that instances itself. Its message names the node instead of a path.
  for (const auto& [text, error] : cases) EXPECT_EQ(read_error(text), error);
}

TEST(DaeReader, GeometriesThatShareOneSourceCopyNoMoreThanTheTextHolds) {
  std::string floats;
  // One digit and one space for each value, so the 3000 numbers take 6000 characters.
  for (int i = 0; i < 3000; ++i) floats += fmt::format("{} ", i % 10);
  const auto geometries = [&](int sharing) {
    std::string text = fmt::format(R"(<library_geometries><geometry id="G0"><mesh><source id="P">
      <float_array id="PA" count="3000">{}</float_array><technique_common><accessor source="#PA" count="1000" stride="3">
      <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor>
      </technique_common></source><vertices id="V0"><input semantic="POSITION" source="#P"/></vertices></mesh>
      </geometry>)",
                                   floats);
    // Each sharing geometry has vertices of its own that point at the source P in the first
    // geometry. It costs a few hundred characters of text, yet reading it copies 3000 more values.
    for (int i = 1; i <= sharing; ++i) {
      text += fmt::format(R"(<geometry id="G{}"><mesh><vertices id="V{}"><input semantic="POSITION" source="#P"/>
        </vertices><triangles count="1"><input semantic="VERTEX" source="#V{}" offset="0"/><p>0 1 2</p></triangles>
        </mesh></geometry>)",
                          i, i, i);
    }
    return collada(text + "</library_geometries>");
  };
  const DaeResult<DaeDocument> shared = read_dae(bytes_of(geometries(1)));
  ASSERT_TRUE(shared);
  EXPECT_EQ(shared->geometries.at(1).positions.size(), 1000);
  // Twenty sharers ask for 60000 values out of an array of 3000. The reader must stop on the total
  // of values read, since no single geometry is too large.
  EXPECT_THAT(read_error(geometries(20)), HasSubstr("values read exceeds the limit of"));
}

TEST(DaeReader, InstancesNestAtMost64Deep) {
  // Builds nodes n0 to n{length}, each but the last instancing the next, so length is the number
  // of links and there is one node more than that.
  const auto chain = [](int length) {
    std::string nodes;
    for (int i = 0; i < length; ++i) {
      nodes += fmt::format(R"(<node id="n{}"><instance_node url="#n{}"/></node>)", i, i + 1);
    }
    return collada("<library_nodes>" + nodes + fmt::format(R"(<node id="n{}"/>)", length) + "</library_nodes>");
  };
  // The boundary from both sides: 64 links are accepted, and the 65th is refused.
  EXPECT_EQ(read_error(chain(64)), "");
  EXPECT_THAT(read_error(chain(65)), HasSubstr("nesting deeper than 64"));
}

// Holds names, ids and numbers that cannot go into a file unchanged, next to plain ones. Each call
// builds a new document, so a test can alter its copy without touching another's.
DaeDocument sample_document() {
  DaeDocument document;
  document.unit_name = "inch";
  document.unit_meter = 0.0254;
  document.up_axis = DaeUpAxis::Z;
  // The image and the first material below share the id Oak Door, and ids in a file must differ,
  // so the writer has to rename one. The space is not allowed in an id either.
  document.images.push_back({"Oak Door", "my tex/é.png"});
  document.materials.push_back({.id = "Oak Door", .name = "Oak\x01 door", .diffuse = DaeTexture{"Oak Door"}});
  document.materials.push_back(
      {.id = "glass", .diffuse = DaeColor{0, 0.5, 1, 1}, .transparent = DaeColor{1, 1, 1, 0.5}, .transparency = 1.0});
  DaeGeometry geometry{"geometry-root"};
  // The fifth position is used by the line segment alone. Its x is a negative zero, which the
  // writer must put down as a plain 0.
  geometry.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-0.0, 2, 0}};
  geometry.normals = {{0, 0, 1}};
  geometry.texcoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<DaeVertex> square;
  // Corner i takes position i, the one normal 0 and texture coordinate i, so the three indices of
  // a corner differ and a mix-up of the lists shows.
  for (std::uint32_t i = 0; i < 4; ++i) square.push_back({i, 0, i});
  DaePolygons polygons;
  polygons.add(square);
  geometry.primitives.push_back({"m1", std::move(polygons)});
  geometry.primitives.push_back({std::nullopt, DaeLines{{3, 4}}});
  document.geometries.push_back(geometry);
  // The id starts with a digit, which an XML id may not. The value holds a control character,
  // markup characters and a byte that is not valid UTF-8.
  DaeNode lamp{.id = "3d lamp", .extra_params = {{"description", "a\x02<b>\xFF"}}};
  document.library_nodes.push_back(lamp);
  DaeNode scene{.name = "Quillmere"};
  scene.instance_geometries.push_back({"geometry-root", {{"m1", "Oak Door"}}});
  // Stored by columns, so the translation 10 20 30 stands in the last four elements. The file has
  // it at the ends of the rows instead.
  DaeNode child{.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
  child.instance_nodes.push_back({"3d lamp"});
  scene.children.push_back(child);
  document.scene_nodes.push_back(scene);
  return document;
}

TEST(DaeWriter, AnEmptyDocumentIsTheBareSkeleton) {
  // The whole text is compared, so element order, indentation and attribute order are all fixed by
  // this. The fixed dates keep the output the same from run to run.
  EXPECT_EQ(write_dae({}).value(), R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <contributor>
      <authoring_tool>Quillmere</authoring_tool>
    </contributor>
    <created>1970-01-01T00:00:00Z</created>
    <modified>1970-01-01T00:00:00Z</modified>
    <unit name="meter" meter="1"/>
    <up_axis>Y_UP</up_axis>
  </asset>
  <library_visual_scenes>
    <visual_scene id="scene">
    </visual_scene>
  </library_visual_scenes>
  <scene>
    <instance_visual_scene url="#scene"/>
  </scene>
</COLLADA>
)");
}

TEST(DaeWriter, WritesValidIdsNumbersAndNamesThatReadBack) {
  const std::string text = write_dae(sample_document()).value();
  // The image took the plain id first.
  EXPECT_THAT(text, HasSubstr(R"(<material id="Oak_Door-2" name="Oak_door">)"));
  // The effect's id is built from the cleaned material id without the -2, because nothing else had
  // taken Oak_Door-effect.
  EXPECT_THAT(text, HasSubstr(R"(<effect id="Oak_Door-effect">)"));
  // The path is encoded as UTF-8 bytes: the space becomes %20 and é, which is two bytes, becomes
  // %C3%A9.
  EXPECT_THAT(text, HasSubstr(R"(<init_from>my%20tex/%C3%A9.png</init_from>)"));
  EXPECT_THAT(text, HasSubstr(R"(<node id="id_3d_lamp">)"));
  // The control character is left out, the angle brackets are escaped, and the invalid byte turns
  // into the replacement character.
  EXPECT_THAT(text, HasSubstr("<param name=\"description\" type=\"string\">a&lt;b&gt;\uFFFD</param>"));
  EXPECT_TRUE(is_valid_utf8(text));
  // The schema's names hold no space, and nothing else says the name.
  EXPECT_THAT(text, Not(HasSubstr(R"(<param name="name")")));
  // Written by rows, so 10, 20 and 30 end the first three rows, while in memory they are elements
  // 12 to 14.
  EXPECT_THAT(text, HasSubstr("<matrix>1 0 0 10 0 1 0 20 0 0 1 30 0 0 0 1</matrix>"));
  EXPECT_THAT(text, HasSubstr(">0 0 0 1 0 0 1 1 0 0 1 0 0 2 0</float_array>"));
  EXPECT_THAT(text, HasSubstr(R"(<input semantic="TEXCOORD" source="#geometry-root-texcoords" offset="2" set="0"/>)"));

  // From here the written text is read again. Ids and names come back in the form that the file
  // holds, not as the sample had them; numbers must come back equal.
  const DaeDocument back = read_dae(bytes_of(text)).value();
  EXPECT_EQ(back.images.at(0).path, "my tex/é.png");
  EXPECT_EQ(back.materials.at(0).name, "Oak_door");
  // The material's texture follows the image to its new id. If only the image had been renamed,
  // the reference would lead nowhere.
  EXPECT_EQ(back.materials.at(0).diffuse, DaeColorOrTexture(DaeTexture{"Oak_Door"}));
  EXPECT_EQ(back.materials.at(1).transparent, std::optional<DaeColorOrTexture>(DaeColor{1, 1, 1, 0.5}));
  // Holds in spite of the negative zero in the sample, because -0.0 and 0.0 compare equal.
  EXPECT_EQ(back.geometries.at(0).positions, sample_document().geometries[0].positions);
  EXPECT_EQ(polygons_of(back)[0].outer[2], (DaeVertex{2, 0, 2}));
  EXPECT_EQ(back.scene_nodes.at(0).children.at(0).matrix, sample_document().scene_nodes[0].children[0].matrix);
  // The instance must name the id that was written for the node, prefix included, or it would not
  // resolve.
  EXPECT_EQ(back.scene_nodes.at(0).children.at(0).instance_nodes.at(0).node, "id_3d_lamp");
}

TEST(DaeWriter, RefusesWhatNoFileCanHold) {
  const auto error_of = [](const DaeDocument& document) {
    const DaeResult<std::string> text = write_dae(document);
    return text ? "" : fmt_dae_error(text.error());
  };
  DaeDocument unit;
  unit.unit_meter = 0;
  EXPECT_EQ(error_of(unit), "scene: value unit_meters is not finite or out of range");
  DaeDocument missing = sample_document();
  // The material still names the image as its texture, and the message quotes the id as the
  // document has it, before any cleaning.
  missing.images.clear();
  EXPECT_EQ(error_of(missing), "material \"Oak Door\": unresolved reference \"Oak Door\"");
  DaeDocument huge = sample_document();
  // Twice kMaxDaeValue. The writer holds positions to a bound as the reader does, so it fails
  // instead of writing a file that could not be read back.
  huge.geometries[0].positions[0][0] = 2e15;
  EXPECT_EQ(error_of(huge), "geometry \"geometry-root\": value position is not finite or out of range");
}

}  // namespace
}  // namespace qm
