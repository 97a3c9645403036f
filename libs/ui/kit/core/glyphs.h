#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "desktop/frame.h"
#include "ui/kit/core/id_table.h"
#include "ui/kit/font.h"
#include "ui/kit/painter.h"

namespace qm::ui::kit {

/// One line of a text that was fitted to a width. Measures are in pixels.
struct TextLine {
  std::string_view text;
  /// With the ellipsis, if it has one.
  double width = 0;
  bool ellipsis = false;
};

inline constexpr std::string_view kEllipsis = "…";

/// Breaks `text` into lines no wider than `width` pixels: at spaces, or within a word that is longer than a line.
std::vector<TextLine> fit_lines(const ImFont& font, std::string_view text, double width, Overflow overflow);

/// A text in the font that shows it, fitted to a width. The lines are good until the next text is fitted.
struct FittedText {
  const ImFont& font;
  std::span<const TextLine> lines;
};

/// The toolkit's font atlas, filled by FreeType as glyphs are asked for, so that every size and script that the fonts
/// have is there without being listed beforehand.
class GlyphCache {
 public:
  GlyphCache();
  ~GlyphCache();

  /// Between frames: starts afresh when the scale or the curve has changed or the atlas is full.
  void prepare(double scale, TextTransfer transfer);

  /// The toolkit's font for `font`, holding the glyphs of `text`. Its size is the line height in pixels.
  ImFont& font_for(const Font& font, std::string_view text);

  /// `text` in the font for `font`, fitted as `fit_lines` fits it. A text fitted in the last frame to the same width is
  /// not measured again.
  FittedText fit(const Font& font, std::string_view text, double width, Overflow overflow);

  /// Whether glyphs were left out for want of room, and a fresh atlas would hold them.
  bool needs_another_frame() const { return full_ && !fresh_; }

  /// Counts the times that the atlas was laid out anew: places in it hold while this stays the same.
  std::uint64_t generation() const { return generation_; }

  ImFontAtlas& atlas() { return atlas_; }
  std::shared_ptr<const desktop::TextureData> texture() const { return texture_; }

 private:
  struct Faces;
  struct Key {
    Face face;
    Hinting hinting;
    double pixels;
    auto operator<=>(const Key&) const = default;
  };
  struct SizedFont {
    ImFont* font = nullptr;
    std::set<char32_t> tried;
  };
  struct Coverage;
  /// A fitted text, its characters and lines kept in the stores below in the order that texts were first fitted, so
  /// that a frame that shows them again reads them nearly in sequence rather than from all over the heap.
  struct Fitted {
    Key key;
    ImFont* font = nullptr;
    double width = 0;
    /// The last frame that showed it.
    std::uint64_t used_frame = 0;
    std::size_t hash = 0;
    std::uint32_t text_at = 0;
    std::uint32_t text_size = 0;
    std::uint32_t first_line = 0;
    std::uint32_t line_count = 0;
    Overflow overflow = Overflow::Wrap;
  };
  std::string_view text_of(const Fitted& fitted) const { return {texts_.data() + fitted.text_at, fitted.text_size}; }
  FittedText show(std::uint32_t index);
  /// Keeps those shown in the last frame, in their order, and lets the rest go.
  void sweep_fitted();
  Key key_of(const Font& font) const;
  void clear();
  ImFont* make_font(const Key& key);
  void add_glyph(const Key& key, ImFont& font, char32_t character);
  std::optional<desktop::PixelBox> store(const Coverage& coverage);

  std::unique_ptr<Faces> faces_;
  ImFontAtlas atlas_;
  std::shared_ptr<desktop::TextureData> texture_;
  std::map<Key, SizedFont> fonts_;
  /// The texts fitted lately, and where each is by a hash of what it was fitted for. Most are shown in frame after
  /// frame, so those that were not shown in the frame before are swept out only once there are many.
  std::vector<Fitted> fitted_;
  IdTable<std::uint32_t> fitted_by_hash_;  ///< One past the index in `fitted_`; 0 for none.
  /// The characters of the texts, and their lines as parts of them.
  std::string texts_;
  std::vector<TextLine> lines_;
  std::uint64_t frame_ = 0;
  /// Of the frame being drawn.
  std::size_t fitted_in_frame_ = 0;
  /// The one fitted last in this frame, which a widget measures and then paints.
  std::optional<std::uint32_t> last_fitted_;
  double scale_ = 0;
  std::uint64_t generation_ = 0;
  TextTransfer transfer_;
  std::array<std::uint8_t, 256> opacity_of_coverage_{};
  /// Glyphs are packed left to right on shelves: the next free place, and the bottom of the current shelf.
  int next_x_ = 0;
  int shelf_top_ = 0;
  int shelf_bottom_ = 0;
  bool full_ = false;
  bool fresh_ = true;
};

}  // namespace qm::ui::kit
