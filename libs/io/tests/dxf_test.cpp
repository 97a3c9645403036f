/*
 * Checks the DXF reader and writer on drawings that are put together as text from small helpers.
 * The helpers yield groups, sections, entities and blocks that all end in a line feed, so they can
 * be joined freely; the result goes through the importer, and a test then looks at the model, its
 * warnings or the error text. Where the reader has a quick way for common layouts, the same input
 * is also read the plain way and both results must agree. The writer's tests search the exported
 * text for exact runs of groups, and several read it back to compare area, bounds and tags.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "geom/polygon.h"
#include "io/dxf/groups.h"
#include "io/dxf/layers.h"
#include "io/dxf/read_dxf.h"
#include "io/export_file.h"
#include "io/tests/importing.h"
#include "model/components/definitions.h"
#include "model/core/tags.h"
#include "model/core/walk_items.h"
#include "model/edit/curves.h"
#include "model/edit/import.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

/// Groups written one a line: code, value, code, value...
std::string groups(std::initializer_list<std::string_view> items) {
  std::string text;
  for (const std::string_view item : items) fmt::format_to(std::back_inserter(text), "{}\n", item);
  return text;
}

// The closing group follows the body directly, so a body has to be empty or end in a line feed;
// otherwise its last value would run into the 0 of ENDSEC.
std::string section(std::string_view name, std::string_view body) {
  return fmt::format("0\nSECTION\n2\n{}\n{}0\nENDSEC\n", name, body);
}

// Empty arguments leave their section out altogether, while ENTITIES is written even when empty.
// Without a header the drawing states no unit and is read in inches.
std::string drawing(std::string_view entities, std::string_view blocks = "", std::string_view tables = "",
                    std::string_view header = "") {
  std::string text;
  if (!header.empty()) text += section("HEADER", header);
  if (!tables.empty()) text += section("TABLES", tables);
  if (!blocks.empty()) text += section("BLOCKS", blocks);
  return text + section("ENTITIES", entities) + "0\nEOF\n";
}

std::string line(Vec3 a, Vec3 b, std::string_view layer = "0") {
  return fmt::format("0\nLINE\n8\n{}\n10\n{}\n20\n{}\n30\n{}\n11\n{}\n21\n{}\n31\n{}\n", layer, a.x, a.y, a.z, b.x, b.y,
                     b.z);
}

// Corner i takes the codes 10 + i, 20 + i and 30 + i, so the third corner is written under 12, 22
// and 32. A triangle is given by repeating its last corner.
std::string face3d(std::initializer_list<Vec3> corners, std::string_view layer = "0") {
  std::string text = fmt::format("0\n3DFACE\n8\n{}\n", layer);
  int i = 0;
  for (const Vec3& p : corners) {
    fmt::format_to(std::back_inserter(text), "{}\n{}\n{}\n{}\n{}\n{}\n", 10 + i, p.x, 20 + i, p.y, 30 + i, p.z);
    ++i;
  }
  return text;
}

// Further groups go in through more as whole pairs of code and value, such as 50 and 90 for a
// quarter turn; they belong to the insert because no new 0 group comes before them.
std::string insert(std::string_view block, Vec3 at, std::string_view more = "") {
  return fmt::format("0\nINSERT\n8\n0\n2\n{}\n10\n{}\n20\n{}\n30\n{}\n{}", block, at.x, at.y, at.z, more);
}

// The base is the point of the block's own coordinates that lands on the insertion point. The
// contents are entities in the same form as in the ENTITIES section.
std::string block(std::string_view name, std::string_view contents, Vec3 base = {}) {
  return fmt::format("0\nBLOCK\n2\n{}\n10\n{}\n20\n{}\n30\n{}\n{}0\nENDBLK\n", name, base.x, base.y, base.z, contents);
}

// Hands back the result unopened, so that a test can look at the error of a drawing that must
// fail.
IoResult<ImportResult> read(std::string_view text, const ImportOptions& options = {}) {
  return import_file(bytes_of(text), "drawing.dxf", no_companion_files, options);
}

ImportResult sound(std::string_view text, const ImportOptions& options = {}) {
  return sound_import(text, "drawing.dxf", no_companion_files, options);
}

// The text gets a string of its own, since the exported bytes are a temporary that ends with this
// expression.
std::string exported(const Model& model, ExportOptions options = {}) {
  return std::string(text_of(export_file(model, "x.dxf", options).value().at(0).bytes));
}

// The reference points into the model's own tag list, so the model has to outlive it and must not
// gain tags meanwhile.
const Tag& tag_named(const Model& model, std::string_view name) {
  return model.tags.tags.at(find_tag(model.tags, name).value());
}

TEST(DxfReader, RefusesWhatIsNoDrawingInOneLine) {
  const std::string square = face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  const struct {
    std::string file;
    std::string error;
  } cases[]{
      {"", "DXF: invalid model: no SECTION found (not a DXF file)"},
      {"0\nSECTION\n", "DXF: invalid model: no SECTION found (not a DXF file)"},
      {"AutoCAD Binary DXF\r\n\x1a" + drawing(square),
       "unsupported format: binary DXF (save the drawing as ASCII DXF)"},
      {"0\nSECTION\n\n\n2\nENTITIES\n", "DXF line 3: bad group code \"\""},
      {"999999999999\nx\n", "DXF line 1: bad group code \"999999999999\""},
      {"0\nSECTION\n2", "DXF line 3: group code without a value"},
      {drawing("0\nTEXT\n8\nNotes\n"), "DXF: nothing to import"},
  };
  for (const auto& [file, error] : cases) EXPECT_EQ(failure_text(read(file)), error) << file;
}

TEST(DxfReader, FramingToleratesBlankLinesWindowsLineEndsAndWhatFollowsTheEnd) {
  const std::string square = face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  std::string windows = "\n\n" + drawing(square);
  // The inserted return pushes the line feed to at + 1, so the search goes on two places further;
  // a smaller step would find the same line feed again without end.
  for (std::size_t at = 0; (at = windows.find('\n', at)) != std::string::npos; at += 2) windows.insert(at, "\r");
  // The last variant has a signed code, blanks around a code and a name, and neither ENDSEC nor
  // EOF: the end of the text closes the section as well.
  for (const std::string& file : {drawing(square) + "\n", drawing(square) + "\x1a", drawing(square) + "\n\n\n", windows,
                                  "  +0\n SECTION \n2\nENTITIES\n" + square}) {
    EXPECT_NEAR(world_area(sound(file).model), 1, 1e-9);
  }
}

TEST(DxfReader, CodesLaidOutInOneToThreePlacesReadAsAnyOther) {
  // Writers right-align codes in three places or not at all; lines that only look alike are read by the full rules.
  const std::string plain = drawing(face3d({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  const std::vector<std::string_view> lines = split(plain, '\n');
  for (const int places : {2, 3, 4}) {
    std::string aligned;
    // The text ends in a line feed, so the last piece of the split is empty and is left out. Of
    // the others, even indices are codes and odd ones values, and only the codes are padded.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      aligned += i % 2 == 0 ? fmt::format("{:>{}}\n", lines[i], places) : fmt::format("{}\n", lines[i]);
    }
    EXPECT_NEAR(world_area(sound(aligned).model), 1, 1e-9) << places;
    // Only at three places does the line " 10" occur, so only there does this put a leading zero
    // in place of the blank. At two and four places the text is unchanged and simply reads again.
    EXPECT_NEAR(world_area(sound(replace_all(aligned, "\n 10\n", "\n010\n")).model), 1, 1e-9) << places;
  }
  EXPECT_NEAR(world_area(sound(replace_all(plain, "\n10\n", "\n10 \n")).model), 1, 1e-9);
  const std::string head = "  0\nSECTION\n  2\nENTITIES\n";
  for (const std::string_view code : {"1 0", " 1a", "0 1", "1-"}) {
    EXPECT_EQ(failure_text(read(head + std::string(code) + "\n5\n6\n")),
              fmt::format("DXF line 5: bad group code \"{}\"", trim(code)))
        << code;
  }
  // Four bytes that no line holds, where a code line of three places was read before.
  const std::string zeros(4, '\0');
  EXPECT_TRUE(failure_text(read(head + "  8\n0\n" + zeros + "\n5\n6\n")).starts_with("DXF line 7: bad group code"));
}

TEST(DxfReader, RepeatedNumberTextsReadAsEachTextAlone) {
  // Texts of every length, each apart from the one before it in a single byte, read twice through one memory.
  std::vector<std::string> texts{"", "x", "inf", "-0", "1e400", "+.5"};
  for (std::size_t size = 1; size <= 30; ++size) {
    const std::string digits = std::string(size, '7');
    for (std::size_t at = 0; at < size; ++at) {
      std::string text = digits;
      text[at] = '3';
      texts.push_back(text);
      // The middle digit gives way to a point: "37777" also yields "37.77". Decimals of each
      // length thus differ from their neighbours in one byte too.
      if (size > 2) texts.push_back(text.substr(0, size / 2) + "." + text.substr(size / 2 + 1));
    }
  }
  // One memory serves both passes, so a text wrongly taken for one that was remembered earlier
  // would return that text's number.
  DxfRecentNumbers recent;
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& text : texts) {
      const std::optional<double> alone = parse_double(text);
      const double remembered = recent.real(DxfTextKey(text));
      // The two report failure differently: parse_double may return nothing or an infinity, while
      // the memory answers NaN for both, as for "x" and "1e400".
      if (alone && std::isfinite(*alone)) {
        EXPECT_EQ(remembered, *alone) << text;
      } else {
        EXPECT_TRUE(std::isnan(remembered)) << text;
      }
    }
  }
}

TEST(DxfReader, NumbersInADrawingsTextReadAsEachTextAlone) {
  // A memory over one text reads its numbers with the bytes after them in view: whatever follows a number, it reads
  // as the number alone, also at the very end of the text.
  const std::vector<std::string_view> numbers{"0",
                                              "-0",
                                              "7",
                                              "12.5",
                                              "-31.333076512345678",
                                              "3100.0",
                                              "1e5",
                                              "+2",
                                              "2.",
                                              ".5",
                                              "123456789012345678901",
                                              "x",
                                              "0.00000000000000000000001",
                                              "-12345678.87654321"};
  const std::vector<std::string_view> after{"\n", "\r\n", " \n", "5\n", ".5\n", "e5\n", "x\n", ""};
  // With the ending ".5" the number 7 stands in the text as 7.5 and must still read as 7. With the
  // empty ending the numbers run together, so only the size given in the key tells where one
  // stops.
  for (const std::string_view ending : after) {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> places;
    for (const std::string_view number : numbers) {
      // Offsets are kept instead of views, because the text may move while it grows. Views are
      // taken once it is complete.
      places.emplace_back(text.size(), number.size());
      text.append(number).append(ending);
    }
    // The memory is given the end of the text, which bounds how far it may look past a number; the
    // last number with the empty ending reaches right up to it.
    DxfRecentNumbers recent(text.data() + text.size());
    for (const auto& [at, size] : places) {
      const std::string_view number(text.data() + at, size);
      const std::optional<double> alone = parse_double(std::string(number));
      const double read = recent.real(DxfTextKey(number));
      if (alone && std::isfinite(*alone)) {
        EXPECT_EQ(read, *alone) << number << " before " << ending;
        // -0 and 0 compare equal, so the sign of a zero needs a check of its own.
        EXPECT_EQ(std::signbit(read), std::signbit(*alone)) << number;
      } else {
        EXPECT_TRUE(std::isnan(read)) << number << " before " << ending;
      }
    }
  }
}

TEST(DxfReader, ValuesAreTheSameTextWhereEveryByteIs) {
  // Of every length up to beyond the longest told apart by loads, apart in a single byte at each place, or alike
  // though stored apart.
  // The words of a text's key tell it apart as its bytes do.
  const auto same = [](std::string_view a, std::string_view b) {
    // The plain comparison and the one through keys must agree on each pair, so every call below
    // tests both.
    const bool by_text = same_dxf_text(a, b);
    EXPECT_EQ(DxfTextKey(a).same_text(DxfTextKey(b)), by_text) << a << " and " << b;
    return by_text;
  };
  for (std::size_t size = 0; size <= 30; ++size) {
    const std::string text(size, '7');
    // The copy lies at another address, so equality cannot come from comparing pointers.
    const std::string copy = text;
    EXPECT_TRUE(same(text, copy)) << size;
    // These differ in length alone: all bytes of the shorter text match the start of the longer
    // one.
    EXPECT_FALSE(same(text, text + "7")) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string other = text;
      other[at] = '3';
      EXPECT_FALSE(same(text, other)) << size << " at " << at;
    }
  }
}

TEST(DxfReader, CornersReadInOneWalkAsEachPointAlone) {
  // Codes in any order, the first of a code counting, neighbours of the corner codes, a corner without z or y, a
  // last corner whose texts repeat the one before but for one, and the twelve corner codes in order after other codes,
  // once with a corner code among those, which counts.
  const std::vector<std::vector<std::pair<std::int32_t, std::string_view>>> faces{
      {{10, "1"},
       {20, "2"},
       {30, "3"},
       {11, "4"},
       {21, "5"},
       {31, "6"},
       {12, "7"},
       {22, "8"},
       {32, "9"},
       {13, "7"},
       {23, "8"},
       {33, "9"}},
      {{33, "1"},
       {8, "0"},
       {13, "2"},
       {23, "3"},
       {10, "4"},
       {10, "5"},
       {20, "6"},
       {14, "9"},
       {24, "9"},
       {34, "9"},
       {19, "9"},
       {40, "9"},
       {9, "9"},
       {11, "1"},
       {21, "x"},
       {31, "2"},
       {12, "1"},
       {22, "1e3"},
       {20, "7"}},
      {{10, "1"}, {20, "2"}, {11, "1"}, {21, "2"}, {31, "0"}, {12, "5"}, {22, "5"}, {32, "5"}, {13, "5"}, {23, "5"}},
      {{10, "1"}, {20, "2"}, {30, "3"}, {11, "1"}, {21, "2"}, {12, "1"}, {32, "3"}, {13, "1"}, {23, "2"}, {33, "3"}},
      {{210, "0"}, {30, "1"}, {0, "2"}},
      {{5, "2F"},
       {8, "0"},
       {9, "9"},
       {40, "9"},
       {34, "9"},
       {10, "1"},
       {20, "2"},
       {30, "3"},
       {11, "4"},
       {21, "5"},
       {31, "6"},
       {12, "7"},
       {22, "8"},
       {32, "9"},
       {13, "7"},
       {23, "8"},
       {33, "9"}},
      {{5, "2F"},
       {22, "4"},
       {10, "1"},
       {20, "2"},
       {30, "3"},
       {11, "4"},
       {21, "5"},
       {31, "6"},
       {12, "7"},
       {22, "8"},
       {32, "9"},
       {13, "7"},
       {23, "8"},
       {33, "9"}},
  };
  for (std::size_t f = 0; f < faces.size(); ++f) {
    // The groups only point at their text. That holds here because the texts are string literals,
    // which last for the whole run.
    std::vector<DxfGroup> groups;
    for (const auto& [code, text] : faces[f])
      groups.push_back({code, static_cast<std::uint32_t>(text.size()), text.data()});
    const DxfEntity entity{"3DFACE", groups};
    // The memory is new for each face, so a repeated text can only come from an earlier corner of
    // the same face.
    DxfRecentNumbers recent;
    const std::array<std::optional<Vec3>, 4> walked = entity.points();
    const std::array<std::optional<Vec3>, 4> remembered = entity.points(recent);
    // Reading a single point is the measure for both walks. The comparison is between optionals,
    // so a corner that one way finds and the other does not fails as well.
    for (std::int32_t base = 0; base < 4; ++base) {
      EXPECT_EQ(walked[base], entity.point(base)) << f << " " << base;
      EXPECT_EQ(remembered[base], entity.point(base)) << f << " " << base;
    }
  }
}

TEST(DxfReader, ADrawingOfManyMegabytesReadsAsOneOfAFewLines) {
  // Lines of 38 lines each: 100,000 of them span several megabytes, which are read a piece at a time.
  std::string lines;
  // Each line lies one unit above the one before, so none touch or coincide and the edge count
  // equals the number of LINE entities.
  for (int i = 0; i < 100'000; ++i) lines += line({0, i * 1.0, 0}, {1, i * 1.0, 0}, "Paths");
  const std::string head = "0\nSECTION\n2\nENTITIES\n";
  // The cut falls on the 0 that opens an entity, so anything put in there stands where a group
  // code is expected.
  const std::size_t middle = lines.find("0\nLINE", lines.size() / 2);
  const auto line_of = [&](std::size_t at) { return std::ranges::count(head + lines.substr(0, at), '\n') + 1; };
  const std::string before = head + lines.substr(0, middle);
  const std::string after = lines.substr(middle);
  std::size_t lines_before = 0;
  // The layer is called Paths and there is no other kind of entity, so each match is one LINE.
  for (std::size_t at = 0; (at = before.find("LINE\n", at)) != std::string::npos; ++at) ++lines_before;
  const std::string end = "0\nENDSEC\n0\nEOF\n";
  std::string crlf;
  for (const char c : head + lines + end) c == '\n' ? crlf += "\r\n" : crlf += c;
  // After EOF neither garbage nor further entities are read, so only the edges before it count. In
  // the middle of the entities a blank line is a bad code, and so are blank lines at the end when
  // no EOF came before them. A lone final code fails for want of a value.
  const struct {
    std::string file;
    std::size_t edges;
    std::string error;
  } cases[]{
      {head + lines + end, 100'000, ""},
      {crlf, 100'000, ""},
      {"\n \n\t\n" + head + lines + end, 100'000, ""},
      // A value of megabytes.
      {before + "999\n" + std::string(3 << 20, 'y') + "\n" + after + end, 100'000, ""},
      {before + end + "garbage\n\x1a\n" + after, lines_before, ""},
      {before + "x1\n" + after + end, 0, fmt::format("DXF line {}: bad group code \"x1\"", line_of(middle))},
      {before + "\n" + after + end, 0, fmt::format("DXF line {}: bad group code \"\"", line_of(middle))},
      {head + lines + "0", 0, fmt::format("DXF line {}: group code without a value", line_of(lines.size()))},
      {head + lines + "\n\n", 0, fmt::format("DXF line {}: bad group code \"\"", line_of(lines.size()))},
  };
  for (const auto& [file, edges, error] : cases) {
    const IoResult<ImportResult> imported = read(file);
    // For a drawing that imports, the expected error is the empty text, so one comparison covers
    // both outcomes.
    EXPECT_EQ(failure_text(imported), error);
    if (imported) {
      EXPECT_EQ(imported->model.root.edges.size(), edges);
    }
  }
}

/// A face as writers lay it out: codes right-aligned in three places, its handle, owner and subclass markers first,
/// its last corner repeating the one before it.
std::string laid_out_face(int i, std::string_view layer = "Ground") {
  // The handle is written in hexadecimal and differs for each face: face 10 gets 0x30 + 10, which
  // is 3A.
  std::string text =
      fmt::format("  0\n3DFACE\n  5\n{:X}\n330\n17\n100\nAcDbEntity\n  8\n{}\n100\nAcDbFace\n", 0x30 + i, layer);
  const std::array<Vec3, 4> corners{{{i * 1.0, 0, 0}, {i + 1.0, 0, 0.5}, {i + 1.0, 1, 0}, {i + 1.0, 1, 0}}};
  for (int c = 0; c < 4; ++c) {
    const Vec3& p = corners[static_cast<std::size_t>(c)];
    // The codes have two digits, so a single blank in front fills three places.
    fmt::format_to(std::back_inserter(text), " {}\n{}\n {}\n{}\n {}\n{}\n", 10 + c, p.x, 20 + c, p.y, 30 + c, p.z);
  }
  return text;
}

std::string laid_out_faces(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += laid_out_face(i);
  return text;
}

/// The same drawing with a group before every face's others that makes each face be read group by group.
std::string faces_as_groups(std::string_view text) {
  // The extra group comes right after the entity's name, before the handle. It changes nothing
  // about the face but its layout, so both texts describe the same model.
  const std::string fed = replace_all(text, "  0\n3DFACE\n", "  0\n3DFACE\n  9\nx\n");
  // Faces with Windows line ends do not match the first pattern and need their own, otherwise they
  // would still be read directly from the text.
  return replace_all(fed, "  0\r\n3DFACE\r\n", "  0\r\n3DFACE\r\n  9\r\nx\r\n");
}

// Exporting in the model's own format turns the comparison of two models into one of bytes, which
// takes in whatever that format stores, tags and units included.
std::string model_bytes(const Model& model) {
  return std::string(text_of(export_file(model, "x.qmo").value().at(0).bytes));
}

TEST(DxfReader, FacesReadFromTheTextAsFromTheirGroups) {
  // One face laid out otherwise, three times among faces laid out alike, so that the faces after it are laid out
  // as it is or as before.
  const std::vector<std::pair<std::string_view, std::string_view>> odd{
      {"", ""},
      {"  8\nGround\n", ""},
      {"  8\nGround\n", "  8\nA\n  8\nB\n"},
      {" 20\n0\n", " 20\n0\n 20\n9\n"},
      {"100\nAcDbFace\n", "100\nAcDbFace\n 12\n7\n 70\n1\n"},
      {" 22\n1\n 32\n0\n", ""},
      {" 33\n0\n", ""},
      {" 21\n", "21\n"},
      {" 11\n", "+11\n"},
      {"Ground\n", " Ground\t\n"},
      {" 30\n0\n", " 30\n\n"},
      {" 20\n0\n", " 20\nx\n"},
      {" 31\n0.5\n", " 31\n\u00a00.5\u2003\n"},
      {" 31\n0.5\n", " 31\n0.50000000000000000000000000001\n"},
      {"\n", "\r\n"},
      {"330\n17\n", "999\nccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc\n"},
      {"100\nAcDbEntity\n", ""},
      {"  0\n3DFACE\n  5", "  0\n3DFACE\n  5\n1\n  5"},
  };
  const std::string head =
      "  0\nSECTION\n  2\nHEADER\n  9\n$INSUNITS\n 70\n4\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
  for (const auto& [from, to] : odd) {
    // Faces apart from each other, which the mesh import would otherwise take once.
    const auto odd_face = [&](int i) {
      // An empty pattern stands for no change. Otherwise each occurrence in the face is replaced,
      // so the case that swaps the line feed gives every line of the face a Windows ending.
      return from.empty() ? laid_out_face(i) : replace_all(laid_out_face(i), from, to);
    };
    // Of the 48 faces, numbers 30, 31 and 45 are the odd ones. A pair and a single one cover both
    // a layout that repeats and one that is at once followed by the usual layout.
    const std::string text = head + laid_out_faces(10, 20) + odd_face(30) + odd_face(31) + laid_out_faces(40, 5) +
                             odd_face(45) + laid_out_faces(50, 20) + "  0\nENDSEC\n  0\nEOF\n";
    // 45 faces keep the usual layout. Asking for 40 leaves room for a few next to the odd ones to
    // be read by their groups.
    EXPECT_GE(read_dxf_groups(bytes_of(text)).value().faces.size(), 40u) << to;
    // No face may be read directly here, otherwise the comparison below would set the quick way
    // against itself.
    EXPECT_EQ(read_dxf_groups(bytes_of(faces_as_groups(text))).value().faces.size(), 0u) << to;
    EXPECT_EQ(model_bytes(sound(text).model), model_bytes(sound(faces_as_groups(text)).model)) << to;
  }
}

TEST(DxfReader, FacesReadFromTheTextKeepTheFramingAndTheHeader) {
  const std::string faces = laid_out_faces(0, 20'000);
  const std::string head = "  0\nSECTION\n  2\nENTITIES\n";
  const std::string end = "  0\nENDSEC\n  0\nEOF\n";
  // The first cut lies at the start of a face, the second at the line of code 22 within that same
  // face, where a reader that expects the usual layout is already halfway through.
  const std::size_t middle = faces.find("  0\n3DFACE", faces.size() / 2);
  const std::size_t inside = faces.find(" 22\n", middle);
  const auto line_of = [&](std::size_t at) { return std::ranges::count(head + faces.substr(0, at), '\n') + 1; };
  const auto faces_before = [&](std::size_t at) {
    std::size_t count = 0;
    // When nothing more is found, the position is the largest value there is and ends the loop.
    // The face that starts at the cut is not counted, since its name stands after it.
    for (std::size_t found = 0; (found = faces.find("\n3DFACE\n", found)) < at; ++found) ++count;
    return count;
  };
  // A fault inside a face must be reported with the line it has in the whole drawing. The case
  // that ends at inside + 4 stops just after the four bytes of the code line for 22, so that code
  // has no value. Faces in a section with an unknown name are passed over, which leaves only those
  // after the second head.
  const struct {
    std::string file;
    std::size_t faces;
    std::string error;
  } cases[]{
      {head + faces + end, 20'000, ""},
      {head + faces.substr(0, inside) + "x1\n" + faces.substr(inside) + end, 0,
       fmt::format("DXF line {}: bad group code \"x1\"", line_of(inside))},
      {head + faces.substr(0, inside) + "\n" + faces.substr(inside) + end, 0,
       fmt::format("DXF line {}: bad group code \"\"", line_of(inside))},
      {head + faces.substr(0, inside + 4), 0, fmt::format("DXF line {}: group code without a value", line_of(inside))},
      {head + faces.substr(0, middle) + end + faces.substr(middle), faces_before(middle), ""},
      // A face that the section's opening takes for its name, and one that ends the drawing without a line feed.
      {"  0\nSECTION\n" + faces.substr(0, middle) + "  0\nENDSEC\n" + head + faces.substr(middle) + end,
       20'000 - faces_before(middle), ""},
      {head + faces.substr(0, faces.size() - 1), 20'000, ""},
  };
  for (const auto& [file, count, error] : cases) {
    const IoResult<ImportResult> imported = read(file);
    EXPECT_EQ(failure_text(imported), error);
    if (imported) {
      EXPECT_EQ(imported->model.root.faces.size(), count);
    }
  }
  // The header's units are read from neighbouring groups, around a face or inside it.
  const std::string face = laid_out_face(0);
  const std::string units = "  9\n$INSUNITS\n 70\n4\n";
  const auto in_header = [&](std::string_view body) {
    return "  0\nSECTION\n  2\nHEADER\n" + std::string(body) + "  0\nENDSEC\n" + head + face + end;
  };
  // The face stands between the variable's name and its value, so the two are no longer neighbours
  // and the unit stays at inches.
  EXPECT_EQ(sound(in_header("  9\n$INSUNITS\n" + face + " 70\n4\n")).model.units.length, LengthUnit::Inch);
  // Here the name and value are neighbours, although they stand among the groups of a face, and
  // the unit is taken.
  EXPECT_EQ(sound(in_header(replace_all(face, "330\n17\n", units))).model.units.length, LengthUnit::Millimeter);
}

TEST(DxfReader, EntitiesBecomeEdgesFacesAndArcs) {
  const std::string entities =
      line({0, 0, 0}, {10, 0, 0}) +
      // 350 to 10 degrees: 20 degrees through 0, in two pieces.
      groups({"0", "ARC", "10", "100", "20", "0", "40", "5", "50", "350", "51", "10"}) +
      groups({"0", "CIRCLE", "10", "200", "20", "0", "40", "5"}) +
      face3d({{0, 20, 0}, {1, 20, 0}, {1, 21, 0}, {1, 21, 0}}) +
      // A square of four half circles.
      groups({"0",  "LWPOLYLINE", "70", "1",   "10", "300", "20", "0", "42", "1",   "10", "310", "20", "0",
              "42", "1",          "10", "310", "20", "10",  "42", "1", "10", "300", "20", "10",  "42", "1"}) +
      groups({"0", "TEXT", "8", "Notes", "0", "MTEXT", "0", "MTEXT", "0", "HATCH"});
  const ImportResult imported = sound(drawing(entities));
  const Entities& root = imported.model.root;
  EXPECT_EQ(root.faces.size(), 1);
  // A full circle takes 24 pieces of 15 degrees. The arc's 20 degrees therefore need two and each
  // half circle of the polyline 12; with one line and the triangle's three sides that makes 78
  // edges.
  EXPECT_EQ(root.edges.size(), 1 + 2 + 24 + 3 + 4 * 12);
  std::size_t arc_edges = 0;
  for (const auto& [id, edge] : root.edges) {
    if (edge.curve) ++arc_edges;
  }
  // Only the arc and the circle keep a curve on their edges; the bulges of the polyline become
  // plain segments.
  EXPECT_EQ(arc_edges, 2 + 24);
  // The kinds are listed by name, not in the order of the drawing, and repeated ones are added up.
  EXPECT_THAT(imported.warnings, ElementsAre("unsupported entities skipped: 1 HATCH, 2 MTEXT, 1 TEXT"));
  // The layer of a skipped entity still becomes a tag.
  EXPECT_TRUE(find_tag(imported.model.tags, "Notes"));
}

TEST(DxfReader, MeshesAndExtrudedEntities) {
  // Flag 16 marks a mesh of 3 by 4 vertices, which follow row by row and span 2 by 3 unit squares.
  std::string mesh = groups({"0", "POLYLINE", "70", "16", "71", "3", "72", "4"});
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) mesh += groups({"0", "VERTEX", "10", fmt::format("{}", j), "20", fmt::format("{}", i)});
  }
  mesh += groups({"0", "SEQEND"});
  // The vertices with flag 192 are positions and the one with 128 is a face that names them,
  // counted from 1. The minus of -3 only hides the side that starts there, and the 0 means that
  // there is no fourth corner.
  const std::string polyface =
      groups({"0",  "POLYLINE", "70", "64",     "0",  "VERTEX", "70", "192", "10", "0", "20", "0",
              "30", "5",        "0",  "VERTEX", "70", "192",    "10", "2",   "20", "0", "30", "5",
              "0",  "VERTEX",   "70", "192",    "10", "0",      "20", "2",   "30", "5", "0",  "VERTEX",
              "70", "128",      "71", "1",      "72", "2",      "73", "-3",  "74", "0", "0",  "SEQEND"});
  // Seen from below: the OCS x axis runs along -x, so the centre (1, 2, 3) lies at (-1, 2, -3).
  const std::string flipped = groups({"0", "CIRCLE", "10", "1", "20", "2", "30", "3", "40", "0.5", "230", "-1"});
  const Model model = sound(drawing(mesh + polyface + flipped)).model;
  // Six unit squares, and a right triangle with two sides of length 2, whose area is 2.
  EXPECT_NEAR(world_area(model), 6 + 2, 1e-9);
  EXPECT_THAT(model_bounds(model), IsBox({-1.5, 0, -3}, {3, 2.5, 5}));
}

TEST(DxfReader, LayersBecomeTags) {
  // A layer is invisible either through a negative colour, as for WALLS, or through bit 1 of its
  // flags, as for Frozen. The sign is not part of the colour: -1 is shown as colour 1, red.
  const std::string tables = groups({"0", "TABLE",    "2", "LAYER",    "0",  "LAYER",  "2",  "WALLS", "62", "-1",
                                     "6", "HIDDENX2", "0", "LAYER",    "2",  "Frozen", "62", "3",     "70", "1",
                                     "0", "LAYER",    "2", "Untagged", "62", "1",      "0",  "ENDTAB"});
  const std::string entities =
      line({0, 0, 0}, {1, 0, 0}, "Loose") + line({0, 0, 0}, {0, 1, 0}, "0") + line({0, 0, 0}, {0, 0, 1}, "Untagged");
  const Model model = sound(drawing(entities, "", tables)).model;
  EXPECT_EQ(tag_named(model, "WALLS"), (Tag{"WALLS", false, {255, 0, 0, 255}, DashStyle::LongDash}));
  EXPECT_EQ(tag_named(model, "Frozen"), (Tag{"Frozen", false, {0, 255, 0, 255}}));
  // No table entry names this layer, so it is visible and gets the colour that numbers 7 and 256
  // stand for.
  EXPECT_EQ(tag_named(model, "Loose"), (Tag{"Loose", true, {64, 64, 64, 255}}));
  // The layer Untagged is the model's tag of that name, which keeps its own look whatever colour
  // the table gives.
  EXPECT_EQ(tag_named(model, "Untagged"), Tag{"Untagged"});
  EXPECT_FALSE(find_tag(model.tags, "0"));
}

TEST(DxfReader, ColourNumbersAndLineTypes) {
  EXPECT_EQ(aci_color(7), (Rgba8{64, 64, 64, 255}));
  EXPECT_EQ(aci_color(256), (Rgba8{64, 64, 64, 255}));
  EXPECT_EQ(aci_color(250), (Rgba8{51, 51, 51, 255}));
  EXPECT_EQ(aci_color(10), (Rgba8{255, 0, 0, 255}));
  // The sign is dropped before the lookup, since it only tells that a layer is off.
  EXPECT_EQ(aci_color(-11), (Rgba8{255, 128, 128, 255}));
  EXPECT_EQ(aci_color(94), (Rgba8{0, 128, 0, 255}));
  // Names without a match, the empty one included, fall back to a solid line.
  const std::pair<std::string_view, DashStyle> types[]{
      {"DASHED", DashStyle::Dashed},   {"HIDDENX2", DashStyle::LongDash}, {"CENTER2", DashStyle::DashDot},
      {"DOT", DashStyle::Dotted},      {"DIVIDE", DashStyle::Solid},      {"", DashStyle::Solid},
      {"continuous", DashStyle::Solid}};
  for (const auto& [name, dash] : types) EXPECT_EQ(dash_from_linetype(name), dash) << name;
}

TEST(DxfReader, DrawingUnitsScaleTheModel) {
  const std::string circle = groups({"0", "CIRCLE", "10", "0", "20", "0", "40", "5"});
  const auto header = [](std::string_view code) { return groups({"9", "$INSUNITS", "70", code}); };
  const Model millimetres = sound(drawing(circle, "", "", header("4"))).model;
  EXPECT_EQ(millimetres.units.length, LengthUnit::Millimeter);
  const Edge& edge = (*millimetres.root.edges.begin()).second;
  // Geometry is stored in inches, so a radius of 5 millimetres becomes 5 / 25.4, about 0.197.
  EXPECT_NEAR(millimetres.root.curves.at(*edge.curve).arc()->radius, 5 / 25.4, 1e-12);

  // Code 3 stands for miles, and the model comes out in metres.
  EXPECT_EQ(sound(drawing(circle, "", "", header("3"))).model.units.length, LengthUnit::Meter);
  // Code 0 states no unit, so the one from the options applies: 5 feet are 60 inches.
  const Model option = sound(drawing(circle, "", "", header("0")), {.unit = LengthUnit::Foot}).model;
  EXPECT_EQ(option.units.length, LengthUnit::Foot);
  EXPECT_THAT(model_bounds(option), IsBox({-60, -60, 0}, {60, 60, 0}));
}

TEST(DxfReader, BlocksBecomeComponentsPlacedByTheirInserts) {
  const std::string square = face3d({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}});
  const std::string blocks =
      block("Tile", square, {10, 0, 0}) + block("Pair", insert("Tile", {0, 0, 0}) + insert("Tile", {5, 0, 0}));
  // The tile spans 0 to 1 from its base point. Turned by 90 degrees at x = 10 it covers x from 9
  // to 10, mirrored at 0 it covers -1 to 0, and the pair covers 0 to 6 at a height of 50 to 51.
  const std::string entities = insert("Tile", {10, 0, 0}, groups({"50", "90"})) +
                               insert("Tile", {0, 0, 0}, groups({"41", "-1"})) + insert("Pair", {0, 50, 0}) +
                               insert("MISSING", {}) + insert("MISSING", {}) + insert("Tile", {}, groups({"41", "0"})) +
                               insert("Tile", {}, groups({"70", "3", "71", "2", "44", "5"}));
  const ImportResult imported = sound(drawing(entities, blocks));
  const Model& model = imported.model;
  EXPECT_EQ(model.definitions.size(), 2);
  // The inserts of a missing block, with zero scale or with rows and columns leave no instance.
  // The missing block is warned of once although it is placed twice.
  EXPECT_EQ(model.root.instances.size(), 3);
  EXPECT_NEAR(world_area(model), 4, 1e-9);
  // Turned a quarter about the base point, which lands on the insertion point; the mirrored tile lies left of 0,
  // and the pair above.
  EXPECT_THAT(model_bounds(model), IsBox({-1, 0, 0}, {10, 51, 0}));
  EXPECT_THAT(imported.warnings,
              ElementsAre("block \"MISSING\" is not defined",
                          "unsupported entities skipped: 1 INSERT (rows and columns), 1 INSERT (zero or huge scale)"));
}

TEST(DxfReader, BlocksThatPlaceThemselvesOrNestTooDeepAreWarnedOf) {
  // Each of the two inserts of A in itself gives a warning of its own, while the line keeps A
  // worth a definition. The block Text holds nothing that can be imported and gets none.
  const std::string blocks =
      block("A", line({0, 0, 0}, {1, 0, 0}) + insert("A", {}) + insert("A", {})) + block("Text", "0\nTEXT\n");
  const ImportResult imported = sound(drawing(insert("A", {}) + insert("Text", {}), blocks));
  EXPECT_EQ(imported.model.definitions.size(), 1);
  EXPECT_THAT(imported.warnings,
              ElementsAre("block \"A\" references itself or nests too deeply",
                          "block \"A\" references itself or nests too deeply", "unsupported entities skipped: 1 TEXT"));

  std::string deep;
  // Each block holds only an insert of the next, so the chain has 71 blocks. B0 to B63 are the 64
  // levels that are followed, and the insert of B64 is the one refused.
  for (int i = 0; i < 70; ++i) deep += block(fmt::format("B{}", i), insert(fmt::format("B{}", i + 1), {}));
  deep += block("B70", line({0, 0, 0}, {1, 0, 0}));
  // The line beside the insert keeps the drawing from being empty, because the cut chain never
  // reaches the line in B70.
  const ImportResult nested = sound(drawing(insert("B0", {}) + line({0, 0, 0}, {0, 1, 0}), deep));
  EXPECT_THAT(nested.warnings, ElementsAre("block \"B64\" references itself or nests too deeply"));
}

TEST(DxfReader, PlacementsThatMultiplyAreRefused) {
  std::string blocks;
  // Each block places the next one twice, so B40 would be placed 2^40 times, about a million
  // million. The chain is short enough to pass the limit on nesting, so the number of placements
  // has to stop it.
  for (int i = 0; i < 40; ++i) {
    blocks += block(fmt::format("B{}", i),
                    insert(fmt::format("B{}", i + 1), {}) + insert(fmt::format("B{}", i + 1), {1, 0, 0}));
  }
  blocks += block("B40", line({0, 0, 0}, {1, 0, 0}));
  EXPECT_EQ(failure_text(read(drawing(insert("B0", {}), blocks))), "import: placements exceeds the limit of 1000000");
}

TEST(DxfReader, EachContainerHandsOverAtMostItsBudgetOfLinePoints) {
  // Each line hands over two points: the first drawing fills a budget of 4 with its two lines, and
  // the third line asks for 6.
  const std::string two = line({0, 0, 0}, {1, 0, 0}) + line({0, 1, 0}, {1, 1, 0});
  const std::string three = two + line({0, 2, 0}, {1, 2, 0});
  // A circle is 24 segments, each with two points of its own.
  const std::string circle = "0\nCIRCLE\n8\n0\n10\n0\n20\n0\n30\n0\n40\n5\n";
  // Pieces with an end out of range are left out, and take no room: the line, and the 12 of the circle's 24 pieces
  // that touch its 11 points past x = 1e9.
  const std::string far_line = line({0, 3, 0}, {2e9, 3, 0});
  // The centre lies 0.1 short of the limit, so points whose cosine is above 0.1 fall outside. In
  // steps of 15 degrees these are the ones up to 75 degrees to either side, 11 in all. The 12
  // pieces left take 24 points.
  const std::string edge_circle = "0\nCIRCLE\n8\n0\n10\n999999999.9\n20\n0\n30\n0\n40\n1\n";
  const struct {
    std::string file;
    std::uint64_t budget;
    std::string error;
  } cases[] = {
      {drawing(two + insert("Pair", {5, 0, 0}), block("Pair", two)), 4, ""},
      {drawing(three), 4, "DXF: limit exceeded: import positions"},
      {drawing(insert("Three", {}), block("Three", three)), 4, "DXF: limit exceeded: import positions"},
      {drawing(circle), 48, ""},
      {drawing(circle), 47, "DXF: limit exceeded: import positions"},
      {drawing(two + far_line), 4, ""},
      {drawing(edge_circle), 24, ""},
      {drawing(edge_circle), 23, "DXF: limit exceeded: import positions"},
  };
  // The budget holds for each container by itself, so the first case passes although root and
  // block together hand over 8 points.
  for (const auto& c : cases) EXPECT_EQ(failure_text(read_dxf(bytes_of(c.file), {}, c.budget)), c.error) << c.budget;

  // 4 points for the two lines and 24 for what remains of the circle use up the 28 exactly. The
  // warning adds the far line to the 12 pieces left out.
  const ImportResult kept = read_dxf(bytes_of(drawing(two + far_line + edge_circle)), {}, 28).value();
  EXPECT_EQ(kept.model.root.edges.size(), 2 + 12);
  EXPECT_THAT(kept.warnings, ElementsAre("13 degenerate edge(s) skipped"));
}

TEST(DxfReader, NamesInTheWesternCodePageOrEscapedKeepTheirAccents) {
  // The block's name is split into two literals because c is a hexadecimal digit: written in one
  // piece, the escape would swallow it.
  const std::string file = drawing(line({0, 0, 0}, {1, 0, 0}, "\xC9t\xE9") + line({0, 0, 0}, {0, 1, 0}, "\\U+0416ar") +
                                       insert("Bl\xF6"
                                              "ck",
                                              {}),
                                   block("Bl\xF6"
                                         "ck",
                                         line({0, 0, 0}, {0, 0, 1})));
  const Model model = sound(file).model;
  EXPECT_TRUE(find_tag(model.tags, "Été"));
  EXPECT_TRUE(find_tag(model.tags, "Жar"));
  EXPECT_EQ((*model.definitions.begin()).second.name, "Blöck");
}

TEST(DxfReader, AByteBeyondAsciiAnywhereInALongDrawingIsToldAndDecoded) {
  // The line feeds of a drawing of several megabytes are counted in blocks, a piece of it at a time, and with them its
  // bytes beyond ASCII: a name in the Western code page anywhere in it makes the text be decoded.
  std::string lines;
  for (int i = 0; i < 100'000; ++i) lines += line({0, i * 1.0, 0}, {1, i * 1.0, 0}, "Paths");
  const std::string head = "0\nSECTION\n2\nENTITIES\n";
  const std::string end = "0\nENDSEC\n0\nEOF\n";
  const std::string accented = line({0, 0, 0}, {0, 0, 1}, "\xC9t\xE9");
  for (const std::size_t share : {0, 1, 2, 3, 4}) {
    // The name goes in at the start, at each quarter and at the end. The end is set apart because
    // a search from there finds nothing.
    const std::size_t at = share == 4 ? lines.size() : lines.find("0\nLINE", lines.size() * share / 4);
    const std::string file = head + lines.substr(0, at) + accented + lines.substr(at) + end;
    const Model model = sound(file).model;
    EXPECT_TRUE(find_tag(model.tags, "Été")) << share;
    EXPECT_EQ(model.root.edges.size(), 100'001u) << share;
  }
}

Model tagged_model() {
  Model model;
  // The colon may not stand in a layer name, while the accents fit the code page. The tag called 0
  // further down collides with the layer that each drawing has, so one model covers both kinds of
  // renaming.
  const TagId walls = add_tag(model.tags, "Été: walls", {200, 0, 0, 255}).value();
  (void)set_tag_dash(model.tags, walls, DashStyle::Dashed);
  const TagId hidden = add_tag(model.tags, "Trees", {0, 128, 0, 255}).value();
  (void)set_tag_visible(model.tags, hidden, false);
  (void)add_tag(model.tags, "0", {255, 255, 255, 255});
  add_box(model.root, {0, 0, 0}, {10, 20, 30});
  // Only the box's faces get the tag; its edges stay untagged.
  for (const FaceId id : model.root.faces.ids()) model.root.faces.get_mut(id)->attrs.tag = walls;
  const DefinitionId lamp = put_component(model, "Lamp");
  // The negative x scale mirrors the lamp, so drawings of this model also test that a mirrored
  // instance keeps its area and place.
  put_instance(model, Owner::root(), lamp, mat4_translation({100, 0, 0}) * mat4_scale({-2, 2, 2}));
  return model;
}

TEST(DxfWriter, WritesAnR12DrawingWithLayersAndLineTypes) {
  const std::string text = exported(tagged_model(), {.unit = LengthUnit::Millimeter});
  EXPECT_THAT(text, testing::StartsWith("999\nQuillmere DXF export\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n"
                                        "$DWGCODEPAGE\n3\nANSI_1252\n9\n$INSUNITS\n70\n4\n9\n$EXTMIN\n10\n0\n"));
  EXPECT_THAT(text, HasSubstr("0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid\n72\n65\n73\n0\n40\n-0\n"));
  // The dash of 60 and the gap of 40, written as negative, add up to the pattern's length of 100.
  EXPECT_THAT(text, HasSubstr("0\nLTYPE\n2\nDASHED\n70\n0\n3\nDashed\n72\n65\n73\n2\n40\n100\n49\n60\n49\n-40\n"));
  // The table announces five layers: 0 and Untagged, then one for each of the three tags.
  EXPECT_THAT(text,
              HasSubstr("70\n5\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nLAYER\n2\nUntagged\n70\n0\n62\n254\n"));
  EXPECT_THAT(text, HasSubstr("2\n\xC9t\xE9_ walls\n70\n0\n62\n"));
  // The tag is invisible, which makes the number negative; 94 is the number that reads as its
  // colour, 0, 128, 0.
  EXPECT_THAT(text, HasSubstr("2\nTrees\n70\n0\n62\n-94\n"));
  EXPECT_THAT(text, HasSubstr("2\n0_2\n70\n0\n62\n255\n"));
  // The extent takes in placed instances: 2540 millimetres are the 100 inches at which the
  // mirrored lamp stands, while 508 and 762 are the box's 20 and 30.
  EXPECT_THAT(text, HasSubstr("$EXTMAX\n10\n2540\n20\n508\n30\n762\n"));
  EXPECT_THAT(text, testing::EndsWith("0\nENDSEC\n0\nEOF\n"));
}

TEST(DxfWriter, NamesOutsideTheCodePageAreEscaped) {
  Model model;
  (void)add_tag(model.tags, "Жар", {});
  // Both names turn into a_b once the forbidden character is replaced, so the second one gets a
  // number.
  ASSERT_TRUE(add_tag(model.tags, "a/b", {}));
  ASSERT_TRUE(add_tag(model.tags, "a:b", {}));
  const std::string text = exported(model);
  EXPECT_THAT(text, HasSubstr("2\n\\U+0416\\U+0430\\U+0440\n"));
  EXPECT_THAT(text, HasSubstr("2\na_b\n"));
  EXPECT_THAT(text, HasSubstr("2\na_b_2\n"));
}

TEST(DxfWriter, LayerNamesDifferInMoreThanCase) {
  // Readers of drawings take layer names whatever their case: Trees and trees would be one layer.
  Model model;
  // A:B becomes A_B, which equals a_b but for case, and so turns into A_B_2. That takes the name
  // of the tag after it, which has to move on to A_B_2_2. The accented pair shows that case is
  // ignored beyond ASCII too.
  for (const std::string_view name : {"Trees", "trees", "a/b", "A:B", "A_B_2", "Été", "ÉTÉ"}) {
    ASSERT_TRUE(add_tag(model.tags, name, {}));
  }
  add_box(model.root, {0, 0, 0}, {1, 1, 1});
  const std::string text = exported(model);
  for (const std::string_view layer : {"Trees", "trees_2", "a_b", "A_B_2", "A_B_2_2", "\xC9t\xE9", "\xC9T\xC9_2"}) {
    EXPECT_THAT(text, HasSubstr(fmt::format("0\nLAYER\n2\n{}\n70\n", layer)));
  }
  const ImportResult back = sound(text);
  EXPECT_TRUE(find_tag(back.model.tags, "trees_2"));
  EXPECT_TRUE(find_tag(back.model.tags, "ÉTÉ_2"));
}

TEST(DxfWriter, ASquareIsTwoTrianglesWithTheDiagonalHidden) {
  Model model;
  IndexedMesh mesh;
  ASSERT_TRUE(add_indexed_polygon(mesh, rectangle_corners({0, 0}, {1, 1})));
  ASSERT_TRUE(import_indexed_mesh(model.root, mesh));
  const std::string text = exported(model);
  std::vector<std::string> flags;
  for (std::size_t at = 0; (at = text.find("3DFACE", at)) != std::string::npos; ++at) {
    // The flag's value starts after the four characters of the found text and runs to the next
    // line feed.
    const std::size_t code = text.find("\n70\n", at);
    flags.push_back(text.substr(code + 4, text.find('\n', code + 4) - code - 4));
  }
  // A triangle repeats its third corner as the fourth, so its sides are the first, second and
  // fourth, with the bits 1, 2 and 8. The third side has no length, which is why 4 is not among
  // the values.
  ASSERT_EQ(flags.size(), 2);
  // Each triangle has one diagonal side; which of its sides it is depends on the triangulation.
  for (const std::string& flag : flags) EXPECT_THAT(flag, testing::AnyOf("1", "2", "8"));
}

TEST(DxfWriter, VisibleOnlyLeavesOutSoftAndHiddenEdges) {
  Model model;
  add_box(model.root, {}, {1, 1, 1});
  // A box has 12 edges. One is made soft and another hidden, so the default leaves 10 and asking
  // for all brings back the 12.
  const std::vector<EdgeId> ids = model.root.edges.ids();
  model.root.edges.get_mut(ids[0])->attrs.soft = true;
  model.root.edges.get_mut(ids[1])->attrs.hidden = true;
  const auto count_lines = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find("\nLINE\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count_lines(exported(model)), 10);
  EXPECT_EQ(count_lines(exported(model, {.visibility = Visibility::All})), 12);
}

// The drawing's room is estimated from its counts of edges and faces; one face of many corners makes far more
// triangles than that, so the text outgrows the room and moves while it is written. The circle is wide enough that
// none of its triangles is thinner than the tolerance.
TEST(DxfWriter, AFaceOfManyCornersOutgrowsTheEstimateIntact) {
  constexpr int kCorners = 3000;
  std::vector<Vec3> circle;
  for (int i = 0; i < kCorners; ++i) {
    const double angle = 2 * std::numbers::pi * i / kCorners;
    // A third has no short decimal form, so the z of each corner lengthens the text as well.
    circle.push_back({1000 * std::cos(angle), 1000 * std::sin(angle), 1.0 / 3});
  }
  Model model;
  IndexedMesh mesh;
  ASSERT_TRUE(add_indexed_polygon(mesh, circle));
  ASSERT_TRUE(import_indexed_mesh(model.root, mesh));
  const std::string text = exported(model);
  const auto count = [&](std::string_view entity) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("\nLINE\n"), kCorners);
  // A polygon of n corners is cut into n - 2 triangles, here 2998. The lines are its 3000 sides
  // alone, without the diagonals.
  EXPECT_EQ(count("\n3DFACE\n"), kCorners - 2);
  EXPECT_THAT(text, testing::StartsWith("999\nQuillmere DXF export\n"));
  EXPECT_THAT(text, testing::EndsWith("0\nENDSEC\n0\nEOF\n"));
  EXPECT_NEAR(world_area(sound(text).model), world_area(model), 1e-9 * world_area(model));
}

// Edits of a terrain can leave a triangle with a corner that stands within the tolerance of the side across it. The
// model keeps it, but a drawing read at that tolerance cannot: its sides are written as lines, and no face.
TEST(DxfWriter, ATriangleThinnerThanTheToleranceIsWrittenAsItsSidesAlone) {
  Model model;
  IndexedMesh mesh;
  // The last point lies 0.0008 below the middle of the side from 0 to 10. The second triangle runs
  // along that side the other way, so both face up and share the edge.
  mesh.positions = {{0, 0, 0}, {10, 0, 0}, {5, 5, 0}, {5, -0.0008, 0}};
  mesh.faces = {{.outer = {0, 1, 2}}, {.outer = {1, 0, 3}}};
  ASSERT_TRUE(import_indexed_mesh(model.root, mesh));
  ASSERT_EQ(model.root.faces.size(), 2);
  const auto count = [](const std::string& text, std::string_view entity) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  for (const LengthUnit unit : {LengthUnit::Inch, LengthUnit::Meter}) {
    const std::string text = exported(model, {.unit = unit});
    // Two triangles with one side in common have five sides, and all are written; only the wide
    // triangle is also written as a face.
    EXPECT_EQ(count(text, "\n3DFACE\n"), 1);
    EXPECT_EQ(count(text, "\nLINE\n"), 5);
    // The area to be found again is 25 for the wide triangle and 0.004 for the thin one, which
    // comes back although no face was written for it.
    const ImportResult back = sound(text);
    EXPECT_THAT(back.warnings, testing::IsEmpty());
    // The other face takes in the corner, so that nothing of the model's area is lost.
    EXPECT_NEAR(world_area(back.model), 10 * 5 / 2.0 + 10 * 0.0008 / 2, 1e-9);
  }
}

TEST(DxfWriter, WhatIsWrittenReadsBackWithItsAreaAndTags) {
  const Model model = tagged_model();
  for (const LengthUnit unit : {LengthUnit::Millimeter, LengthUnit::Inch, LengthUnit::Meter}) {
    const ImportResult back = sound(exported(model, {.unit = unit}));
    EXPECT_EQ(back.model.units.length, unit);
    // The tolerance is relative, as coordinates pass through decimal text and a change of unit.
    EXPECT_NEAR(world_area(back.model), world_area(model), 1e-6 * world_area(model));
    // The name comes back as the writer changed it, with an underscore for the colon.
    EXPECT_EQ(tag_named(back.model, "Été_ walls").dash, DashStyle::Dashed);
    EXPECT_FALSE(tag_named(back.model, "Trees").visible);
    EXPECT_THAT(model_bounds(back.model), IsBox(model_bounds(model).min, model_bounds(model).max));
  }
}

}  // namespace
}  // namespace qm
