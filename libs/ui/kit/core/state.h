#pragma once

#include <any>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <imgui.h>

#include "ui/kit/core/cached_triangles.h"
#include "ui/kit/core/faces.h"
#include "ui/kit/core/glyphs.h"
#include "ui/kit/core/id_table.h"
#include "ui/kit/core/input_queue.h"
#include "ui/kit/ui.h"

struct ImGuiWindow;

namespace qm::ui::kit {

/// Marks the place in a draw list where the `CachedTriangles` it points to are shown; the frame's picture shares them
/// from there. It draws nothing when called.
void show_cached_triangles(const ImDrawList* list, const ImDrawCmd* command);
/// Marks the place in a draw list where one of the frame's `shown_world` blocks is shown. It draws nothing when called.
void show_world_block(const ImDrawList* list, const ImDrawCmd* command);

/// Layers lie over each other in this order.
enum class Tier : std::uint8_t { Root, Window, Modal, Popup, Tooltip };

enum class PopupKind : std::uint8_t { Plain, BarMenu, Submenu };

struct OpenPopup {
  Id id;
  PopupKind kind = PopupKind::Plain;
  /// Where the pointer was when it opened.
  Vec2 opened_at;
  /// The last frame that opened or drew it.
  std::uint64_t seen_frame = 0;
  Rect rect;
  Vec2 content;
  /// It stays invisible while it finds its size.
  int measuring_passes = 0;
  bool measured = false;
};

/// The widget that Tab or the arrow keys have reached.
struct KeyboardFocus {
  std::optional<Id> widget;
  /// It was reached in this frame.
  bool arrived = false;
  /// The widgets that can be reached, as they were drawn.
  std::vector<Id> order;
  /// Whether the layer being drawn is the one that has the keyboard: the top popup, or else the modal dialog.
  bool in_keyboard_layer = false;
};

struct TooltipState {
  /// The topmost widget under the pointer that has a tooltip, in the last frame and so far in this one.
  std::optional<Id> owner;
  std::optional<Id> next_owner;
  double owned_since = 0;
  double last_shown = -kInfinity;
  /// A click or a key hides it until the pointer moves to another widget.
  bool dismissed = false;
};

struct DraggedItem {
  Id kind;
  std::string payload;
};

/// A value moving between 0 and 1, `from` at `since` towards `on`.
struct Fade {
  bool started = false;
  bool on = false;
  double from = 0;
  double since = 0;
  std::uint64_t used_frame = 0;
};

struct MemorySlot {
  std::uint64_t id = 0;
  std::any value;
  std::uint64_t used_frame = 0;
};

/// The inside of a `Context`. The toolkit works in pixels and everything else in points.
struct ContextState {
  GlyphCache glyphs;
  FaceCache faces;
  ImGuiContext* toolkit = nullptr;
  /// The one that was current when the frame began.
  ImGuiContext* outer_toolkit = nullptr;
  std::uint64_t frame = 1;
  double time = 0;
  double scale = 1;
  Vec2 size;
  Theme theme = Theme::Light;
  std::optional<TextTransfer> text_transfer;

  InputQueue queue;
  Input input;
  std::string pasted_text;
  /// A text field had the keyboard when the frame began.
  bool typing = false;
  KeyboardFocus focus;
  std::optional<Id> dragged_widget;
  std::optional<DraggedItem> dragged_item;
  double hovered_since = 0;

  std::optional<Ui> root;
  std::vector<std::pair<Tier, ImGuiWindow*>> raised_layers;
  std::vector<OpenPopup> popups;
  /// How many popups enclose what is being drawn.
  std::size_t popup_depth = 0;
  std::uint64_t modal_frame = 0;
  TooltipState tooltip;
  std::optional<Rect> scroll_target;
  /// The scroll area that took the last turn of the wheel, and when (seconds).
  struct WheelHolder {
    Id area;
    double time = 0;
  };
  std::optional<WheelHolder> wheel_holder;
  /// The scroll areas whose contents are being drawn, outermost first.
  std::vector<Id> open_scroll_areas;

  /// The values of `Context::memory` in the order they were first asked for, each where it was made until it is swept
  /// out, and where each lies by id.
  std::deque<MemorySlot> memory;
  IdTable<MemorySlot*> memory_by_id;
  /// How many times each id was given out in the frame `frame`, kept from frame to frame so that a steady one makes no
  /// room for them.
  struct IdUses {
    std::uint64_t frame = 0;
    std::uint64_t count = 0;
  };
  IdTable<IdUses> id_uses;
  /// The fades of `Context::animate`, by id, apart from other memory because every widget under the pointer has one.
  IdTable<Fade> fades;
  /// How many measures differed from the remembered ones in this frame, and for how many frames some have.
  int surprises = 0;
  /// How many times more frames were asked for, so that a cached block sees whether its widgets are still moving.
  std::uint64_t repaint_requests = 0;
  /// While a cached block is painted: where its widgets sense the pointer, so far.
  std::optional<Rect>* sensing_reach = nullptr;
  int unsettled_frames = 0;
  /// The last frame was final, and so the window showed it.
  bool last_frame_final = false;

  desktop::FrameOutput output;
  std::unordered_map<const void*, std::shared_ptr<const desktop::TextureData>> painted_textures;
  /// The cached triangles that this frame's draw lists show through `show_cached_triangles` marks, held until the
  /// frame's picture, which then shares them, is made.
  std::vector<std::shared_ptr<const CachedTriangles>> shown_triangles;
  /// The world blocks that this frame's draw lists show through `show_world_block` marks, each with its view, by the
  /// mark's number.
  std::vector<std::pair<std::shared_ptr<const desktop::WorldBlock>, desktop::WorldView>> shown_world;
  /// The corners and indices of each of the toolkit's draw lists as the last frame's picture drew them, by list. A list
  /// that holds the same again is shown from the same block, neither copied nor sent to the GPU again.
  std::vector<std::pair<const ImDrawList*, std::shared_ptr<const desktop::TriangleBlock>>> list_blocks;
  bool keeps_records = false;
  std::vector<WidgetRecord> records;
  std::vector<WidgetRecord> finished_records;
  std::optional<std::size_t> record_to_reveal;

  ImVec2 to_pixels(Vec2 point) const {
    return {static_cast<float>(point.x * scale), static_cast<float>(point.y * scale)};
  }
  /// The nearest pixel corner.
  ImVec2 to_whole_pixels(Vec2 point) const {
    return {static_cast<float>(std::round(point.x * scale)), static_cast<float>(std::round(point.y * scale))};
  }

  /// Stores a measure for the next frame, and has this one redone if it was laid out with another.
  void remember(double& remembered, double measured) {
    if (std::abs(remembered - measured) > 0.01) ++surprises;
    remembered = measured;
  }

  bool modal_is_open() const { return modal_frame != 0 && modal_frame + 1 >= frame; }
  /// Whether what is being drawn lies beneath a popup, and so leaves the pointer alone.
  bool beneath_popup() const { return popup_depth == 0 && !popups.empty(); }
};

/// Adds the triangles of `list` to `picture`, with the textures painted in this frame: into the picture's own corners
/// and indices, or, with `block`, drawn from that one of its blocks, which holds the list's corners and indices.
void append_draw_list(const ContextState& state, const ImDrawList& list, desktop::DrawData& picture,
                      std::optional<std::uint32_t> block = std::nullopt);

/// Draws a layer that takes the pointer within `rect`. Its painter reaches the whole screen.
void draw_layer(Context& context, Id id, Tier tier, const Rect& rect, FunctionRef<void(const Painter&)> draw);

/// Opens the layer beneath all others, which stays open until the frame ends.
void begin_root_layer(ContextState& state);

/// Fills in what the pointer and the keyboard did to the widget that `response` describes.
void sense_input(Response& response, Sense sense);

/// Before widgets see a frame's input: presses and keys that close popups or move the keyboard focus.
void route_to_popups(ContextState& state);
void route_to_focus(ContextState& state);
/// After they have: drops the popups that were not drawn, and hands the tooltip on.
void retire_popups(ContextState& state);

}  // namespace qm::ui::kit
