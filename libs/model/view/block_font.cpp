#include "model/view/block_font.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/text.h"
#include "geom/polygon.h"
#include "model/view/block_glyphs.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTextChars = 2000;
constexpr int kGlyphAdvance = 6;
constexpr int kLineAdvance = 11;
constexpr int kTabGlyphs = 4;

using Ring = std::vector<Vec2>;

/// The lower left corner of a cell.
using Corner = TextCell;

/// The rows of the glyph; none when the font lacks it.
std::optional<std::string_view> glyph_rows(char32_t character) {
  const auto* glyph = std::ranges::find(kBlockGlyphs, character, &Glyph::character);
  if (glyph == std::end(kBlockGlyphs)) return std::nullopt;
  return glyph->rows;
}

/// Fills the grid from `first_row` on with the rows of a picture.
void draw_rows(GlyphGrid& grid, std::string_view picture, std::size_t first_row) {
  const auto rows = split_words(picture);
  for (std::size_t row = 0; row < rows.size() && first_row + row < grid.size(); ++row) {
    std::ranges::transform(rows[row], grid[first_row + row].begin(), [](char cell) { return cell == '#'; });
  }
}

bool rows_are_empty(const GlyphGrid& grid, std::size_t first, std::size_t last) {
  return std::all_of(grid.begin() + first, grid.begin() + last + 1,
                     [](const auto& row) { return std::ranges::none_of(row, std::identity{}); });
}

/// A letter that the font lacks, as its plain letter with the marks that there is room for; none when the font
/// lacks the plain letter too. Capitals leave no room above them, so É is drawn as E.
std::optional<GlyphGrid> accented_grid(char32_t character) {
  const std::u32string parts = canonical_decomposition(character);
  if (parts.size() < 2) return std::nullopt;
  // An i keeps no dot under a mark.
  const char32_t letter = parts[0] == U'i' ? U'ı' : parts[0];
  const auto rows = glyph_rows(letter);
  if (!rows) return std::nullopt;
  GlyphGrid grid{};
  draw_rows(grid, *rows, 0);
  for (const char32_t mark : std::u32string_view(parts).substr(1)) {
    const auto* found = std::ranges::find(kBlockMarks, mark, &GlyphMark::mark);
    if (found == std::end(kBlockMarks)) continue;
    if (found->above && rows_are_empty(grid, 0, 1)) draw_rows(grid, found->rows, 0);
    if (!found->above && rows_are_empty(grid, 7, 8)) draw_rows(grid, found->rows, 7);
  }
  return grid;
}

/// Fills the lower empty cell wherever two cells touch only at a corner, and says whether there was any.
bool bridge_diagonals(GlyphGrid& grid) {
  bool bridged = false;
  for (std::size_t row = 1; row < grid.size(); ++row) {
    const auto& top = grid[row - 1];
    auto& bottom = grid[row];
    for (std::size_t left = 0, right = 1; right < top.size(); ++left, ++right) {
      if (top[left] == top[right] || top[left] != bottom[right] || top[right] != bottom[left]) continue;
      bottom[left] = bottom[right] = bridged = true;
    }
  }
  return bridged;
}

void add_glyph_cells(std::vector<TextCell>& cells, const GlyphGrid& grid, TextCell top_left) {
  for (int row = 0; row < std::ssize(grid); ++row) {
    for (int column = 0; column < std::ssize(grid[row]); ++column) {
      if (grid[row][column]) cells.push_back({top_left.x + column, top_left.y - row});
    }
  }
}

/// From each corner of the outline to the next, with the filled cells on the left.
std::map<Corner, Corner> outline_steps(const std::vector<TextCell>& cells) {
  const std::set<TextCell> filled(cells.begin(), cells.end());
  std::map<Corner, Corner> steps;
  for (const auto [x, y] : filled) {
    if (!filled.contains({x, y - 1})) steps[{x, y}] = {x + 1, y};
    if (!filled.contains({x + 1, y})) steps[{x + 1, y}] = {x + 1, y + 1};
    if (!filled.contains({x, y + 1})) steps[{x + 1, y + 1}] = {x, y + 1};
    if (!filled.contains({x - 1, y})) steps[{x, y + 1}] = {x, y};
  }
  return steps;
}

/// Takes the loop through the lowest corner out of `steps` and returns the corners at which it turns.
Ring take_ring(std::map<Corner, Corner>& steps) {
  Ring points;
  for (auto step = steps.extract(steps.begin()); step; step = steps.extract(step.mapped())) {
    points.push_back({static_cast<double>(step.key().x), static_cast<double>(step.key().y)});
  }
  Ring turns;
  for (std::size_t i = 0, n = points.size(); i < n; ++i) {
    if (orientation(points[(i + n - 1) % n], points[i], points[(i + 1) % n]) != 0) turns.push_back(points[i]);
  }
  return turns;
}

/// The smallest polygon around `point`, or null.
TextPolygon* polygon_around(std::vector<TextPolygon>& polygons, Vec2 point) {
  TextPolygon* smallest = nullptr;
  for (TextPolygon& polygon : polygons) {
    if (!ring_contains(polygon.outer, point)) continue;
    if (!smallest || polygon_area_2d(polygon.outer) < polygon_area_2d(smallest->outer)) smallest = &polygon;
  }
  return smallest;
}

}  // namespace

GlyphGrid glyph_grid(char32_t character) {
  GlyphGrid grid{};
  if (const auto rows = glyph_rows(character)) {
    draw_rows(grid, *rows, 0);
  } else if (const auto accented = accented_grid(character)) {
    grid = *accented;
  } else {
    draw_rows(grid, *glyph_rows(U'?'), 0);
  }
  while (bridge_diagonals(grid)) continue;
  return grid;
}

std::vector<TextCell> text_cells(std::string_view text) {
  std::vector<TextCell> cells;
  TextCell pen{0, kCapitalHeightCells - 1};
  for (const char32_t character : decode_utf8(first_chars(text, kMaxTextChars))) {
    if (character == '\n') {
      pen = {0, pen.y - kLineAdvance};
    } else if (character == '\t') {
      pen.x += kTabGlyphs * kGlyphAdvance;
    } else if (character != '\r') {
      add_glyph_cells(cells, glyph_grid(character), pen);
      pen.x += kGlyphAdvance;
    }
  }
  return cells;
}

Vec2 text_extent(std::string_view text) {
  int widest = 0;
  int glyphs = 0;
  int lines = 1;
  for (const char32_t character : decode_utf8(first_chars(text, kMaxTextChars))) {
    if (character == '\n') {
      glyphs = 0;
      ++lines;
    } else if (character != '\r') {
      glyphs += character == '\t' ? kTabGlyphs : 1;
      widest = std::max(widest, glyphs);
    }
  }
  // Without the space after the last glyph and under the last line.
  return {std::max(widest * kGlyphAdvance - 1.0, 0.0), lines * kLineAdvance - 2.0};
}

std::vector<TextPolygon> text_to_faces(std::string_view text) {
  std::vector<TextPolygon> polygons;
  // Rings come from left to right, so a hole comes after the outline around it.
  for (auto steps = outline_steps(text_cells(text)); !steps.empty();) {
    Ring ring = take_ring(steps);
    if (polygon_area_2d(ring) > 0) {
      polygons.push_back({std::move(ring), {}});
    } else if (TextPolygon* polygon = polygon_around(polygons, ring.front())) {
      polygon->holes.push_back(std::move(ring));
    }
  }
  return polygons;
}

}  // namespace qm
