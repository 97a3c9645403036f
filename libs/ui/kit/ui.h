#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/function_ref.h"
#include "ui/kit/context.h"
#include "ui/kit/id.h"
#include "ui/kit/painter.h"
#include "ui/kit/response.h"

namespace qm::ui::kit {

class Ui;
class BlockCache;
struct GridCells;

/// Fills an area with widgets. It is called at once, or not at all.
using Body = FunctionRef<void(Ui&)>;

/// What a widget reacts to. Of two that overlap, the later one gets the pointer, unless it only senses `Hover`.
enum class Sense : std::uint8_t { Hover, Click, ClickAndDrag };

/// How an area places its widgets. Rows centre them vertically.
enum class Flow : std::uint8_t { Column, Row, WrappingRow };

/// As a width: all that is available.
inline constexpr double kFill = -1;

/// The background and margin of a block of widgets.
struct Frame {
  Margin margin = {};
  Rgba8 fill = kTransparent;
  Stroke outline = {};
  double radius = 0;
};

/// An area that is being filled with widgets, one after the other. Sizes that are known only afterwards (a row's
/// height, a grid's columns) come from the previous frame; a frame that finds them changed is redone before it shows.
class Ui {
 public:
  Ui(const Painter& painter, Id id, const Rect& bounds, Flow flow = Flow::Column);

  Context& ctx() const { return painter_.context(); }
  Input& input() const { return ctx().input(); }
  const Palette& palette() const { return ctx().palette(); }
  const Painter& painter() const { return painter_; }
  Id id() const { return id_; }
  bool enabled() const { return enabled_; }
  Flow flow() const { return flow_; }

  /// The room that is left, from where the next widget goes. In a scroll area it ends where the visible part would.
  Rect available() const;
  double available_width() const { return available().width(); }
  /// The width for a widget that stretches: what is available, or `natural` in a popup that is finding its width.
  double stretch_width(double natural) const;
  /// The size of all that was placed so far.
  Vec2 used_size() const { return used_ - bounds_.min; }
  /// Whether any of `rect` can be seen.
  bool is_visible(const Rect& rect) const { return painter_.clip().overlaps(rect); }

  /// The gap between widgets from here on; nested areas inherit it.
  void set_spacing(Vec2 spacing) { spacing_ = spacing; }
  Vec2 spacing() const { return spacing_; }
  /// Extra room before the next widget.
  void space(double size);

  /// Takes the next place.
  Rect allocate(Vec2 size);
  /// Takes the next place for a hand-drawn widget.
  Response allocate(Id key, Vec2 size, Sense sense);
  /// Makes any rectangle a widget, without taking room. `key` need only be unique within the enclosing `scope`;
  /// widgets that share one are told apart by their order.
  Response interact(Id key, const Rect& rect, Sense sense);

  /// Nested areas. Each takes one place, as large as its content, and returns it.
  Rect column(Body body);
  /// A column of a fixed width.
  Rect column(double width, Body body);
  Rect row(Body body);
  Rect wrapping_row(Body body);
  /// A row at the right end of the available width, its widgets in reading order. Within a row, what is added
  /// afterwards still goes on the left and has that much less room.
  Rect right(Body body);
  /// A column across the available width, with a margin and a background.
  Rect frame(const Frame& frame, Body body);
  Rect indent(Body body);

  /// Widgets in aligned columns, one to a cell (use `row` for several); `end_row` starts the next row.
  Rect grid(Id key, Body body, Vec2 spacing = {8, 4});
  void end_row();
  /// In a grid: a whole row of a label and a cell with `body`'s widgets. Long labels wrap.
  void field(std::string_view label, Body body);

  /// Fills `rect` without taking room, and returns the size used.
  Vec2 place(const Rect& rect, Flow flow, Body body);

  /// These go on in the same flow. `scope` keeps the ids of `body`'s widgets apart from others: one for each list row.
  void scope(Id key, Body body);
  void enabled_if(bool enabled, Body body);
  void clipped(const Rect& rect, Body body);
  /// These go on in the same flow, painted once and shown again as they were while nothing they show or sense can have
  /// changed: `block` belongs to what they show, and its owner makes a new one when that changes.
  void cached(const BlockCache& block, Body body);

  /// For containers: an area over `bounds` that inherits this one's id, painter, spacing and state.
  Ui child(const Rect& bounds, Flow flow) const;
  /// For containers: an id from `key` that no other widget has in this frame.
  Id unique_id(Id key) const;
  /// For docked panels: gives up all but `rest`.
  void restrict_to(const Rect& rest);
  /// For popups: stretching widgets take their natural width.
  void start_measuring() { measuring_ = true; }
  bool measuring() const { return measuring_; }
  /// Whether a field without a width of its own stretches here: in a column, and in the last cell of a grid's row.
  bool stretches_fields() const { return stretches_fields_; }

 private:
  Vec2 next_position(Vec2 size);
  void advance(const Rect& placed);
  Rect nest(Id key, Flow flow, double width, Body body);
  Rect aligned_row(Id key, double alignment, Body body);

  Painter painter_;
  Id id_;
  Rect bounds_;
  Flow flow_;
  Vec2 cursor_;
  /// The bottom-right corner of what was placed.
  Vec2 used_;
  Vec2 spacing_{8, 4};
  /// In a row: the height within which widgets are centred, and the tallest one so far.
  double row_height_ = 0;
  double tallest_ = 0;
  bool enabled_ = true;
  bool measuring_ = false;
  bool stretches_fields_ = true;
  GridCells* grid_ = nullptr;
};

}  // namespace qm::ui::kit
