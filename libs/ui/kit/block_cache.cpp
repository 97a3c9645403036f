#include "ui/kit/block_cache.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/kit/core/indices.h"
#include "ui/kit/core/state.h"

namespace qm::ui::kit {
namespace {

/// A cached block is painted afresh at least this often, so that the memory, faces and fades of its widgets are used
/// often enough not to be swept out.
constexpr std::uint64_t kFramesBetweenPaints = 4096;
/// The toolkit indexes one run of vertices with 16 bits.
constexpr std::size_t kMaxCorners = std::size_t{1} << 16U;

/// Whether widgets in this frame may be shown from the cache: nothing is held or dragged, no popup or keyboard focus
/// needs its widgets to be drawn, and no widget is to be found by its record. A text field may be edited elsewhere: a
/// block that holds one is never cached, since the field is the toolkit's own item.
bool may_cache(const ContextState& state) {
  const bool nothing_held = GImGui->ActiveId == 0 || GImGui->ActiveId == GImGui->InputTextState.ID;
  return nothing_held && state.popups.empty() && !state.dragged_widget && !state.dragged_item &&
         !state.focus.in_keyboard_layer && !state.record_to_reveal;
}

bool pointer_within(const ContextState& state, const std::optional<Rect>& reach) {
  return state.input.pointer && reach && reach->contains(*state.input.pointer);
}

/// What the toolkit does outside the painter: an item of its own or a window of its own.
struct ToolkitMarks {
  ImVec2 cursor;
  int windows = 0;

  static ToolkitMarks now() { return {GImGui->CurrentWindow->DC.CursorPos, GImGui->WindowsActiveCount}; }
  bool operator==(const ToolkitMarks& other) const {
    return cursor.x == other.cursor.x && cursor.y == other.cursor.y && windows == other.windows;
  }
};

/// Gathers where the widgets of a block sense the pointer, for the block and the one around it.
class SensingReach {
 public:
  explicit SensingReach(ContextState& state) : state_(state), outer_(std::exchange(state.sensing_reach, &reach_)) {}
  ~SensingReach() {
    state_.sensing_reach = outer_;
    if (outer_ && reach_) *outer_ = *outer_ ? (*outer_)->united(*reach_) : reach_;
  }
  SensingReach(const SensingReach&) = delete;
  SensingReach& operator=(const SensingReach&) = delete;

  const std::optional<Rect>& reach() const { return reach_; }

 private:
  ContextState& state_;
  std::optional<Rect> reach_;
  std::optional<Rect>* outer_;
};

/// Copies the triangles into the draw list. `placed_indices` are their indices as last counted from where their corners
/// went, `placed_at`: counted again only where the corners go elsewhere.
void copy_into(ImDrawList& list, const CachedTriangles& triangles, std::vector<std::uint16_t>& placed_indices,
               std::optional<unsigned>& placed_at) {
  using Corner = desktop::Vertex;
  std::optional<unsigned> base;
  for (const CachedTriangles::Segment& segment : triangles.segments) {
    list.PushClipRect({segment.clip[0], segment.clip[1]}, {segment.clip[2], segment.clip[3]});
    list.PushTextureID(segment.texture);
    if (!base) {
      const auto count = static_cast<int>(triangles.vertices.size());
      list.PrimReserve(static_cast<int>(segment.index_count), count);
      std::memcpy(static_cast<void*>(list._VtxWritePtr), triangles.vertices.data(), count * sizeof(Corner));
      base = list._VtxCurrentIdx;
      list._VtxWritePtr += count;
      list._VtxCurrentIdx += count;
      if (placed_at != base) {
        // The reserved room keeps every index below 2^16.
        placed_indices.resize(triangles.indices.size());
        offset_indices(triangles.indices, placed_indices.data(), *base);
        placed_at = base;
      }
    } else {
      list.PrimReserve(static_cast<int>(segment.index_count), 0);
    }
    std::memcpy(list._IdxWritePtr, &placed_indices[segment.first_index], segment.index_count * sizeof(ImDrawIdx));
    list._IdxWritePtr += segment.index_count;
    list.PopTextureID();
    list.PopClipRect();
  }
}

}  // namespace

void show_cached_triangles(const ImDrawList* /*list*/, const ImDrawCmd* /*command*/) {}
void show_world_block(const ImDrawList* /*list*/, const ImDrawCmd* /*command*/) {}

void Ui::cached(const BlockCache& block, Body body) {
  using Corner = desktop::Vertex;
  static_assert(sizeof(Corner) == sizeof(ImDrawVert) && offsetof(Corner, u) == offsetof(ImDrawVert, uv) &&
                offsetof(Corner, colour) == offsetof(ImDrawVert, col));
  static_assert(sizeof(ImDrawIdx) == sizeof(std::uint16_t));
  ContextState& state = ctx().state();
  ImDrawList& list = *painter_.list_;
  std::optional<BlockCache::Entry>& entry = block.entry_;

  const auto same_area = [](const Ui& a, const Ui& b) {
    const Painter& p = a.painter_;
    const Painter& q = b.painter_;
    return p.context_ == q.context_ && p.list_ == q.list_ && p.clip_ == q.clip_ && p.opacity_ == q.opacity_ &&
           a.id_ == b.id_ && a.bounds_ == b.bounds_ && a.flow_ == b.flow_ && a.cursor_ == b.cursor_ &&
           a.used_ == b.used_ && a.spacing_ == b.spacing_ && a.row_height_ == b.row_height_ &&
           a.tallest_ == b.tallest_ && a.enabled_ == b.enabled_ && a.measuring_ == b.measuring_ &&
           a.stretches_fields_ == b.stretches_fields_ && !a.grid_ && !b.grid_;
  };
  const bool caching = may_cache(state);
  if (entry && caching && entry->shown_frame + 1 == state.frame &&
      state.frame - entry->painted_frame < kFramesBetweenPaints && entry->scale == state.scale &&
      entry->theme == state.theme && entry->atlas_generation == state.glyphs.generation() &&
      entry->list_flags == list.Flags && entry->with_records == state.keeps_records &&
      same_area(entry->before, *this) && !pointer_within(state, entry->reach)) {
    for (const auto& [id, texture] : entry->textures) state.painted_textures.try_emplace(id, texture);
    const CachedTriangles& triangles = *entry->triangles;
    if (!state.sensing_reach && !triangles.segments.empty()) {
      // Shared by the frame's picture from where the mark stands, rather than copied into the draw list and from
      // there into the picture.
      state.shown_triangles.push_back(entry->triangles);
      list.AddCallback(&show_cached_triangles, const_cast<CachedTriangles*>(&triangles));
    } else {
      // A block around this one is being painted, and caches what its draw list holds.
      copy_into(list, triangles, entry->placed_indices, entry->placed_at);
    }
    if (state.keeps_records) state.records.insert(state.records.end(), entry->records.begin(), entry->records.end());
    // A block around this one that is being cached must see where these widgets would sense the pointer.
    if (std::optional<Rect>* outer = state.sensing_reach; outer && entry->reach) {
      *outer = *outer ? (*outer)->united(*entry->reach) : entry->reach;
    }
    entry->shown_frame = state.frame;
    *this = entry->after;
    return;
  }
  entry.reset();
  if (!caching) return body(*this);

  // Painted as ever, while marking what the widgets do besides painting.
  const Ui before = *this;
  const int first_corner = list.VtxBuffer.Size;
  const int first_index = list.IdxBuffer.Size;
  const int first_command = std::max(list.CmdBuffer.Size - 2, 0);
  const std::size_t first_record = state.records.size();
  const int surprises = state.surprises;
  const std::uint64_t repaints = state.repaint_requests;
  const std::uint64_t uncached_faces = state.faces.uncached_paints();
  const ToolkitMarks marks = ToolkitMarks::now();
  std::optional<Rect> reach;
  {
    const SensingReach sensing(state);
    body(*this);
    reach = sensing.reach();
  }

  const auto corner_count = static_cast<std::size_t>(list.VtxBuffer.Size - first_corner);
  const bool settled = state.surprises == surprises && state.repaint_requests == repaints &&
                       state.faces.uncached_paints() == uncached_faces && ToolkitMarks::now() == marks &&
                       may_cache(state) && !pointer_within(state, reach) && corner_count < kMaxCorners;
  if (!settled) return;

  BlockCache::Entry painted{
      .before = before,
      .after = *this,
      .painted_frame = state.frame,
      .shown_frame = state.frame,
      .atlas_generation = state.glyphs.generation(),
      .scale = state.scale,
      .theme = state.theme,
      .list_flags = list.Flags,
      .with_records = state.keeps_records,
      .reach = reach,
      .triangles = {},
      .textures = {},
      .records = {state.records.begin() + static_cast<std::ptrdiff_t>(first_record), state.records.end()},
      .placed_indices = {},
      .placed_at = std::nullopt};
  CachedTriangles triangles;
  triangles.vertices.resize(corner_count);
  if (corner_count > 0) {
    std::memcpy(static_cast<void*>(triangles.vertices.data()), list.VtxBuffer.Data + first_corner,
                corner_count * sizeof(Corner));
  }
  // The block's triangles by the commands that hold them, which may have begun before it.
  const auto last_index = static_cast<unsigned>(list.IdxBuffer.Size);
  for (const ImDrawCmd& command : std::span(list.CmdBuffer.Data, list.CmdBuffer.Size).subspan(first_command)) {
    const unsigned from = std::max(command.IdxOffset, static_cast<unsigned>(first_index));
    const unsigned to = std::min(command.IdxOffset + command.ElemCount, last_index);
    if (from >= to) continue;
    if (command.UserCallback) return;
    const auto texture = state.painted_textures.find(command.TextureId);
    if (texture == state.painted_textures.end()) return;
    if (std::ranges::find(painted.textures, command.TextureId, &decltype(painted.textures)::value_type::first) ==
        painted.textures.end()) {
      painted.textures.emplace_back(command.TextureId, texture->second);
    }
    triangles.segments.push_back({{command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w},
                                  command.TextureId,
                                  static_cast<std::uint32_t>(triangles.indices.size()),
                                  to - from});
    for (unsigned i = from; i < to; ++i) {
      // Counted from the command's run of vertices, which is where the block's corners begin or before them.
      const auto corner =
          static_cast<std::int64_t>(command.VtxOffset) + list.IdxBuffer[static_cast<int>(i)] - first_corner;
      if (corner < 0 || corner >= static_cast<std::int64_t>(corner_count)) return;
      triangles.indices.push_back(static_cast<std::uint16_t>(corner));
    }
  }
  if (triangles.segments.empty() != triangles.vertices.empty()) return;
  painted.triangles = std::make_shared<const CachedTriangles>(std::move(triangles));
  entry = std::move(painted);
}

}  // namespace qm::ui::kit
