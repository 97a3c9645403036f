/*
 * Makes the pointer's shapes on first use and sets the one that is wanted. `Cursors::show` returns
 * at once if the shape is unchanged; otherwise it takes the cursor from its map or has
 * `make_cursor` build it, from SDL's system cursors or from the text drawings here. A drawing
 * becomes a pixel buffer, then a surface, then a cursor, and the cursor alone is kept.
 */
#include "desktop/sdl/cursors.h"

#include <span>
#include <string_view>
#include <vector>

#include "base/check.h"

namespace qm::desktop {
namespace {

/// '#' is black and 'o' is white.
using Drawing = std::span<const std::string_view>;

// clang-format off
constexpr std::string_view kOpenHand[] = {
    "       ##        ",
    "   ## #oo###     ",
    "  #oo##oo#oo#    ",
    "  #oo##oo#oo# #  ",
    "   #oo#oo#oo##o# ",
    "   #oo#oo#oo#oo# ",
    " ## #ooooooo#oo# ",
    "#oo##oooooooooo# ",
    "#ooo#ooooooooo#  ",
    " #oooooooooooo#  ",
    "  #ooooooooooo#  ",
    "  #oooooooooo#   ",
    "   #ooooooooo#   ",
    "    #ooooooo#    ",
    "     #oooooo#    ",
    "     ########    "};
// The blank rows on top count for the hot spot: row 8, column 8, counted from 0, lies inside the
// fist as it does inside the open hand.
constexpr std::string_view kClosedHand[] = {
    "                 ",
    "                 ",
    "                 ",
    "    ## ## ##     ",
    "   #oo#oo#oo##   ",
    "   #oooooooo#o#  ",
    "    #ooooooooo#  ",
    "   ##ooooooooo#  ",
    "  #ooooooooooo#  ",
    "  #ooooooooooo#  ",
    "  #oooooooooo#   ",
    "   #ooooooooo#   ",
    "    #ooooooo#    ",
    "     #oooooo#    ",
    "     ########    "};
// The plus spans rows and columns 3 to 9, so the hot spot of 6 is its centre.
constexpr std::string_view kMagnifier[] = {
    "    ooooo        ",
    "  oo#####oo      ",
    " o##ooooo##o     ",
    " o#ooo#ooo#o     ",
    "o#oooo#oooo#o    ",
    "o#oooo#oooo#o    ",
    "o#o#######o#o    ",
    "o#oooo#oooo#o    ",
    "o#oooo#oooo#o    ",
    " o#ooo#ooo#o     ",
    " o##ooooo###o    ",
    "  oo#####o###o   ",
    "    ooooo o###o  ",
    "           o###o ",
    "            o##o ",
    "             oo  "};
constexpr std::string_view kArrowWithPlus[] = {
    "oo                 ",
    "o#o                ",
    "o##o               ",
    "o###o              ",
    "o####o             ",
    "o#####o            ",
    "o######o           ",
    "o#######o          ",
    "o########o         ",
    "o#####oooo         ",
    "o##o##o      ooo   ",
    "o#o o##o     o#o   ",
    "oo  o##o   ooo#ooo ",
    "     o##o  o#####o ",
    "     o##o  ooo#ooo ",
    "      oo     o#o   ",
    "             ooo   "};
// clang-format on

SDL_Cursor* drawn_cursor(Drawing drawing, int hot_spot, int magnification) {
  // The first row sets the width, so no row may be shorter. A drawing of 17 by 16 marks at
  // magnification 2 gives 34 by 32 pixels, each mark filling 2 by 2 of them.
  const int width = static_cast<int>(drawing.front().size()) * magnification;
  const int height = static_cast<int>(drawing.size()) * magnification;
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const char mark = drawing[y / magnification][x / magnification];
      // The top byte is the alpha: black and white are opaque, and a blank is fully transparent.
      pixels.push_back(mark == '#' ? 0xff000000 : mark == 'o' ? 0xffffffff : 0);
    }
  }
  // The surface uses `pixels` without copying them, so the vector must live until the surface is
  // freed. A row takes `width * 4` bytes, four for each pixel.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hot_spot * magnification, hot_spot * magnification);
  SDL_FreeSurface(surface);
  return cursor;
}

SDL_Cursor* make_cursor(Cursor cursor, int magnification) {
  switch (cursor) {
    case Cursor::Arrow: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    case Cursor::Text: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    case Cursor::PointingHand: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    case Cursor::Crosshair: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    case Cursor::Move:
    case Cursor::AllScroll: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL);
    case Cursor::NotAllowed: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO);
    case Cursor::ResizeHorizontal: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
    case Cursor::ResizeVertical: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS);
    case Cursor::ResizeNwSe: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE);
    case Cursor::ResizeNeSw: return SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW);
    case Cursor::Copy: return drawn_cursor(kArrowWithPlus, 1, magnification);
    case Cursor::Grab: return drawn_cursor(kOpenHand, 8, magnification);
    case Cursor::Grabbing: return drawn_cursor(kClosedHand, 8, magnification);
    case Cursor::ZoomIn: return drawn_cursor(kMagnifier, 6, magnification);
  }
  QM_UNREACHABLE();
}

}  // namespace

void Cursors::show(Cursor cursor, int magnification) {
  // `shown_` starts as `Arrow`, so asking for the arrow first does nothing and leaves SDL's
  // default pointer.
  if (std::exchange(shown_, cursor) == cursor) return;
  auto& made = made_[cursor];
  // Kept at the magnification of the call that makes it. If SDL gives no cursor the entry stays
  // empty, the pointer keeps its shape, and a later change to this cursor tries again.
  if (!made) made = {make_cursor(cursor, magnification), SDL_FreeCursor};
  if (made) SDL_SetCursor(made.get());
}

}  // namespace qm::desktop
