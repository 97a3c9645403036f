#include "model/view/block_font.h"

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
      for (const auto& hole : polygon.holes) area += polygon_area_2d(hole);
    }
    EXPECT_EQ(area, text_cells(text).size()) << text;
  }
  EXPECT_EQ(text_to_faces("B").at(0).holes.size(), 2);
  EXPECT_EQ(text_to_faces("i").size(), 2);
  EXPECT_EQ(text_to_faces("L").at(0).outer.size(), 6);
}

TEST(BlockFont, LaysOutLinesTabsAndUnknownCharacters) {
  EXPECT_EQ(extent("A\rA"), (Aabb2{{6, 0}, {11, 7}}));
  EXPECT_EQ(extent("\tg"), (Aabb2{{24, -2}, {29, 5}}));
  EXPECT_EQ(extent("\n A"), (Aabb2{{6, -11}, {11, -4}}));
  EXPECT_EQ(text_cells("€"), text_cells("?"));
  EXPECT_TRUE(text_cells(std::string(2000, ' ') + "A").empty());
}

}  // namespace
}  // namespace qm
