/*
 * Checks that block letters come out the same as cells and as polygons, and that text is laid out
 * on a fixed grid. A character advances by 6 and a line by 11. Accents are judged by the cells
 * they add to the plain letter.
 */
#include "model/view/block_font.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include "base/text.h"
#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/view/block_glyphs.h"

namespace qm {
namespace {

Aabb2 extent(std::string_view text) { return aabb_of(text_to_faces(text).back().outer); }

TEST(BlockFont, PolygonsCoverExactlyTheCellsOfEveryGlyph) {
  for (const Glyph& glyph : kBlockGlyphs) {
    std::string text;
    append_char(text, glyph.character);
    double area = 0;
    for (const TextPolygon& polygon : text_to_faces(text)) {
      area += polygon_area_2d(polygon.outer);
      // Holes wind against their outer loop, so their areas are negative and adding them
      // subtracts.
      for (const auto& hole : polygon.holes) area += polygon_area_2d(hole);
    }
    EXPECT_EQ(area, text_cells(text).size()) << text;
  }
  EXPECT_EQ(text_to_faces("B").at(0).holes.size(), 2);
  EXPECT_EQ(text_to_faces("i").size(), 2);
  EXPECT_EQ(text_to_faces("L").at(0).outer.size(), 6);
}

TEST(BlockFont, LaysOutLinesTabsAndUnknownCharacters) {
  // The carriage return takes no room: the second A starts at 6, right after the first one's
  // advance.
  EXPECT_EQ(extent("A\rA"), (Aabb2{{6, 0}, {11, 7}}));
  // The tab reaches 24, four advances of 6, and the g hangs 2 below the baseline.
  EXPECT_EQ(extent("\tg"), (Aabb2{{24, -2}, {29, 5}}));
  EXPECT_EQ(extent("\n A"), (Aabb2{{6, -11}, {11, -4}}));
  EXPECT_EQ(text_cells("☃"), text_cells("?"));
  EXPECT_TRUE(text_cells(std::string(2000, ' ') + "A").empty());
}

TEST(BlockFont, AccentedLettersWearTheirMarksWhereThereIsRoom) {
  // A set, because set_difference and includes need sorted input.
  const auto cells = [](std::string_view text) {
    const std::vector<TextCell> found = text_cells(text);
    return std::set<TextCell>(found.begin(), found.end());
  };
  const auto added = [&](std::string_view accented, std::string_view plain) {
    std::vector<TextCell> more;
    std::ranges::set_difference(cells(accented), cells(plain), std::back_inserter(more));
    // If the accented letter lost a cell of the plain one, the impossible cell {-1, -1} makes the
    // comparison fail.
    return std::ranges::includes(cells(accented), cells(plain)) ? more : std::vector<TextCell>{{-1, -1}};
  };
  // Above the small letters, in the row of the capitals' tops; the cedilla under the baseline.
  EXPECT_EQ(added("é", "e"), (std::vector<TextCell>{{3, 6}}));
  EXPECT_EQ(added("è", "e"), (std::vector<TextCell>{{1, 6}}));
  EXPECT_EQ(added("ü", "u"), (std::vector<TextCell>{{1, 6}, {3, 6}}));
  EXPECT_EQ(added("ï", "ı"), (std::vector<TextCell>{{1, 6}, {3, 6}}));
  EXPECT_EQ(added("ç", "c"), (std::vector<TextCell>{{1, -2}, {2, -2}, {2, -1}}));
  // The capital already fills row 6, where the mark would go, so it is drawn without one.
  EXPECT_EQ(text_cells("É"), text_cells("E"));
  EXPECT_EQ(text_cells("ñ"), text_cells("n"));
}

}  // namespace
}  // namespace qm
