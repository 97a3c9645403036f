/*
 * Lays out widgets as they are called: `next_position` finds a place, and `advance` moves the
 * cursor past it and extends the used area. A nested area is a child `Ui` with its own cursor, and
 * its parent then advances over the result. Sizes known only after a body has run are kept in the
 * context's memory and used in the next frame. That memory is found by ids that depend on the
 * order of calls, so a body should make the same calls from frame to frame.
 */
#include "ui/kit/ui.h"

#include <algorithm>
#include <vector>

#include "base/check.h"
#include "ui/kit/core/state.h"
#include "ui/kit/labels.h"

namespace qm::ui::kit {
namespace {

constexpr double kDisabledOpacity = 0.45;
constexpr double kIndent = 18;
constexpr double kMinGridRowHeight = 20;
/// The most of a grid's width that the labels of its fields take.
constexpr double kFieldLabelShare = 0.42;

struct RowMeasures {
  Vec2 size;
  double tallest = 0;
};

struct GridMeasures {
  std::vector<double> widths;
  std::vector<double> heights;

  bool operator==(const GridMeasures&) const = default;
};

// A row or column that was not there in the last frame counts as 0.
double size_at(const std::vector<double>& sizes, std::size_t index) { return index < sizes.size() ? sizes[index] : 0; }

void grow(std::vector<double>& sizes, std::size_t index, double size) {
  if (sizes.size() <= index) sizes.resize(index + 1);
  sizes[index] = std::max(sizes[index], size);
}

}  // namespace

// Lives on the stack of `Ui::grid` while its body runs. Cells are placed by `last`, while `now`
// collects the measures for the next frame.
struct GridCells {
  const GridMeasures& last;
  GridMeasures now = {};
  std::size_t column = 0;
  std::size_t row = 0;
  double cell_limit = kInfinity;

  // With three widths remembered, column 2 is the last. In a grid's first frame none are, so each
  // column after the first counts as last.
  bool in_last_column() const { return column > 0 && column + 1 >= last.widths.size(); }
};

Ui::Ui(const Painter& painter, Id id, const Rect& bounds, Flow flow)
    : painter_(painter),
      id_(id),
      bounds_(bounds),
      flow_(flow),
      cursor_(bounds.min),
      used_(bounds.min),
      row_height_(flow == Flow::Row ? bounds.height() : 0),
      stretches_fields_(flow == Flow::Column) {}

Rect Ui::available() const {
  const double right = grid_ ? std::min(bounds_.max.x, cursor_.x + grid_->cell_limit) : bounds_.max.x;
  // Content may have run past the bounds; the maxima then give an empty rectangle, not a negative
  // size.
  return {cursor_, {std::max(right, cursor_.x), std::max(bounds_.max.y, cursor_.y)}};
}

double Ui::stretch_width(double natural) const {
  return measuring_ || (grid_ && !grid_->in_last_column()) ? natural : available_width();
}

void Ui::space(double size) {
  (flow_ == Flow::Column ? cursor_.y : cursor_.x) += size;
  // The cursor already stands one gap below the last widget, so that gap is taken off again. After
  // a widget ending at 100 with spacing 4, `space(10)` puts the cursor at 114 and the used bottom
  // at 110.
  if (flow_ == Flow::Column) used_.y = std::max(used_.y, cursor_.y - spacing_.y);
}

Vec2 Ui::next_position(Vec2 size) {
  // A widget at the start of a line stays there even if it is too wide, as a new line would give
  // it no more room. The 0.01 absorbs rounding errors.
  if (flow_ == Flow::WrappingRow && cursor_.x > bounds_.min.x && cursor_.x + size.x > bounds_.max.x + 0.01) {
    cursor_ = {bounds_.min.x, std::max(used_.y, cursor_.y + row_height_) + spacing_.y};
  }
  const double height = grid_ ? size_at(grid_->last.heights, grid_->row) : row_height_;
  // Centres within the row: 16 in a row of 28 starts 6 lower. A size of infinite height gets no
  // offset and so stays at the top.
  return {cursor_.x, cursor_.y + std::round(std::max(height - size.y, 0.0) / 2)};
}

void Ui::advance(const Rect& placed) {
  used_ = {std::max(used_.x, placed.max.x), std::max(used_.y, placed.max.y)};
  if (grid_) {
    // The last column stretches, so its width is not recorded, but the 0 still makes it count as a
    // column.
    grow(grid_->now.widths, grid_->column, grid_->in_last_column() ? 0 : placed.width());
    grow(grid_->now.heights, grid_->row, std::max(placed.height(), kMinGridRowHeight));
    // A cell wider than its column was last frame pushes the next one on, so they do not overlap.
    cursor_.x += std::max(placed.width(), size_at(grid_->last.widths, grid_->column)) + spacing_.x;
    ++grid_->column;
    stretches_fields_ = grid_->in_last_column();
  } else if (flow_ == Flow::Column) {
    cursor_.y = placed.max.y + spacing_.y;
  } else {
    cursor_.x = placed.max.x + spacing_.x;
    tallest_ = std::max(tallest_, placed.height());
  }
}

Rect Ui::allocate(Vec2 size) {
  const Rect rect = Rect::from_size(next_position(size), size);
  advance(rect);
  return rect;
}

Response Ui::allocate(Id key, Vec2 size, Sense sense) { return interact(key, allocate(size), sense); }

Response Ui::interact(Id key, const Rect& rect, Sense sense) {
  Response response{&ctx(), unique_id(key), rect, painter_.clip(), enabled_};
  sense_input(response, sense);
  return response;
}

Id Ui::unique_id(Id key) const {
  const Id id = id_.with(key.value());
  ContextState& state = ctx().state();
  ContextState::IdUses& uses = state.id_uses[id.value()];
  // Counts start again with the first use in a new frame, so nothing has to be cleared. Two
  // widgets with the key "grip" get counts 0 and 1, in every frame that calls them in that order.
  if (uses.frame != state.frame) uses = {state.frame, 0};
  return id.with(uses.count++);
}

Ui Ui::child(const Rect& bounds, Flow flow) const {
  Ui inner(painter_, id_, bounds, flow);
  inner.spacing_ = spacing_;
  inner.enabled_ = enabled_;
  // Outside the last column a cell's width decides the column's, so its content must take its
  // natural width. `grid_` is not passed on: inside a cell the child's own flow applies.
  inner.measuring_ = measuring_ || (grid_ && !grid_->in_last_column());
  return inner;
}

void Ui::restrict_to(const Rect& rest) {
  bounds_.max = rest.max;
  cursor_ = rest.min;
}

Rect Ui::nest(Id key, Flow flow, double width, Body body) {
  // The reference is used again after `body`, so entries must not move when nested widgets add
  // theirs.
  auto& last = ctx().memory<RowMeasures>(unique_id(key));
  // A column that stands in a row hangs from its top.
  const bool hangs = flow == Flow::Column && !grid_;
  const Vec2 at = next_position({last.size.x, hangs ? kInfinity : last.size.y});
  Ui inner = child({at, {at.x + (width == kFill ? available_width() : width), std::max(bounds_.max.y, at.y)}}, flow);
  if (flow != Flow::Column) inner.row_height_ = last.tallest;
  if (grid_) inner.stretches_fields_ = stretches_fields_;
  body(inner);

  const Vec2 size{width == kFill ? inner.used_size().x : width, inner.used_size().y};
  ContextState& state = ctx().state();
  // Only measures that affect the placing are remembered: the width matters for wrapping alone,
  // and the height only where the area is centred.
  state.remember(last.tallest, inner.tallest_);
  if (flow_ == Flow::WrappingRow) state.remember(last.size.x, size.x);
  if (!hangs) state.remember(last.size.y, size.y);
  const Rect rect = Rect::from_size(at, size);
  advance(rect);
  return rect;
}

Rect Ui::column(Body body) { return nest("column", Flow::Column, kFill, body); }
Rect Ui::column(double width, Body body) { return nest("column", Flow::Column, width, body); }
Rect Ui::row(Body body) { return nest("row", Flow::Row, kFill, body); }
Rect Ui::wrapping_row(Body body) { return nest("row", Flow::WrappingRow, kFill, body); }
Rect Ui::right(Body body) { return aligned_row("right", 1, body); }

Rect Ui::aligned_row(Id key, double alignment, Body body) {
  auto& last = ctx().memory<RowMeasures>(unique_id(key));
  const Vec2 start = next_position(last.size);
  const double room = available_width();
  // While measuring, `stretch_width(0)` is 0, so the row is not shifted and claims just its own
  // width.
  const Vec2 at = start + Vec2{std::floor(std::max(stretch_width(0) - last.size.x, 0.0) * alignment), 0};
  Ui inner = child(Rect::from_size(at, {room, last.size.y}), Flow::Row);
  // A stretching widget would otherwise fill the whole room and leave nothing to align.
  inner.measuring_ = true;
  body(inner);

  ctx().state().remember(last.size.x, inner.used_size().x);
  ctx().state().remember(last.size.y, inner.tallest_);
  const Rect rect = Rect::from_size(at, last.size);
  if (flow_ == Flow::Row && alignment == 1 && !measuring_) {
    // The cursor goes back to the left and the right bound moves in. With a bound of 300, a row 80
    // wide and spacing 8, the row starts at 220 and later widgets end at 212.
    const Vec2 left = cursor_;
    advance(rect);
    cursor_ = left;
    bounds_.max.x = at.x - spacing_.x;
  } else {
    advance({start, rect.max});
  }
  return rect;
}

Rect Ui::frame(const Frame& frame, Body body) {
  auto& last = ctx().memory<Vec2>(unique_id("frame"));
  const Vec2 at = next_position(last);
  const bool painted = frame.fill.a != 0 || frame.outline.width > 0;
  if (painted) {
    // Most frames look as they did in the frame before: they are painted once and then copied.
    Look look(FaceKind::Frame);
    // Whatever the painting depends on must be part of the look, or an old copy would be shown.
    look.with(frame.fill).with(frame.outline.width).with(frame.outline.colour).with(frame.radius);
    ctx().state().faces.paint(
        painter_, Rect::from_size(at, last), std::move(look),
        [&](const Painter& painter, const Rect& rect) { painter.rect(rect, frame.radius, frame.fill, frame.outline); });
  }

  Ui inner = child(Rect{at, available().max}.shrunk(frame.margin), Flow::Column);
  body(inner);
  const Vec2 content = inner.used_size() + frame.margin.size();
  const Vec2 size{stretch_width(content.x), content.y};
  // The background was painted before its content was measured, so a new size means that it was
  // drawn wrong.
  if (painted && size != last) ++ctx().state().surprises;
  last = size;
  advance(Rect::from_size(at, size));
  return Rect::from_size(at, size);
}

Rect Ui::indent(Body body) { return frame({.margin = {.left = kIndent}}, body); }

Rect Ui::grid(Id key, Body body, Vec2 spacing) {
  const Id id = unique_id(key);
  auto& last = ctx().memory<GridMeasures>(id);
  GridCells cells{last};
  const Vec2 at = next_position({0, kInfinity});
  Ui inner = child({at, available().max}, Flow::Column);
  inner.id_ = id;
  inner.spacing_ = spacing;
  inner.grid_ = &cells;
  inner.stretches_fields_ = false;
  body(inner);
  // Closes a row that `body` left open; after a final `end_row` the column is 0 and no empty row
  // is added.
  if (cells.column > 0) inner.end_row();

  if (cells.now != last) ++ctx().state().surprises;
  last = std::move(cells.now);
  const Rect rect = Rect::from_size(at, inner.used_size());
  advance(rect);
  return rect;
}

void Ui::end_row() {
  QM_CHECK(grid_ != nullptr);
  // Uses the heights of this frame, so rows do not overlap even when a cell has just grown.
  used_.y = std::max(used_.y, cursor_.y + size_at(grid_->now.heights, grid_->row));
  cursor_ = {bounds_.min.x, used_.y + spacing_.y};
  grid_->column = 0;
  ++grid_->row;
  stretches_fields_ = false;
}

void Ui::field(std::string_view label, Body body) {
  QM_CHECK(grid_ != nullptr);
  // In a width of 300 the label gets at most 126. A popup that is finding its width needs the
  // label's natural width instead.
  if (!measuring_) grid_->cell_limit = std::floor(bounds_.width() * kFieldLabelShare);
  // A single word is cut short, where wrapping would break it in two.
  (label.contains(' ') ? kit::label : truncated_label)(*this, Text(label).secondary());
  // Lifted before the second cell, which would be limited as well.
  grid_->cell_limit = kInfinity;
  scope(label, [&](Ui& ui) { ui.row(body); });
  end_row();
}

Vec2 Ui::place(const Rect& rect, Flow flow, Body body) {
  Ui inner = child(rect, flow);
  // The rectangle is given, so widgets can stretch in it even when the outer area is measuring.
  inner.measuring_ = false;
  body(inner);
  return inner.used_size();
}

void Ui::scope(Id key, Body body) {
  const Id outer = std::exchange(id_, id_.with(key.value()));
  body(*this);
  id_ = outer;
}

void Ui::enabled_if(bool enabled, Body body) {
  // Within a disabled area nothing is faded twice or enabled again. This is also why `enabled_`
  // can simply be set to true afterwards.
  if (enabled || !enabled_) return body(*this);
  const Painter outer = std::exchange(painter_, painter_.with_opacity(kDisabledOpacity));
  enabled_ = false;
  body(*this);
  enabled_ = true;
  painter_ = outer;
}

void Ui::clipped(const Rect& rect, Body body) {
  const Painter outer = std::exchange(painter_, painter_.clipped(rect));
  body(*this);
  painter_ = outer;
}

}  // namespace qm::ui::kit
