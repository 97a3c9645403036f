/*
 * Turns shapes given in points into the pixels and triangles of an ImGui draw list. A `Painter` is
 * a small value with a clip and an opacity, copied to narrow or fade it; its shapes open a
 * `Scope`, which holds the clip on the list and converts colours and lengths. Outlines and fills
 * go through `pixel_path` or `pixel_ring` first, which drop repeated points that would have no
 * direction. Two ways avoid repeated work: `PaintedShapes::record` keeps triangles that `shapes`
 * copies into later lists, and `picture` keeps a texture painted in software.
 */
#include "ui/kit/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <imgui.h>

#include "desktop/software_painter.h"
#include "geom/polygon.h"
#include "geom/triangulate.h"
#include "geom/window_clip.h"
#include "ui/kit/core/indices.h"
#include "ui/kit/core/state.h"
#include "ui/kit/texture.h"

namespace qm::ui::kit {
namespace {

/// The toolkit indexes one shape's vertices with 16 bits.
constexpr std::size_t kMaxShapePoints = 8000;
/// Pixels along a side of a kept picture, beyond which its shapes are painted in every frame instead.
constexpr int kMaxPictureSide = 4096;
/// Lines smoothed by their own triangles rather than by the font atlas, which may be laid out anew later.
constexpr ImDrawListFlags kKeptShapeFlags =
    ImDrawListFlags_AntiAliasedLines | ImDrawListFlags_AntiAliasedFill | ImDrawListFlags_AllowVtxOffset;

ImVec2 to_toolkit(Vec2 v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
// Gives the zero vector where there is no direction to be had, so that callers need no check.
Vec2 direction(Vec2 from, Vec2 to) { return vec2_normalize_checked(to - from).value_or(Vec2{}); }

/// `points` in pixels, without repeats; empty when one is not finite.
std::vector<Vec2> pixel_path(Points points, double scale) {
  std::vector<Vec2> path;
  path.reserve(points.size());
  for (const Vec2 point : points) {
    // One bad point drops the whole path, as leaving out just that point would join its neighbours
    // by a false line.
    if (!is_finite(point)) return {};
    // Points within 0.1 pixel of the last one kept are left out; 0.01 is that distance squared.
    // The comparison is made in pixels, so it does not depend on the scale.
    if (path.empty() || distance_squared(path.back(), point * scale) > 0.01) path.push_back(point * scale);
  }
  return path;
}

std::vector<Vec2> pixel_ring(Points points, double scale) {
  std::vector<Vec2> ring = pixel_path(points, scale);
  // A ring closes by itself. A last point on top of the first would add an edge without length.
  if (ring.size() > 1 && distance_squared(ring.front(), ring.back()) <= 0.01) ring.pop_back();
  return ring;
}

/// The toolkit mitres every corner, which makes a spike of a sharp one: those become two blunt corners.
void trace_path(ImDrawList& list, std::span<const Vec2> path, ImDrawFlags flags) {
  const std::size_t count = path.size();
  for (std::size_t i = 0; i < count; ++i) {
    list.PathLineTo(to_toolkit(path[i]));
    // The ends of an open path are no corners.
    if (flags != ImDrawFlags_Closed && (i == 0 || i + 1 == count)) continue;
    const Vec2 in = direction(path[(i + count - 1) % count], path[i]);
    const Vec2 out = direction(path[i], path[(i + 1) % count]);
    // True where the path turns by more than about 101 degrees. The second corner lies 0.05 pixels
    // further on, between the two directions; where the path turns straight back these cancel out,
    // and the normal is used instead.
    if (dot(in, out) < -0.2) {
      list.PathLineTo(to_toolkit(path[i] + vec2_normalize_checked(in + out).value_or(left_normal(in)) * 0.05));
    }
  }
}

std::vector<TriangleIndices> triangles_of(std::span<const Vec2> ring) {
  const auto count = static_cast<std::uint32_t>(ring.size());
  bool convex = true;
  for (std::uint32_t i = 0; i < count && convex; ++i) {
    // Expects a ring of positive area, where a corner that turns the other way makes this
    // negative. Corners in a straight line give 0 and still count as convex.
    convex = orientation(ring[i], ring[(i + 1) % count], ring[(i + 2) % count]) >= 0;
  }
  // If the triangulation fails there are no triangles, and `fill_ring` paints just the soft edge.
  if (!convex) return triangulate_core(ring).value_or(std::vector<TriangleIndices>{});
  std::vector<TriangleIndices> fan;
  // A ring of 5 corners gives 3 triangles, which share the first corner.
  for (std::uint32_t i = 2; i < count; ++i) fan.push_back({0, i - 1, i});
  return fan;
}

/// Joins two rings of `count` vertices, which begin at the indices `inner` and `outer`, with a band of triangles.
void join_rings(ImDrawList& list, unsigned inner, unsigned outer, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const unsigned next = (i + 1) % count;
    // Two triangles for the four-sided gap between corner i and the next. The caller must have
    // reserved 6 indices per corner for this.
    for (const unsigned index : {inner + i, inner + next, outer + next, inner + i, outer + next, outer + i}) {
      list.PrimWriteIdx(static_cast<ImDrawIdx>(index));
    }
  }
}

/// Fills a ring whose area is positive, fading out across its edge.
void fill_ring(ImDrawList& list, std::span<const Vec2> ring, ImU32 colour) {
  const auto triangles = triangles_of(ring);
  const auto count = static_cast<unsigned>(ring.size());
  // Has to match what is written below: 3 indices per triangle and 6 per corner for the edge, and
  // two vertices per corner. A square takes 2 * 3 + 4 * 6 = 30 indices and 8 vertices.
  list.PrimReserve(static_cast<int>(triangles.size() * 3 + count * 6), static_cast<int>(count * 2));
  // Read after the reservation, which may start the indices again at 0.
  const unsigned first = list._VtxCurrentIdx;
  // The inner ring lies half a pixel inside the outline in full colour, the outer one half a pixel
  // outside with an alpha of 0. The blend between them smooths the edge.
  for (const auto& [outwards, shade] : {std::pair{-0.5, colour}, {0.5, colour & ~IM_COL32_A_MASK}}) {
    for (unsigned i = 0; i < count; ++i) {
      const Vec2 along =
          midpoint(direction(ring[(i + count - 1) % count], ring[i]), direction(ring[i], ring[(i + 1) % count]));
      // The length of `along` is the cosine of half the turn, so dividing by its square gives the
      // longer shift that a corner needs: at a right angle 0.71 / 0.5 = 1.41. The floor of 0.25
      // keeps the shift of a sharp corner to one pixel at most.
      const Vec2 mitre = -left_normal(along) / std::max(length_squared(along), 0.25);
      list.PrimWriteVtx(to_toolkit(ring[i] + mitre * outwards), ImGui::GetFontTexUvWhitePixel(), shade);
    }
  }
  for (const TriangleIndices& triangle : triangles) {
    for (const auto corner : triangle) list.PrimWriteIdx(static_cast<ImDrawIdx>(first + corner));
  }
  join_rings(list, first, first + count, count);
}

/// The part of the segment from `a` to `b` that a line of `stroke` painted within `clip` may show, as fractions of its
/// length.
std::optional<std::array<double, 2>> part_shown(Vec2 a, Vec2 b, const Rect& clip, Stroke stroke) {
  // A line just outside the clip may still reach in with half its width and its soft edge, so the
  // clip is widened before the cut.
  const Rect reach = clip.expanded(stroke.width + 1);
  return clip_to_window(a, b, Aabb2{reach.min, reach.max});
}

Vec2 block_size(std::span<const TextLine> lines, const ImFont& font) {
  double width = 0;
  for (const TextLine& line : lines) width = std::max(width, line.width);
  return {std::ceil(width), static_cast<double>(lines.size()) * font.FontSize};
}

/// `offset` from a mark's centre, given for a mark that points down.
Vec2 turned(Vec2 offset, Direction direction) {
  // The tip of a mark at (0, 2) goes to (2, 0) for right, (-2, 0) for left and (0, -2) for up.
  switch (direction) {
    case Direction::Right: return {offset.y, offset.x};
    case Direction::Left: return {-offset.y, offset.x};
    case Direction::Up: return {offset.x, -offset.y};
    default: return offset;
  }
}

}  // namespace

/// Holds the painter's clip on its draw list for the length of one shape.
class Painter::Scope {
 public:
  explicit Scope(const Painter& painter)
      : state(painter.context_->state()), list(*painter.list_), opacity_(painter.opacity_) {
    // Rounded to whole pixels. The destructor takes the clip off again, so a scope must end before
    // its list does.
    list.PushClipRect(state.to_whole_pixels(painter.clip_.min), state.to_whole_pixels(painter.clip_.max));
  }
  ~Scope() { list.PopClipRect(); }

  ImU32 colour(Rgba8 plain) const { return (opacity_ == 1 ? plain : faded(plain, opacity_)).packed(); }
  float pixels(double points) const { return static_cast<float>(points * state.scale); }

  void stroke(std::span<const Vec2> path, Stroke stroke, ImDrawFlags flags) const {
    if (path.size() < 2 || stroke.width <= 0 || stroke.colour.a == 0) return;
    // A longer path is cut short. `trace_path` may double 8000 points, and the toolkit spends up
    // to 4 vertices on a point of a smoothed line: 64000 in all, which 16 bits can still index.
    trace_path(list, path.first(std::min(path.size(), kMaxShapePoints)), flags);
    list.PathStroke(colour(stroke.colour), flags, pixels(stroke.width));
  }

  ImTextureID use(const Texture& texture) const {
    // The draw list gets a bare pointer, so the state keeps the handle that it came from. A
    // texture used several times takes one entry.
    const auto& data = state.painted_textures[texture.data().get()] = texture.data();
    return const_cast<desktop::TextureData*>(data.get());
  }

  ContextState& state;
  ImDrawList& list;

 private:
  double opacity_;
};

Painter Painter::clipped(const Rect& rect) const {
  Painter inner = *this;
  // The new clip lies within the old one, so a nested painter cannot paint outside its parent's
  // area.
  inner.clip_ = clip_.intersected(rect);
  return inner;
}

Painter Painter::with_opacity(double opacity) const {
  Painter fainter = *this;
  // Opacities multiply: half within half paints at a quarter.
  fainter.opacity_ *= opacity;
  return fainter;
}

double Painter::pixels_per_point() const { return context_->pixels_per_point(); }
const Palette& Painter::palette() const { return context_->palette(); }

void Painter::rect(const Rect& rect, double radius, Rgba8 fill, Stroke outline) const {
  if (!clip_.overlaps(rect) || !is_finite(rect.size())) return;
  const Scope scope(*this);
  const ImVec2 min = scope.state.to_whole_pixels(rect.min);
  const ImVec2 max = scope.state.to_whole_pixels(rect.max);
  scope.list.AddRectFilled(min, max, scope.colour(fill), scope.pixels(radius));
  if (outline.width <= 0 || outline.colour.a == 0) return;
  // A whole number of pixels, and at least one, so that the outline stays crisp. One point at a
  // scale of 1.75 gives 2 pixels, at 1.5 it gives 1.
  const float width = std::max(std::floor(scope.pixels(outline.width) + 0.25F), 1.0F);
  // Half the width inwards, which keeps the whole outline inside the filled rectangle; the corner
  // radius shrinks by the same amount.
  const float inset = width / 2;
  scope.list.PathRect({min.x + inset, min.y + inset}, {max.x - inset, max.y - inset},
                      std::max(scope.pixels(radius) - inset, 0.0F));
  scope.list.PathStroke(scope.colour(outline.colour), ImDrawFlags_Closed, width);
}

void Painter::shadow(const Rect& rect, double radius) const {
  constexpr Vec2 kOffset{0, 4};
  constexpr double kBlur = 16;
  constexpr unsigned kCornerPoints = 6;
  constexpr unsigned kRingPoints = 4 * kCornerPoints;
  constexpr double kFalloff[] = {1, 0.85, 0.5, 0.22, 0.07, 0};
  constexpr unsigned kRings = std::size(kFalloff);

  // Only rings are painted: the middle lies beneath the rectangle.
  const Scope scope(*this);
  // Set in by 8 points and half the radius. The rings then run from 8 points inside the moved
  // rectangle to 12 outside in steps of 4, and the third, with a falloff of 0.5, lies on its edge.
  const Rect core = rect.translated(kOffset).shrunk(kBlur / 2 + radius / 2);
  // Six rings of 24 points make 144 vertices, and the five bands between them 5 * 24 * 6 = 720
  // indices.
  scope.list.PrimReserve((kRings - 1) * kRingPoints * 6, kRings * kRingPoints);
  const unsigned first = scope.list._VtxCurrentIdx;
  for (unsigned ring = 0; ring < kRings; ++ring) {
    const double reach = radius / 2 + kBlur * ring / 4;
    int quarter = 0;
    // The order follows the angle, which starts to the right and grows downwards. Each corner
    // covers a quarter turn, its 6 points 18 degrees apart.
    for (const Anchor corner : {kBottomRight, kBottomLeft, kTopLeft, kTopRight}) {
      for (unsigned i = 0; i < kCornerPoints; ++i) {
        const double angle = (quarter + i / (kCornerPoints - 1.0)) * kPi / 2;
        scope.list.PrimWriteVtx(scope.state.to_pixels(core.at(corner) + Vec2{std::cos(angle), std::sin(angle)} * reach),
                                ImGui::GetFontTexUvWhitePixel(), scope.colour(faded(palette().shadow, kFalloff[ring])));
      }
      ++quarter;
    }
    // Ring 0 has no ring within it to be joined to, so the middle stays open.
    if (ring > 0) join_rings(scope.list, first + (ring - 1) * kRingPoints, first + ring * kRingPoints, kRingPoints);
  }
}

void Painter::gradient(const Rect& rect, Rgba8 top_left, Rgba8 top_right, Rgba8 bottom_right, Rgba8 bottom_left) const {
  const Scope scope(*this);
  scope.list.AddRectFilledMultiColor(scope.state.to_whole_pixels(rect.min), scope.state.to_whole_pixels(rect.max),
                                     scope.colour(top_left), scope.colour(top_right), scope.colour(bottom_right),
                                     scope.colour(bottom_left));
}

void Painter::circle(Vec2 centre, double radius, Rgba8 fill, Stroke outline) const {
  // Written as a negated range so that a radius that is not a number is turned away too.
  if (!is_finite(centre) || !(radius > 0 && radius < 1e6)) return;
  if (!clip_.overlaps(Rect{centre, centre}.expanded(radius + outline.width))) return;
  // Growing with the root of the radius keeps the sides within about 0.1 pixel of the true circle,
  // until the limit of 256 is reached. A radius of 16 pixels gives 7 * 4 = 28 corners.
  const int count = std::clamp(static_cast<int>(7 * std::sqrt(radius * pixels_per_point())), 10, 256);
  std::vector<Vec2> ring(count);
  for (int i = 0; i < count; ++i)
    ring[i] = centre + Vec2{std::cos(kTau * i / count), std::sin(kTau * i / count)} * radius;
  polygon(ring, fill, outline);
}

void Painter::line(Vec2 from, Vec2 to, Stroke stroke) const {
  // Cut to the clip first: far ends lose too much when they become floats.
  if (const auto part = part_shown(from, to, clip_, stroke)) {
    polyline({lerp(from, to, (*part)[0]), lerp(from, to, (*part)[1])}, stroke);
  }
}

void Painter::polyline(Points points, Stroke stroke) const {
  Scope(*this).stroke(pixel_path(points, pixels_per_point()), stroke, ImDrawFlags_None);
}

void Painter::closed_line(Points points, Stroke stroke) const {
  Scope(*this).stroke(pixel_ring(points, pixels_per_point()), stroke, ImDrawFlags_Closed);
}

void Painter::dashed_line(Points points, Stroke stroke, double dash, double gap) const {
  const double period = dash + gap;
  // A pattern without dashes or gaps, or one too fine to be seen, becomes a plain line. The lower
  // limit on the period also bounds the number of dashes in the loop below.
  if (!(dash > 0 && gap > 0 && period >= 0.25)) return polyline(points, stroke);
  double phase = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double size = distance(points[i - 1], points[i]);
    if (!(size > 0 && size < 1e12)) continue;
    if (const auto part = part_shown(points[i - 1], points[i], clip_, stroke)) {
      const double from = (*part)[0] * size;
      const double to = (*part)[1] * size;
      const auto at = [&](double along) { return lerp(points[i - 1], points[i], std::clamp(along, from, to) / size); };
      // Starts at the last dash that begins at or before `from`. With dashes of 6, gaps of 4 and a
      // phase of 7, a segment shown from 0 starts at -7: that dash shrinks to a point, which
      // paints nothing, and the next runs from 3 to 9.
      for (double start = from - std::fmod(from + phase, period); start < to; start += period) {
        polyline({at(start), at(start + dash)}, stroke);
      }
    }
    // Counts the whole segment, even where it is out of sight, so that the dashes stay in place
    // when the clip moves.
    phase = std::fmod(phase + size, period);
  }
}

void Painter::hline(double left, double right, double y, Rgba8 colour) const {
  // The thickness is the whole number of pixels in a point, and at least one: 1 pixel at a scale
  // of 1.5, 2 at a scale of 2.
  rect({{left, y}, {right, y + std::max(std::floor(pixels_per_point()), 1.0) / pixels_per_point()}}, 0, colour);
}

void Painter::vline(double x, double top, double bottom, Rgba8 colour) const {
  rect({{x, top}, {x + std::max(std::floor(pixels_per_point()), 1.0) / pixels_per_point(), bottom}}, 0, colour);
}

void Painter::polygon(Points points, Rgba8 fill, Stroke outline) const {
  std::vector<Vec2> ring = pixel_ring(points, pixels_per_point());
  const Scope scope(*this);
  // A ring with more points than the limit gets no fill, just its outline.
  if (fill.a != 0 && ring.size() >= 3 && ring.size() <= kMaxShapePoints) {
    // The soft edge of `fill_ring` would lie on the wrong side of a ring that runs the other way
    // round. Callers may therefore give their corners in either order.
    if (polygon_area_2d(ring) < 0) std::ranges::reverse(ring);
    fill_ring(scope.list, ring, scope.colour(fill));
  }
  scope.stroke(ring, outline, ImDrawFlags_Closed);
}

void Painter::triangles(Points corners, Rgba8 fill) const {
  const Scope scope(*this);
  // Left-over corners that do not make a triangle are ignored: 7 corners give 2 triangles. The
  // edges are not softened, so neighbours that share an edge show no faint seam.
  for (std::size_t first = 0; first + 3 <= corners.size(); first += 3) {
    if (!all_finite(corners.subspan(first, 3))) continue;
    // Reserved per triangle, since a skipped one must not leave reserved room unwritten.
    scope.list.PrimReserve(3, 3);
    for (const Vec2 corner : corners.subspan(first, 3)) {
      scope.list.PrimVtx(to_toolkit(corner * pixels_per_point()), ImGui::GetFontTexUvWhitePixel(), scope.colour(fill));
    }
  }
}

Rect Painter::text(Vec2 position, Anchor anchor, std::string_view text, Font font, Rgba8 colour, TextFit fit) const {
  const double scale = pixels_per_point();
  // The layout works in pixels, so the width is scaled on the way in and the size on the way out.
  // It is needed even for a text out of sight, because the caller gets the block either way.
  const auto [glyphs, lines] = context_->state().glyphs.fit(font, text, fit.width * scale, fit.overflow);
  const Vec2 size = block_size(lines, glyphs);
  const Rect block = Rect::anchored(position, anchor, size / scale);
  if (!is_finite(position) || !clip_.overlaps(block)) return block;

  const Scope scope(*this);
  const ImVec2 corner = scope.state.to_whole_pixels(block.min);
  float top = corner.y;
  for (const TextLine& line : lines) {
    // Owns the characters that `shown` refers to, and so has to live until the text has been
    // added.
    const std::string shortened = line.ellipsis ? std::string(line.text).append(kEllipsis) : std::string();
    const std::string_view shown = line.ellipsis ? shortened : line.text;
    // Lines are set within the block by the same anchor as the block itself. A line of 60 pixels
    // in a block of 100 begins 20 pixels in when the anchor is centred.
    const auto left = static_cast<float>(corner.x + std::round((size.x - line.width) * anchor.x));
    if (!shown.empty()) {
      scope.list.AddText(&glyphs, glyphs.FontSize, {left, top}, scope.colour(colour), shown.data(),
                         shown.data() + shown.size());
    }
    top += glyphs.FontSize;
  }
  return block;
}

Vec2 Painter::text_size(std::string_view text, Font font, TextFit fit) const {
  const auto [glyphs, lines] = context_->state().glyphs.fit(font, text, fit.width * pixels_per_point(), fit.overflow);
  // Uses the same layout and block size as `text`, so a measured text fits the block that is
  // painted.
  return block_size(lines, glyphs) / pixels_per_point();
}

void Painter::image(const Texture& texture, const Rect& rect, const Rect& uv, Rgba8 tint) const {
  if (!texture || !clip_.overlaps(rect)) return;
  const Scope scope(*this);
  scope.list.AddImage(scope.use(texture), scope.state.to_whole_pixels(rect.min), scope.state.to_whole_pixels(rect.max),
                      to_toolkit(uv.min), to_toolkit(uv.max), scope.colour(tint));
}

void Painter::rounded_image(const Texture& texture, const Rect& rect, double radius) const {
  if (!texture || !clip_.overlaps(rect)) return;
  const Scope scope(*this);
  scope.list.AddImageRounded(scope.use(texture), scope.state.to_whole_pixels(rect.min),
                             scope.state.to_whole_pixels(rect.max), {0, 0}, {1, 1}, scope.colour(kWhite),
                             scope.pixels(radius));
}

PaintedShapes PaintedShapes::record(Context& context, const std::function<void(const Painter&)>& paint) {
  ImDrawList list(ImGui::GetDrawListSharedData());
  // A list made by hand has to be reset before its first shape, as no frame has prepared it.
  list._ResetForNewFrame();
  // Then every corner has the atlas's white pixel, wherever that is when the shapes are painted again.
  list.Flags = kKeptShapeFlags;
  list.PushTextureID(context.state().glyphs.atlas().TexID);
  constexpr double kFar = 1e7;
  // Where the shapes will be placed is not known yet, so the clip is wide enough to keep them all.
  paint(Painter(context, list, {{-kFar, -kFar}, {kFar, kFar}}));

  PaintedShapes shapes;
  shapes.pixels_per_point_ = context.pixels_per_point();
  shapes.corners_.resize(list.VtxBuffer.size());
  // Without corners there is nothing to measure, and the bounds keep their initial value.
  if (!list.VtxBuffer.empty()) {
    std::memcpy(static_cast<void*>(shapes.corners_.data()), list.VtxBuffer.Data, list.VtxBuffer.size_in_bytes());
    ImVec2 low = list.VtxBuffer[0].pos;
    ImVec2 high = low;
    for (const ImDrawVert& vertex : list.VtxBuffer) {
      low = {std::min(low.x, vertex.pos.x), std::min(low.y, vertex.pos.y)};
      high = {std::max(high.x, vertex.pos.x), std::max(high.y, vertex.pos.y)};
    }
    shapes.bounds_ = {Vec2{low.x, low.y} / shapes.pixels_per_point_, Vec2{high.x, high.y} / shapes.pixels_per_point_};
  }
  shapes.indices_.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
  // The toolkit starts its indices again where a shape would take them past 16 bits.
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.ElemCount == 0) continue;
    // Commands that count from the same first corner merge into one run. Their clips are not kept,
    // so a clip set while recording has no effect later; `shapes` applies the clip of the painter
    // it is called on.
    if (shapes.runs_.empty() || shapes.runs_.back().first_corner != command.VtxOffset) {
      shapes.runs_.push_back({command.VtxOffset, 0, command.IdxOffset, 0});
    }
    // Reaches from the run's first index to the end of this command, which covers the commands
    // merged before it.
    shapes.runs_.back().index_count = command.IdxOffset + command.ElemCount - shapes.runs_.back().first_index;
  }
  for (std::size_t i = 0; i < shapes.runs_.size(); ++i) {
    // A run's corners end where those of the next begin, and those of the last run at the end of
    // the list.
    const std::uint32_t end = i + 1 < shapes.runs_.size() ? shapes.runs_[i + 1].first_corner
                                                          : static_cast<std::uint32_t>(shapes.corners_.size());
    shapes.runs_[i].corner_count = end - shapes.runs_[i].first_corner;
  }
  return shapes;
}

void Painter::shapes(const PaintedShapes& shapes, Vec2 origin) const {
  using Corner = PaintedShapes::Corner;
  // The corners are copied into the draw list as raw bytes, so both types must have the same
  // layout.
  static_assert(sizeof(Corner) == sizeof(ImDrawVert) && offsetof(Corner, u) == offsetof(ImDrawVert, uv) &&
                offsetof(Corner, colour) == offsetof(ImDrawVert, col));
  if (shapes.empty() || !is_finite(origin)) return;
  const double ratio = pixels_per_point() / shapes.pixels_per_point_;
  if (!clip_.overlaps(Rect{shapes.bounds_.min * ratio, shapes.bounds_.max * ratio}.translated(origin))) return;
  const Scope scope(*this);
  const auto dx = static_cast<float>(origin.x * pixels_per_point());
  const auto dy = static_cast<float>(origin.y * pixels_per_point());
  const auto factor = static_cast<float>(ratio);
  ImDrawList& list = scope.list;
  PaintedShapes::Placed& placed = shapes.placed_;
  // The moved corners are kept from call to call and worked out again just when the place or the
  // scale has changed. Shapes that stand still cost little more than a copy.
  if (placed.dx != dx || placed.dy != dy || placed.factor != factor) {
    placed.corners.resize(shapes.corners_.size());
    std::ranges::transform(shapes.corners_, placed.corners.begin(), [&](const Corner& corner) {
      return Corner{corner.x * factor + dx, corner.y * factor + dy, corner.u, corner.v, corner.colour};
    });
    placed.dx = dx;
    placed.dy = dy;
    placed.factor = factor;
  }
  if (placed.first_corners.empty()) {
    placed.indices.resize(shapes.indices_.size());
    placed.first_corners.assign(shapes.runs_.size(), 1U << 16U);  // Beyond any, so that each run is counted once.
  }

  static_assert(sizeof(ImDrawIdx) == sizeof(std::uint16_t));
  for (std::size_t r = 0; r < shapes.runs_.size(); ++r) {
    const PaintedShapes::Run& run = shapes.runs_[r];
    // Reserved run by run, so that the toolkit can start its indices again between two runs but
    // not within one.
    list.PrimReserve(static_cast<int>(run.index_count), static_cast<int>(run.corner_count));
    std::memcpy(static_cast<void*>(list._VtxWritePtr), &placed.corners[run.first_corner],
                run.corner_count * sizeof(Corner));
    if (opacity_ != 1) {
      // Fades the copy in the draw list and leaves the kept corners as they are, so that the next
      // call may use another opacity.
      for (ImDrawVert& faint : std::span(list._VtxWritePtr, run.corner_count)) {
        faint.col = faded(Rgba8::from_packed(faint.col), opacity_).packed();
      }
    }

    // The corners mostly go where they went in the frame before, and then so can the indices. Elsewhere they are
    // counted again: the reserved room keeps every index below 2^16.
    std::uint16_t* indices = &placed.indices[run.first_index];
    if (placed.first_corners[r] != list._VtxCurrentIdx) {
      // Counts from the recorded indices and not from those placed last, or the offsets would add
      // up.
      offset_indices(std::span(shapes.indices_).subspan(run.first_index, run.index_count), indices,
                     list._VtxCurrentIdx);
      placed.first_corners[r] = list._VtxCurrentIdx;
    }
    std::memcpy(list._IdxWritePtr, indices, run.index_count * sizeof(ImDrawIdx));

    // The copies went past the toolkit's own write functions, so its pointers and its count are
    // moved on by hand. The next shape would otherwise overwrite this one.
    list._VtxWritePtr += run.corner_count;
    list._IdxWritePtr += run.index_count;
    list._VtxCurrentIdx += run.corner_count;
  }
}

void Painter::world(std::span<const std::shared_ptr<const desktop::WorldBlock>> blocks,
                    const desktop::WorldView& view) const {
  if (blocks.empty()) return;
  const Scope scope(*this);
  for (const auto& block : blocks) {
    // The mark's number finds the block and the view when the frame's picture is made.
    const std::size_t mark = scope.state.shown_world.size();
    scope.state.shown_world.emplace_back(block, view);
    scope.list.AddCallback(&show_world_block, reinterpret_cast<void*>(mark));
  }
}

void Painter::picture(const PaintedPicture& picture, const Rect& area, FunctionRef<void(const Painter&)> paint) const {
  if (!is_finite(area.min) || !is_finite(area.max) || !clip_.overlaps(area)) return;
  ContextState& state = context_->state();
  const ImVec2 corner = state.to_whole_pixels(area.min);
  const ImVec2 far_corner = state.to_whole_pixels(area.max);
  const auto width = static_cast<int>(far_corner.x - corner.x);
  const auto height = static_cast<int>(far_corner.y - corner.y);
  // An area that covers no whole pixel in one direction has nothing to show.
  if (width <= 0 || height <= 0) return;
  if (width > kMaxPictureSide || height > kMaxPictureSide) return paint(clipped(area));

  const Vec2 origin{corner.x, corner.y};
  // What the area's edges lie off the whole pixel at its corner. A move by whole pixels leaves
  // this the same, and the texture is used again; a move by half a pixel changes it.
  const Rect placed{area.min * state.scale - origin, area.max * state.scale - origin};
  // What `paint` would paint now is not compared. A caller whose content changes has to pass a
  // fresh picture.
  if (!picture.texture_ || picture.placed_ != placed || picture.pixels_per_point_ != state.scale) {
    ImDrawList list(ImGui::GetDrawListSharedData());
    list._ResetForNewFrame();
    list.Flags = kKeptShapeFlags;
    list.PushTextureID(state.glyphs.atlas().TexID);
    // This painter's opacity is not passed on. It is applied when the finished texture is painted
    // below, so fading does not call for a new one.
    paint(Painter(*context_, list, area));
    // Painted where they lie on screen, so that they fall on the same fractions of pixels, then moved by whole pixels.
    for (ImDrawVert& vertex : list.VtxBuffer) vertex.pos = {vertex.pos.x - corner.x, vertex.pos.y - corner.y};
    for (ImDrawCmd& command : list.CmdBuffer) {
      // The clips are in screen pixels like the corners and have to move with them, or they would
      // cut the picture in the wrong place.
      command.ClipRect = {command.ClipRect.x - corner.x, command.ClipRect.y - corner.y, command.ClipRect.z - corner.x,
                          command.ClipRect.w - corner.y};
    }
    desktop::DrawData drawn{width, height, kTransparent};
    append_draw_list(state, list, drawn);
    picture.texture_ = Texture(desktop::paint_in_software(drawn));
    picture.placed_ = placed;
    picture.pixels_per_point_ = state.scale;
  }
  // Placed on the same whole pixels that gave the texture its size, so that one of its pixels
  // covers one on screen.
  image(picture.texture_, {origin / state.scale, Vec2{far_corner.x, far_corner.y} / state.scale});
}

void paint_chevron(const Painter& painter, Vec2 centre, Direction direction, Rgba8 colour) {
  const auto at = [&](double x, double y) { return centre + turned({x, y}, direction); };
  painter.polyline({at(-3.5, -1.5), at(0, 2), at(3.5, -1.5)}, {1.5, colour});
}

void paint_triangle(const Painter& painter, Vec2 centre, Direction direction, Rgba8 colour) {
  const auto at = [&](double x, double y) { return centre + turned({x, y}, direction); };
  // Turning the mark may mirror the order of its corners, which `polygon` puts right before
  // filling.
  painter.polygon({at(-3.5, -1.5), at(3.5, -1.5), at(0, 2.5)}, colour);
}

void paint_check_mark(const Painter& painter, Vec2 centre, Rgba8 colour) {
  // The path turns by about 94 degrees at its lowest point, less than `trace_path` blunts, so that
  // the joint stays pointed.
  painter.polyline({centre + Vec2{-4, 0.2}, centre + Vec2{-1.2, 3}, centre + Vec2{4.2, -3.2}}, {1.8, colour});
}

void paint_cross(const Painter& painter, Vec2 centre, Rgba8 colour) {
  for (const Vec2 arm : {Vec2{4, 4}, Vec2{4, -4}}) painter.line(centre - arm, centre + arm, {1.5, colour});
}

}  // namespace qm::ui::kit
