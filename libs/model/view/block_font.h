#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

#include "geom/vec.h"

namespace qm {

// The built-in font of 3D texts and screen texts, measured in cells with y up. A glyph advances by 6 cells and a line
// by 11. The first line's baseline is y = 0; descenders reach 2 cells below.

/// The height of a capital letter, in cells.
inline constexpr int kCapitalHeightCells = 7;

/// The cells of one glyph, top row first. No two filled cells touch only at a corner.
using GlyphGrid = std::array<std::array<bool, 5>, 9>;

/// The unit square from (x, y) to (x + 1, y + 1).
struct TextCell {
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto operator<=>(const TextCell&) const = default;
};

struct TextPolygon {
  std::vector<Vec2> outer;               ///< Counter-clockwise.
  std::vector<std::vector<Vec2>> holes;  ///< Clockwise.
};

/// The glyph of a character. A letter with accents that the font lacks is its plain letter with the marks that there
/// is room for; any other character that it lacks is "?".
GlyphGrid glyph_grid(char32_t character);

/// The filled cells of the text's first 2,000 characters.
std::vector<TextCell> text_cells(std::string_view text);

/// The width and height of the lines of the text, from the top of its capitals to the foot of its last descenders.
Vec2 text_extent(std::string_view text);

/// The filled cells, merged into polygons.
std::vector<TextPolygon> text_to_faces(std::string_view text);

}  // namespace qm
