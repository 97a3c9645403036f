#include "ui/kit/labels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"

namespace qm::ui::kit {
namespace {

/// The shading of code reaches this far beyond its words, which closes the gaps between them.
constexpr double kCodePadding = 4;

Response place_text(Ui& ui, const Text& text, TextFit fit, Sense sense) {
  const Response response = ui.allocate(text.text, ui.painter().text_size(text.text, text.font, fit), sense);
  if (ui.is_visible(response.rect)) {
    ui.painter().text(response.rect.min, kTopLeft, text.text, text.font, text.colour_in(ui.palette()), fit);
  }
  return response;
}

/// In a wrapping row a text that does not fit moves to the next line, where there is more room.
TextFit natural_fit(const Ui& ui) {
  if (ui.flow() == Flow::WrappingRow) return {std::max(ui.available_width(), ui.used_size().x), Overflow::Wrap};
  return {ui.available_width(), ui.flow() == Flow::Row ? Overflow::Ellipsis : Overflow::Wrap};
}

/// Lays the words of a paragraph out one after the other.
class WordFlow {
 public:
  struct Word {
    std::string_view text;
    const Text* piece;
    Rect rect;
  };

  WordFlow(const Painter& painter, double width, double line_height)
      : painter_(painter), width_(width), line_height_(line_height) {}

  void add(const Text& piece) {
    const double padding = piece.font.face == Face::Mono ? kCodePadding : 0;
    if (at_.x > 0) at_.x += padding;
    for (std::string_view rest = piece.text; !rest.empty();) {
      const std::size_t end = rest.find_first_of(" \n");
      add_word(piece, rest.substr(0, end));
      if (end == std::string_view::npos) break;
      if (rest[end] == '\n') {
        break_line();
      } else {
        at_.x += painter_.text_size(" ", piece.font).x;
      }
      rest.remove_prefix(end + 1);
    }
    at_.x += padding;
  }

  Vec2 size() const { return {widest_, at_.y + line_height_}; }
  const std::vector<Word>& words() const { return words_; }

 private:
  void break_line() { at_ = {0, at_.y + line_height_}; }

  void add_word(const Text& piece, std::string_view word) {
    if (word.empty()) return;
    const Vec2 size = painter_.text_size(word, piece.font, {width_, Overflow::Wrap});
    if (at_.x > 0 && at_.x + size.x > width_) break_line();
    const Rect rect = Rect::from_size(at_, {size.x, std::max(size.y, line_height_)});
    words_.push_back({word, &piece, rect});
    widest_ = std::max(widest_, rect.max.x);
    at_ = {rect.max.x, rect.max.y - line_height_};
  }

  const Painter& painter_;
  double width_;
  double line_height_;
  double widest_ = 0;
  Vec2 at_;
  std::vector<Word> words_;
};

}  // namespace

Text Text::in(Font other) const {
  Text changed = *this;
  changed.font = other;
  return changed;
}

Text Text::in(Rgba8 Palette::*other) const {
  Text changed = *this;
  changed.role = other;
  changed.colour.reset();
  return changed;
}

Text Text::in(Rgba8 other) const {
  Text changed = *this;
  changed.colour = other;
  return changed;
}

Response label(Ui& ui, const Text& text) {
  if (ui.flow() == Flow::Row) return truncated_label(ui, text);
  return place_text(ui, text, natural_fit(ui), Sense::Hover).describe(WidgetKind::Label, text.text);
}

Response truncated_label(Ui& ui, const Text& text) {
  const Response response = place_text(ui, text, {ui.available_width()}, Sense::Hover);
  if (response.contains_pointer && ui.painter().text_size(text.text, text.font).x > response.rect.width()) {
    response.tooltip(text.text);
  }
  return response.describe(WidgetKind::Label, text.text);
}

Response heading(Ui& ui, std::string_view text) { return label(ui, Text(text).heading()); }
Response note(Ui& ui, std::string_view text) { return label(ui, Text(text).small().weak()); }

Response paragraph(Ui& ui, std::span<const Text> pieces) {
  const Painter& painter = ui.painter();
  const double width = ui.available_width();
  double line_height = 0;
  std::string plain;
  for (const Text& piece : pieces) {
    line_height = std::max(line_height, painter.text_size("", piece.font).y + 2);
    plain += piece.text;
  }
  WordFlow flow(painter, width, line_height);
  for (const Text& piece : pieces) flow.add(piece);

  const Response response = ui.allocate("paragraph", flow.size(), Sense::Hover).describe(WidgetKind::Label, plain);
  if (!ui.is_visible(response.rect)) return response;
  for (const auto& [text, piece, place] : flow.words()) {
    const Rect rect = place.translated(response.rect.min);
    if (piece->font.face == Face::Mono)
      painter.rect(rect.shrunk(Margin::symmetric(-kCodePadding, 1)), 3, ui.palette().inset);
    painter.text(rect.at(kLeftCentre), kLeftCentre, text, piece->font, piece->colour_in(ui.palette()),
                 {width, Overflow::Wrap});
  }
  return response;
}

Response link(Ui& ui, const Text& text) {
  const Response response = place_text(ui, text.in(&Palette::link), natural_fit(ui), Sense::Click);
  if (response.hovered) ui.ctx().set_cursor(Cursor::PointingHand);
  if (response.hovered || response.focused) {
    ui.painter().hline(response.rect.min.x, response.rect.max.x, response.rect.max.y - 2, ui.palette().link);
  }
  return response.describe(WidgetKind::Link, text.text);
}

void separator(Ui& ui) {
  if (ui.flow() == Flow::Column) {
    const Rect rect = ui.allocate({ui.stretch_width(0), 9});
    ui.painter().hline(rect.min.x, rect.max.x, rect.min.y + 4, ui.palette().separator);
    return;
  }
  // It takes no height of its own, and so lies on the row's middle line.
  const Rect middle = ui.allocate({1, 0});
  const double top = ui.available().min.y;
  ui.painter().vline(middle.min.x, top + 2, 2 * middle.min.y - top - 2, ui.palette().separator);
}

Response image(Ui& ui, const Texture& texture, Vec2 size, Sense sense) {
  const Response response = ui.allocate("image", size, sense);
  ui.painter().image(texture, response.rect);
  return response.describe(WidgetKind::Image, "");
}

void spinner(Ui& ui, double size) {
  const Rect rect = ui.allocate("spinner", {size, size}, Sense::Hover).describe(WidgetKind::Progress, "").rect;
  if (!ui.is_visible(rect)) return;
  constexpr int kPoints = 16;
  const double radius = size / 2 - 1.5;
  std::vector<Vec2> arc;
  for (int i = 0; i <= kPoints; ++i) {
    const double angle = kTau * (ui.ctx().time() + 0.3 * i / kPoints);
    arc.push_back(rect.centre() + Vec2{std::cos(angle), std::sin(angle)} * radius);
  }
  ui.painter().circle(rect.centre(), radius, kTransparent, {2, ui.palette().pressed});
  ui.painter().polyline(arc, {2, ui.palette().accent});
  ui.ctx().request_repaint(1.0 / 30);
}

void progress_bar(Ui& ui, double fraction, std::string_view text) {
  const Painter& painter = ui.painter();
  const Response response = ui.allocate("progress", {ui.stretch_width(160), 20}, Sense::Hover);
  const Rect rect = response.describe(WidgetKind::Progress, text).rect;
  const Rect caption = painter.text(rect.at(kRightCentre), kRightCentre, text, kSmallFont, ui.palette().text_secondary);
  const Rect track = rect.shrunk({0, 7, text.empty() ? 0 : caption.width() + 8, 7});
  painter.rect(track, 3, ui.palette().pressed);
  painter.rect(Rect::from_size(track.min, {track.width() * clamp01(fraction), track.height()}), 3, ui.palette().accent);
}

}  // namespace qm::ui::kit
