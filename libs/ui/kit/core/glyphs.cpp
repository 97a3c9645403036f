#include "ui/kit/core/glyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <freetype/freetype.h>
#include <freetype/ftoutln.h>

#include "base/check.h"
#include "base/text.h"
#include "ui/embedded.h"

namespace qm::ui::kit {
namespace {

constexpr int kAtlasWidth = 2048;
constexpr int kAtlasHeight = 1024;
constexpr double kMaxGlyphPixels = 256;
constexpr double kLineSpacing = 1.3;
/// The height of a capital letter as a part of the size. Capitals are centred in their line.
constexpr double kCapitalHeight = 0.727;
/// Texts fitted but not shown lately that are kept before they are swept out.
constexpr std::size_t kSpareFittedTexts = 256;

/// In the order of `Face`, then the face that fills their gaps.
constexpr std::string_view kFontFiles[] = {"Inter-Medium.otf",   "Inter-Regular.otf", "Inter-SemiBold.otf",
                                           "DejaVuSansMono.ttf", "Inter-Italic.otf",  "DejaVuSans.ttf"};

FT_Int32 load_flags(Hinting hinting) {
  switch (hinting) {
    case Hinting::Off: return FT_LOAD_NO_HINTING;
    case Hinting::Default: return FT_LOAD_DEFAULT;
    case Hinting::Light: return FT_LOAD_TARGET_LIGHT;
    case Hinting::Strong: return FT_LOAD_FORCE_AUTOHINT;
    case Hinting::Mono: return FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_MONO;
  }
  QM_UNREACHABLE();
}

bool snaps_to_pixels(Hinting hinting) { return hinting == Hinting::Strong || hinting == Hinting::Mono; }

/// Small glyphs are stored several times as wide as they show, so that they stay sharp between pixels.
int oversampling(double pixels, Hinting hinting) {
  if (snaps_to_pixels(hinting)) return 1;
  return pixels < 20 ? 3 : pixels < 40 ? 2 : 1;
}

double apply_curve(TextTransfer transfer, double coverage) {
  switch (transfer.curve) {
    case TextTransfer::Curve::Off: return coverage;
    case TextTransfer::Curve::Gamma: return std::pow(coverage, transfer.gamma);
    case TextTransfer::Curve::TwoCoverageMinusCoverageSq: return 2 * coverage - coverage * coverage;
  }
  QM_UNREACHABLE();
}

double advance_of(const ImFont& font, char32_t c) {
  if (c == '\r') return 0;
  return font.GetCharAdvance(static_cast<ImWchar>(c <= IM_UNICODE_CODEPOINT_MAX ? c : kReplacementCharacter));
}

double width_of(const ImFont& font, std::string_view text) {
  if (text.empty()) return 0;
  return font.CalcTextSizeA(font.FontSize, FLT_MAX, 0, text.data(), text.data() + text.size()).x;
}

/// The longest start of `line` that is no wider than `width`.
std::string_view fitting_start(const ImFont& font, std::string_view line, double width) {
  std::string_view rest = line;
  while (!rest.empty()) {
    std::string_view after = rest;
    width -= advance_of(font, take_char(after));
    if (width < 0) break;
    rest = after;
  }
  return line.substr(0, line.size() - rest.size());
}

void wrap_line(const ImFont& font, std::string_view line, double width, std::vector<TextLine>& lines) {
  while (!line.empty()) {
    std::string_view start = fitting_start(font, line, width);
    if (start.size() < line.size()) {
      const auto space = line.rfind(' ', start.size());
      if (space != std::string_view::npos && space > 0) start = line.substr(0, space);
    }
    if (start.empty()) start = first_chars(line, 1);
    lines.push_back({start, width_of(font, start)});
    line.remove_prefix(std::min(line.find_first_not_of(' ', start.size()), line.size()));
  }
}

}  // namespace

std::vector<TextLine> fit_lines(const ImFont& font, std::string_view text, double width, Overflow overflow) {
  // A text fits the width that it was measured at, whatever the rounding on the way.
  width += 0.5;
  std::vector<TextLine> lines;
  for (const std::string_view line : split(text, '\n')) {
    if (const double whole = width_of(font, line); whole <= width) {
      lines.push_back({line, whole});
    } else if (overflow == Overflow::Wrap) {
      wrap_line(font, line, width, lines);
    } else {
      const double dots = width_of(font, kEllipsis);
      const std::string_view start = trim_end(fitting_start(font, line, width - dots));
      lines.push_back({start, width_of(font, start) + dots, true});
    }
  }
  return lines;
}

struct GlyphCache::Faces {
  Faces() {
    QM_CHECK(FT_Init_FreeType(&library) == 0);
    for (const std::string_view name : kFontFiles) {
      const std::string_view file = embedded_file(ui_embedded_files(), name);
      QM_CHECK(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(file.data()),
                                  static_cast<FT_Long>(file.size()), 0, &faces.emplace_back()) == 0);
    }
  }
  ~Faces() { FT_Done_FreeType(library); }

  /// The outline of `character`; null when no face has it.
  FT_GlyphSlot load(const Key& key, char32_t character) {
    for (FT_Face face : {faces[std::to_underlying(key.face)], faces.back()}) {
      const FT_UInt index = FT_Get_Char_Index(face, character);
      if (index == 0) continue;
      if (const FT_F26Dot6 size = std::lround(key.pixels * 64); std::exchange(sizes[face], size) != size) {
        FT_Set_Char_Size(face, 0, size, 72, 72);
      }
      if (FT_Load_Glyph(face, index, load_flags(key.hinting) | FT_LOAD_NO_BITMAP) == 0) return face->glyph;
    }
    return nullptr;
  }

  FT_Library library = nullptr;
  std::vector<FT_Face> faces;
  std::map<FT_Face, FT_F26Dot6> sizes;
};

/// A glyph's bitmap, in which each sample is the coverage of the whole pixel that is centred on it.
struct GlyphCache::Coverage {
  const FT_Bitmap& bitmap;
  int oversampling;

  int width() const { return static_cast<int>(bitmap.width) + oversampling - 1; }
  int height() const { return static_cast<int>(bitmap.rows); }

  int at(int x, int y) const {
    if (y < 0 || y >= height()) return 0;
    const int end = std::min(x + 1, static_cast<int>(bitmap.width));
    int sum = 0;
    for (int i = std::max(x + 1 - oversampling, 0); i < end; ++i) sum += bitmap.buffer[y * bitmap.pitch + i];
    return sum / oversampling;
  }
};

GlyphCache::GlyphCache() : faces_(std::make_unique<Faces>()) {}
GlyphCache::~GlyphCache() = default;

void GlyphCache::prepare(double scale, TextTransfer transfer) {
  // What was not shown in the last frame is forgotten, once there is much of it.
  if (fitted_.size() > 2 * fitted_in_frame_ + kSpareFittedTexts) sweep_fitted();
  ++frame_;
  fitted_in_frame_ = 0;
  last_fitted_.reset();
  fresh_ = full_ || scale != scale_ || transfer != transfer_;
  if (!fresh_) return;
  scale_ = scale;
  transfer_ = transfer;
  for (std::size_t i = 0; i < opacity_of_coverage_.size(); ++i) {
    opacity_of_coverage_[i] = static_cast<std::uint8_t>(std::lround(255 * apply_curve(transfer, i / 255.0)));
  }
  clear();
  font_for(kBodyFont, {});
}

void GlyphCache::clear() {
  ++generation_;
  fitted_.clear();
  fitted_by_hash_ = {};
  texts_.clear();
  lines_.clear();
  last_fitted_.reset();
  fonts_.clear();
  atlas_.ClearFonts();
  // A new texture, because the frame that is on screen may be painted again with the old one.
  texture_ = std::make_shared<desktop::TextureData>(kAtlasWidth, kAtlasHeight);
  texture_->pixels.resize(std::size_t{kAtlasWidth} * kAtlasHeight * 4);

  // Plain shapes are painted with the middle of a white block in the corner.
  constexpr int kBlock = 4;
  for (int y = 0; y < kBlock; ++y) std::memset(&texture_->pixels[y * kAtlasWidth * 4], 255, kBlock * 4);
  next_x_ = shelf_bottom_ = kBlock;
  shelf_top_ = 0;
  full_ = false;

  atlas_.Flags = ImFontAtlasFlags_NoBakedLines | ImFontAtlasFlags_NoMouseCursors;
  atlas_.TexWidth = kAtlasWidth;
  atlas_.TexHeight = kAtlasHeight;
  atlas_.TexUvWhitePixel = {kBlock / 2.0F / kAtlasWidth, kBlock / 2.0F / kAtlasHeight};
  atlas_.TexID = texture_.get();
  atlas_.TexReady = true;
}

GlyphCache::Key GlyphCache::key_of(const Font& font) const {
  const double pixels = std::round(font.size * scale_ * 4) / 4;
  return {font.face, font.hinting, pixels >= 1 ? std::min(pixels, kMaxGlyphPixels) : 1};
}

ImFont& GlyphCache::font_for(const Font& font, std::string_view text) {
  const Key key = key_of(font);
  SizedFont& sized = fonts_[key];
  if (!sized.font) sized.font = make_font(key);

  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
    } else if (const char32_t c = take_char(text); c <= IM_UNICODE_CODEPOINT_MAX && sized.tried.insert(c).second) {
      add_glyph(key, *sized.font, c);
    }
  }
  if (sized.font->DirtyLookupTables) sized.font->BuildLookupTable();
  return *sized.font;
}

FittedText GlyphCache::fit(const Font& font, std::string_view text, double width, Overflow overflow) {
  const Key key = key_of(font);
  const auto same = [&](const Fitted& fitted) {
    return fitted.key == key && fitted.width == width && fitted.overflow == overflow && text_of(fitted) == text;
  };
  if (last_fitted_ && same(fitted_[*last_fitted_])) return show(*last_fitted_);

  std::size_t hash = std::hash<std::string_view>{}(text);
  for (const std::size_t part :
       {std::hash<double>{}(key.pixels), static_cast<std::size_t>(key.face), static_cast<std::size_t>(key.hinting),
        std::hash<double>{}(width), static_cast<std::size_t>(overflow)}) {
    hash ^= part + 0x9e3779b97f4a7c15 + (hash << 6) + (hash >> 2);
  }
  std::uint32_t& slot = fitted_by_hash_[hash];
  if (slot != 0 && same(fitted_[slot - 1])) return show(slot - 1);
  // Another text under the same hash takes its place; its characters and lines stay behind until the next sweep.
  // A text fitted before in its font has its glyphs there already; another one may bring new glyphs.
  const ImFont& sized = font_for(font, text);
  Fitted fitted{.key = key,
                .font = const_cast<ImFont*>(&sized),
                .width = width,
                .hash = hash,
                .text_at = static_cast<std::uint32_t>(texts_.size()),
                .text_size = static_cast<std::uint32_t>(text.size()),
                .first_line = static_cast<std::uint32_t>(lines_.size()),
                .overflow = overflow};
  const char* const before = texts_.data();
  texts_.append(text);
  // The lines kept so far are parts of the characters, which may have moved to make room.
  if (texts_.data() != before) {
    for (TextLine& line : lines_) line.text = {texts_.data() + (line.text.data() - before), line.text.size()};
  }
  const std::vector<TextLine> lines = fit_lines(sized, text_of(fitted), width, overflow);
  lines_.insert(lines_.end(), lines.begin(), lines.end());
  fitted.line_count = static_cast<std::uint32_t>(lines_.size()) - fitted.first_line;
  slot = static_cast<std::uint32_t>(fitted_.size()) + 1;
  fitted_.push_back(fitted);
  return show(slot - 1);
}

FittedText GlyphCache::show(std::uint32_t index) {
  Fitted& fitted = fitted_[index];
  if (std::exchange(fitted.used_frame, frame_) != frame_) ++fitted_in_frame_;
  last_fitted_ = index;
  return {*fitted.font, std::span(lines_).subspan(fitted.first_line, fitted.line_count)};
}

void GlyphCache::sweep_fitted() {
  std::vector<Fitted> kept;
  std::size_t characters = 0;
  for (const Fitted& fitted : fitted_) {
    if (fitted.used_frame == frame_) characters += fitted.text_size;
  }
  // Room made at once, so that the lines can be pointed at the characters as they are copied.
  std::string texts;
  texts.reserve(characters);
  std::vector<TextLine> lines;
  fitted_by_hash_ = {};
  for (Fitted fitted : fitted_) {
    if (fitted.used_frame != frame_) continue;
    const char* const was = texts_.data() + fitted.text_at;
    const char* const is = texts.data() + texts.size();
    fitted.text_at = static_cast<std::uint32_t>(texts.size());
    texts.append(was, fitted.text_size);
    for (const TextLine& line : std::span(lines_).subspan(fitted.first_line, fitted.line_count)) {
      lines.push_back({{is + (line.text.data() - was), line.text.size()}, line.width, line.ellipsis});
    }
    fitted.first_line = static_cast<std::uint32_t>(lines.size() - fitted.line_count);
    // Of two under one hash, the later one holds it, as it did.
    fitted_by_hash_[fitted.hash] = static_cast<std::uint32_t>(kept.size()) + 1;
    kept.push_back(fitted);
  }
  fitted_ = std::move(kept);
  texts_ = std::move(texts);
  lines_ = std::move(lines);
}

ImFont* GlyphCache::make_font(const Key& key) {
  ImFont* font = IM_NEW(ImFont);
  atlas_.Fonts.push_back(font);
  font->ContainerAtlas = &atlas_;
  font->FontSize = static_cast<float>(std::round(key.pixels * kLineSpacing));
  font->Ascent = static_cast<float>(std::floor((font->FontSize + std::round(key.pixels * kCapitalHeight)) / 2));
  for (char32_t c = ' '; c <= '~'; ++c) add_glyph(key, *font, c);
  add_glyph(key, *font, U'…');
  add_glyph(key, *font, kReplacementCharacter);
  return font;
}

void GlyphCache::add_glyph(const Key& key, ImFont& font, char32_t character) {
  const FT_GlyphSlot glyph = faces_->load(key, character);
  if (!glyph) return;
  const float advance = snaps_to_pixels(key.hinting) ? glyph->advance.x / 64.0F : glyph->linearHoriAdvance / 65536.0F;

  const int stretch = oversampling(key.pixels, key.hinting);
  const FT_Matrix widen{stretch * 0x10000, 0, 0, 0x10000};
  FT_Outline_Transform(&glyph->outline, &widen);
  const bool has_ink = FT_Render_Glyph(glyph, FT_RENDER_MODE_NORMAL) == 0 && glyph->bitmap.rows > 0;
  const auto box = has_ink ? store({glyph->bitmap, stretch}) : std::nullopt;
  if (!box) return font.AddGlyph(nullptr, static_cast<ImWchar>(character), 0, 0, 0, 0, 0, 0, 0, 0, advance);

  const float left = (glyph->bitmap_left - 1 - (stretch - 1) / 2.0F) / stretch;
  const float top = font.Ascent - glyph->bitmap_top - 1;
  constexpr float kU = 1.0F / kAtlasWidth;
  constexpr float kV = 1.0F / kAtlasHeight;
  font.AddGlyph(nullptr, static_cast<ImWchar>(character), left, top,
                left + static_cast<float>(box->right - box->left) / stretch, top + (box->bottom - box->top),
                box->left * kU, box->top * kV, box->right * kU, box->bottom * kV, advance);
}

/// Copies a glyph into the atlas with a clear border of one sample, which the returned box includes.
std::optional<desktop::PixelBox> GlyphCache::store(const Coverage& coverage) {
  const int width = coverage.width() + 2;
  const int height = coverage.height() + 2;
  if (next_x_ + 1 + width > kAtlasWidth) {
    next_x_ = 0;
    shelf_top_ = shelf_bottom_;
  }
  const desktop::PixelBox box{next_x_ + 1, shelf_top_, next_x_ + 1 + width, shelf_top_ + height};
  if (box.bottom > kAtlasHeight) {
    full_ = true;
    return std::nullopt;
  }
  next_x_ = box.right;
  shelf_bottom_ = std::max(shelf_bottom_, box.bottom);

  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = &texture_->pixels[((box.top + y) * kAtlasWidth + box.left) * 4];
    std::memset(row, 255, width * 4);
    for (int x = 0; x < width; ++x) row[x * 4 + 3] = opacity_of_coverage_[coverage.at(x - 1, y - 1)];
  }
  ++texture_->version;
  return box;
}

}  // namespace qm::ui::kit
