/*
 * Runs the frames of the interface on top of Dear ImGui and turns its draw lists into a picture
 * for the desktop. `begin_frame` makes this context's toolkit current, takes input and opens the
 * root layer; widgets then draw; `end_frame` closes the layer, renders and restores the toolkit
 * context that was current before. The two must come in pairs, as much of the rest works on the
 * current toolkit. Anything that makes a frame out of date counts as a surprise, which marks the
 * output provisional and holds further input back until the layout settles.
 */
#include "ui/kit/context.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include <imgui.h>
#include <imgui_internal.h>

#include "base/check.h"
#include "desktop/frame.h"
#include "ui/kit/core/state.h"

namespace qm::ui::kit {
namespace {

/// A layout that keeps changing is shown, and given input, after this many frames all the same.
constexpr int kMaxUnsettledFrames = 8;
// Counted in frames, and checked only at a sweep: memory last used in frame 100 goes at the sweep
// of frame 30720, but memory last used in frame 720 stays until the one of frame 31744.
constexpr std::uint64_t kFramesRemembered = 30'000;
/// Memory and ids that were not used for a while are forgotten every so many frames.
constexpr std::uint64_t kFramesBetweenSweeps = 1024;

/// The keys with which the toolkit edits text.
constexpr std::pair<ImGuiKey, Key> kEditingKeys[] = {{ImGuiKey_LeftArrow, Key::Left},
                                                     {ImGuiKey_RightArrow, Key::Right},
                                                     {ImGuiKey_UpArrow, Key::Up},
                                                     {ImGuiKey_DownArrow, Key::Down},
                                                     {ImGuiKey_PageUp, Key::PageUp},
                                                     {ImGuiKey_PageDown, Key::PageDown},
                                                     {ImGuiKey_Home, Key::Home},
                                                     {ImGuiKey_End, Key::End},
                                                     {ImGuiKey_Insert, Key::Insert},
                                                     {ImGuiKey_Delete, Key::Delete},
                                                     {ImGuiKey_Enter, Key::Enter},
                                                     {ImGuiKey_Backspace, Key::Backspace},
                                                     {ImGuiKey_Escape, Key::Escape},
                                                     {ImGuiKey_A, Key::A},
                                                     {ImGuiKey_C, Key::C},
                                                     {ImGuiKey_V, Key::V},
                                                     {ImGuiKey_X, Key::X},
                                                     {ImGuiKey_Y, Key::Y},
                                                     {ImGuiKey_Z, Key::Z}};

/// Makes a context the toolkit's current one for a while: a file chooser's may live within the window's frame.
class CurrentToolkit {
 public:
  explicit CurrentToolkit(ImGuiContext* toolkit) : outer_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(toolkit);
  }
  ~CurrentToolkit() { ImGui::SetCurrentContext(outer_); }

 private:
  // Not owned, and null if no context was current.
  ImGuiContext* outer_;
};

// Works on the current toolkit context, which must be the one of `state`. The toolkit keeps the
// address of `state` for its clipboard callbacks, so the state must not move while the toolkit
// lives.
void configure_toolkit(ContextState& state) {
  ImGuiIO& io = ImGui::GetIO();
  // Without file names the toolkit neither loads nor saves its settings.
  io.IniFilename = io.LogFilename = nullptr;
  // Lets a list exceed the 65536 corners that 16-bit indices reach; its commands then carry an
  // offset, which `append_draw_list` passes on.
  io.BackendFlags = ImGuiBackendFlags_RendererHasVtxOffset;
  io.ConfigInputTextCursorBlink = false;  // A blinking caret would keep an idle window drawing.
  // The toolkit looks its keys up in `KeysDown` through this map, so `feed_typing` can index that
  // array with the desktop's key values.
  for (const auto& [toolkit_key, key] : kEditingKeys) io.KeyMap[toolkit_key] = std::to_underlying(key);
  io.ClipboardUserData = &state;
  // The toolkit gets a pointer into `pasted_text`, which therefore has to outlive the call.
  io.GetClipboardTextFn = [](void* owner) { return static_cast<ContextState*>(owner)->pasted_text.c_str(); };
  io.SetClipboardTextFn = [](void* owner, const char* text) {
    static_cast<ContextState*>(owner)->output.copied_text = text;
  };

  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowMinSize = {1, 1};
  style.WindowPadding = {0, 0};
  style.WindowBorderSize = style.ChildBorderSize = 0;
  style.CircleTessellationMaxError = 0.1F;
  // With all style colours transparent, the toolkit's own windows and widgets stay invisible
  // unless a colour is set for them.
  std::ranges::fill(style.Colors, ImVec4{});
}

void feed_typing(ContextState& state, ImGuiIO& io) {
  for (const desktop::Event& event : state.input.events) {
    if (const auto* key = std::get_if<desktop::KeyEvent>(&event)) {
      // Every press is a new one to the toolkit: the desktop does the repeating.
      io.KeysDown[std::to_underlying(key->key)] = key->transition == desktop::Transition::Pressed;
      io.KeysDownDuration[std::to_underlying(key->key)] = -1;
    } else if (const auto* text = std::get_if<desktop::TextEvent>(&event)) {
      io.AddInputCharactersUTF8(text->text.c_str());
    } else if (const auto* clipboard = std::get_if<desktop::ClipboardEvent>(&event)) {
      // Kept for the clipboard callback, which the toolkit calls when it handles a paste.
      state.pasted_text = clipboard->text;
    } else if (const auto* wheel = std::get_if<desktop::WheelEvent>(&event)) {
      // Several wheel events in a frame add up; the toolkit zeroes the sum when the frame ends.
      // Deltas not given in lines count 48 to the line, so 96 make 2.
      io.MouseWheel +=
          static_cast<float>(wheel->unit == desktop::WheelUnit::Lines ? wheel->delta.y : wheel->delta.y / 48);
    }
  }
}

void feed_toolkit(ContextState& state, double elapsed) {
  ImGuiIO& io = ImGui::GetIO();
  const Input& input = state.input;
  io.DisplaySize = state.to_whole_pixels(state.size);
  // The toolkit requires time to advance, so equal or backward timestamps become a tiny step.
  io.DeltaTime = static_cast<float>(std::max(elapsed, 1e-6));
  // This position is the toolkit's sign for having no mouse.
  io.MousePos = input.pointer ? state.to_pixels(*input.pointer) : ImVec2(-FLT_MAX, -FLT_MAX);
  io.MouseDown[0] = input.button().held;
  io.KeyCtrl = input.modifiers.ctrl;
  io.KeyAlt = input.modifiers.alt;
  io.KeyShift = input.modifiers.shift;
  // No key stays down from one frame to the next; `feed_typing` sets those pressed in this one,
  // and only while a text is being edited.
  std::ranges::fill(io.KeysDown, false);
  if (state.typing) feed_typing(state, io);
}

// The text transfer used while `set_text_transfer` has set none. It depends on the theme, so a
// change of theme can change the glyphs too.
TextTransfer own_transfer(Theme theme) {
  if (theme == Theme::Light) return {TextTransfer::Curve::Gamma, 0.7};
  return {TextTransfer::Curve::TwoCoverageMinusCoverageSq};
}

/// Whether `event` may set something off whose effect only the next frame can draw.
bool has_consequences(const desktop::Event& event) {
  // Pressing a key counts but releasing it does not. Of the other events, pointer moves and wheel
  // turns do not count, while typed text does.
  const auto* key = std::get_if<desktop::KeyEvent>(&event);
  if (key) return key->transition == desktop::Transition::Pressed;
  return !std::holds_alternative<desktop::PointerMoved>(event) && !std::holds_alternative<desktop::WheelEvent>(event);
}

void take_input(ContextState& state) {
  InputQueue::start_frame(state.input);
  // While the layout is unsettled, events wait in the queue, so that a click does not land on
  // widgets that are about to move.
  if (state.unsettled_frames == 0) state.queue.deal(state.input);
  if (std::ranges::any_of(state.input.events, has_consequences)) {
    ++state.surprises;
    state.tooltip.dismissed = true;
  }
  // The toolkit remembers the last edited text after it lost focus, so its id must also be the
  // active one. The test for zero covers the start, when both are 0.
  state.typing = GImGui->ActiveId != 0 && GImGui->ActiveId == GImGui->InputTextState.ID;
  // Escape cancels a drag before popups and focus are served, and is consumed so that it does not
  // act on them as well.
  if (state.dragged_item && state.input.consume_key(Key::Escape)) {
    state.dragged_item.reset();
    ImGui::ClearActiveID();
  }
  route_to_popups(state);
  route_to_focus(state);
}

}  // namespace

namespace {

// The two are laid out alike, and neither has defaults to set, so the vertices are copied and compared as they are,
// in one block.
static_assert(sizeof(ImDrawVert) == sizeof(desktop::Vertex) && offsetof(ImDrawVert, col) == 16);
static_assert(std::is_trivial_v<desktop::Vertex> && std::is_trivially_copyable_v<ImDrawVert>);
// Lets indices be viewed and copied without conversion.
static_assert(std::is_same_v<ImDrawIdx, std::uint16_t>);

// A view into the list's own buffer, valid until the list is changed or reset.
std::span<const desktop::Vertex> vertices_of(const ImDrawList& list) {
  return {reinterpret_cast<const desktop::Vertex*>(list.VtxBuffer.Data),
          static_cast<std::size_t>(list.VtxBuffer.size())};
}

std::span<const std::uint16_t> indices_of(const ImDrawList& list) {
  return {list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.size())};
}

/// Whether `block` holds the corners and indices of `list`, byte for byte.
bool holds(const desktop::TriangleBlock& block, const ImDrawList& list) {
  const std::span<const desktop::Vertex> vertices = vertices_of(list);
  const std::span<const std::uint16_t> indices = indices_of(list);
  // An empty list's buffers may have no storage at all, which `memcmp` must not be given.
  const auto same_bytes = [](const void* a, const void* b, std::size_t size) {
    return size == 0 || std::memcmp(a, b, size) == 0;
  };
  // Sizes come first, so `memcmp` never reads past the end of either buffer. Equal values with
  // different bytes, such as 0 and -0, merely cost a new block.
  return block.vertices.size() == vertices.size() && block.indices.size() == indices.size() &&
         same_bytes(block.indices.data(), indices.data(), indices.size_bytes()) &&
         same_bytes(block.vertices.data(), vertices.data(), vertices.size_bytes());
}

/// A list of no corners of its own may still show cached triangles or world blocks.
bool shows_nothing(const ImDrawList& list) {
  return list.VtxBuffer.empty() && std::ranges::none_of(list.CmdBuffer, [](const ImDrawCmd& command) {
           return command.UserCallback == &show_cached_triangles || command.UserCallback == &show_world_block;
         });
}

}  // namespace

// Translates the commands of `list` into draw calls, in their order. With `block`, the corners are
// already in that block of the picture and offsets count from its start. Without it, they are
// appended to the picture's own arrays and offsets are shifted: after 100 existing corners, a
// command with offset 0 starts at 100.
void append_draw_list(const ContextState& state, const ImDrawList& list, desktop::DrawData& picture,
                      std::optional<std::uint32_t> block) {
  if (shows_nothing(list)) return;
  std::uint32_t first_vertex = 0;
  std::uint32_t first_index = 0;
  if (!block) {
    first_vertex = static_cast<std::uint32_t>(picture.vertices.size());
    first_index = static_cast<std::uint32_t>(picture.indices.size());
    const std::span<const desktop::Vertex> vertices = vertices_of(list);
    const std::span<const std::uint16_t> indices = indices_of(list);
    picture.vertices.insert(picture.vertices.end(), vertices.begin(), vertices.end());
    picture.indices.insert(picture.indices.end(), indices.begin(), indices.end());
  }

  // Limits clips to the picture and drops fractions: in a picture 1920 wide, -3.5 becomes 0 and
  // 1930.7 becomes 1920.
  const auto within = [](float value, int limit) { return static_cast<int>(std::clamp<float>(value, 0, limit)); };
  const auto box = [&](float left, float top, float right, float bottom) {
    return desktop::PixelBox{within(left, picture.width), within(top, picture.height), within(right, picture.width),
                             within(bottom, picture.height)};
  };
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.UserCallback == &show_cached_triangles) {
      // The picture shares the cached triangles rather than copying them.
      const auto shown = std::ranges::find(state.shown_triangles, command.UserCallbackData,
                                           [](const auto& cached) { return static_cast<const void*>(cached.get()); });
      // The command holds only a bare address, so the triangles must still be listed in
      // `shown_triangles`, which is cleared only after rendering.
      QM_CHECK(shown != state.shown_triangles.end());
      const auto block = static_cast<std::uint32_t>(picture.blocks.size());
      picture.blocks.push_back(*shown);
      // A segment brings its own texture and clip; those of the command are not used.
      for (const CachedTriangles::Segment& segment : (*shown)->segments) {
        picture.calls.push_back({state.painted_textures.at(segment.texture),
                                 box(segment.clip[0], segment.clip[1], segment.clip[2], segment.clip[3]), 0,
                                 segment.first_index, segment.index_count, block});
      }
      continue;
    }
    if (command.UserCallback == &show_world_block) {
      // The callback data is not a pointer here but an index into `shown_world`; `at` throws if it
      // is out of range.
      const auto& [shown, view] = state.shown_world.at(reinterpret_cast<std::uintptr_t>(command.UserCallbackData));
      // Finds an item's place in a list, adding it if it is new. A world block shown twice is thus
      // stored once, whereas each showing gets a view of its own.
      const auto index = [](auto& list, const auto& item) {
        const auto at = std::ranges::find(list, item);
        if (at != list.end()) return static_cast<std::uint32_t>(at - list.begin());
        list.push_back(item);
        return static_cast<std::uint32_t>(list.size() - 1);
      };
      const ImVec4& clip = command.ClipRect;
      picture.world_views.push_back(view);
      picture.calls.push_back({state.painted_textures.at(command.TextureId), box(clip.x, clip.y, clip.z, clip.w), 0, 0,
                               static_cast<std::uint32_t>(shown->indices.size()), std::nullopt,
                               desktop::DrawCall::World{index(picture.world_blocks, shown),
                                                        static_cast<std::uint32_t>(picture.world_views.size() - 1)}});
      continue;
    }
    // Nothing to draw, as with commands that only carry some other callback.
    if (command.ElemCount == 0) continue;
    const ImVec4& clip = command.ClipRect;
    picture.calls.push_back({state.painted_textures.at(command.TextureId), box(clip.x, clip.y, clip.z, clip.w),
                             first_vertex + command.VtxOffset, first_index + command.IdxOffset, command.ElemCount,
                             block});
  }
}

namespace {

// Needs the toolkit current and its windows ended, and must run before `shown_triangles` and
// `shown_world` are cleared, because the commands refer to them.
desktop::DrawData render(ContextState& state) {
  ImGui::Render();
  const ImDrawData& data = *ImGui::GetDrawData();
  desktop::DrawData picture{static_cast<int>(data.DisplaySize.x), static_cast<int>(data.DisplaySize.y),
                            palette_of(state.theme).tray};
  // Counted only to reserve room; a wrong count would cost a reallocation, nothing more.
  std::size_t calls = 0;
  for (const ImDrawList* list : std::span(data.CmdLists, data.CmdListsCount)) {
    calls += static_cast<std::size_t>(list->CmdBuffer.size());
  }
  for (const auto& cached : state.shown_triangles) calls += cached->segments.size();
  picture.calls.reserve(calls);
  picture.blocks.reserve(state.shown_triangles.size() + static_cast<std::size_t>(data.CmdListsCount));
  // Each list's corners and indices go into a block of their own, which the next frame shows again where the list
  // holds the same: most of a frame repeats the last, and copying it all was the largest part of a steady frame.
  std::vector<std::pair<const ImDrawList*, std::shared_ptr<const desktop::TriangleBlock>>> blocks;
  blocks.reserve(static_cast<std::size_t>(data.CmdListsCount));
  for (const ImDrawList* list : std::span(data.CmdLists, data.CmdListsCount)) {
    if (shows_nothing(*list)) continue;
    // Lists are recognised by address, and `holds` then compares their contents, so an address
    // taken over by another list cannot bring back old triangles.
    const auto last = std::ranges::find(state.list_blocks, list, [](const auto& kept) { return kept.first; });
    std::shared_ptr<const desktop::TriangleBlock> block;
    if (last != state.list_blocks.end() && holds(*last->second, *list)) {
      block = last->second;
    } else {
      const std::span<const desktop::Vertex> corners = vertices_of(*list);
      const std::span<const std::uint16_t> indices = indices_of(*list);
      block = std::make_shared<const desktop::TriangleBlock>(desktop::TriangleBlock{
          std::vector(corners.begin(), corners.end()), std::vector(indices.begin(), indices.end())});
    }
    // The index is taken and the block added before `append_draw_list` runs, since that may add
    // blocks of cached triangles behind it.
    const auto index = static_cast<std::uint32_t>(picture.blocks.size());
    picture.blocks.push_back(block);
    blocks.emplace_back(list, std::move(block));
    append_draw_list(state, *list, picture, index);
  }
  // Lists that showed nothing this frame lose their block here, though a picture handed out
  // earlier still shares it.
  state.list_blocks = std::move(blocks);
  return picture;
}

void raise_layers(ContextState& state) {
  // Raising goes from the lowest tier up, so the highest ends in front, and the stable sort lets
  // the later of two equals win. Windows A, B and C of tiers 2, 1 and 2 are raised as B, A, C.
  std::ranges::stable_sort(state.raised_layers, {}, [](const auto& layer) { return layer.first; });
  for (const auto& [tier, window] : state.raised_layers) ImGui::BringWindowToDisplayFront(window);
  state.raised_layers.clear();
}

struct NamedTexture {
  // Empty until the first picture is made, so that even version 0 counts as new.
  std::optional<std::uint64_t> version;
  Texture texture;
};

}  // namespace

Context::Context() : state_(std::make_unique<ContextState>()) {
  // With no context current, `CreateContext` leaves the new one current, as `configure_toolkit`
  // needs. The caller's context returns when this goes out of scope.
  const CurrentToolkit none(nullptr);
  state_->toolkit = ImGui::CreateContext(&state_->glyphs.atlas());
  configure_toolkit(*state_);
}

Context::~Context() {
  // After a frame that was cut short, this toolkit is still current. The outer one is put back
  // first, so that the guard below does not restore the context being destroyed.
  if (GImGui == state_->toolkit) ImGui::SetCurrentContext(state_->outer_toolkit);
  const CurrentToolkit current(state_->toolkit);
  ImGui::DestroyContext();
  state_->glyphs.atlas().Locked = false;  // It still is when an exception cut a frame short.
}

void Context::begin_frame(desktop::FrameInput input) {
  ContextState& state = *state_;
  state.outer_toolkit = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(state.toolkit);

  const double elapsed = input.time - std::exchange(state.time, input.time);
  ++state.frame;
  state.size = input.size;
  state.scale = input.scale;
  state.queue.add(std::move(input.events));
  // Comes before the toolkit's new frame, because it goes by the active widget of the last one and
  // may clear it.
  take_input(state);

  // Glyphs come first: the faces depend on their generation and the next line on their texture.
  // All of it precedes `NewFrame`, which locks the font atlas.
  state.glyphs.prepare(state.scale, state.text_transfer.value_or(own_transfer(state.theme)));
  state.faces.prepare(state.glyphs.generation());
  state.painted_textures = {{state.glyphs.atlas().TexID, state.glyphs.texture()}};
  state.shown_triangles.clear();  // In case a frame was cut short.
  state.shown_world.clear();
  feed_toolkit(state, elapsed);
  ImGui::NewFrame();
  begin_root_layer(state);
  // The root paints into the window that `begin_root_layer` has just opened.
  state.root.emplace(Painter(*this, *ImGui::GetWindowDrawList(), screen()), "root", screen());
}

desktop::FrameOutput Context::end_frame() {
  ContextState& state = *state_;
  // The root goes while its window is still the current one.
  state.root.reset();
  ImGui::End();
  retire_popups(state);
  raise_layers(state);
  // Done after the widgets have run, so that they still see what is being dragged in the frame of
  // the release.
  if (!state.input.button().held) {
    state.dragged_widget.reset();
    state.dragged_item.reset();
  }
  // Of widgets that overlap, the topmost is known to be so only once all have been drawn.
  if (GImGui->HoveredId != GImGui->HoveredIdPreviousFrame) {
    state.hovered_since = state.time;
    ++state.surprises;
  }
  if (state.glyphs.needs_another_frame()) ++state.surprises;

  const bool surprised = std::exchange(state.surprises, 0) > 0;
  // Surprises in a row count 1 to 7 and then wrap to 0, so the eighth such frame is shown and the
  // next one gets input, even if the layout never settles.
  state.unsettled_frames = surprised ? (state.unsettled_frames + 1) % kMaxUnsettledFrames : 0;
  // Events still waiting also make the output provisional, as they may change what it shows.
  state.output.provisional = state.unsettled_frames > 0 || !state.queue.empty();
  state.last_frame_final = !state.output.provisional;
  if (surprised || state.output.provisional) request_repaint();

  state.output.picture = render(state);
  state.shown_triangles.clear();
  state.shown_world.clear();
  ImGui::SetCurrentContext(state.outer_toolkit);

  // `widgets()` returns these until the next frame ends, while the new frame collects its own.
  state.finished_records = std::exchange(state.records, {});
  // A wish to reveal or scroll lasts for one frame, whether or not a widget answered it.
  state.record_to_reveal.reset();
  state.scroll_target.reset();
  if (state.frame % kFramesBetweenSweeps == 0) {
    // The index is rebuilt along with the store, since its pointers lead into the old slots.
    std::deque<MemorySlot> kept;
    state.memory_by_id = {};
    for (MemorySlot& slot : state.memory) {
      if (slot.used_frame + kFramesRemembered < state.frame) continue;
      state.memory_by_id[slot.id] = &kept.emplace_back(std::move(slot));
    }
    // The slots stay where they are as the store moves.
    state.memory = std::move(kept);
    state.fades.keep_if([&](const Fade& fade) { return fade.used_frame + kFramesRemembered >= state.frame; });
    // These need only the shorter span between sweeps, not the long memory of the slots.
    state.id_uses.keep_if(
        [&](const ContextState::IdUses& uses) { return uses.frame + kFramesBetweenSweeps >= state.frame; });
  }
  // The next frame starts from an empty output, so cursor, copied text and repaint time have to be
  // set anew.
  return std::exchange(state.output, {});
}

// Exists only between `begin_frame` and `end_frame`; at other times `value` throws.
Ui& Context::root() { return state_->root.value(); }
// The toolkit's foreground list is drawn over all its windows.
Painter Context::overlay() { return {*this, *ImGui::GetForegroundDrawList(), screen()}; }
Rect Context::screen() const { return {{}, state_->size}; }
double Context::pixels_per_point() const { return state_->scale; }
double Context::time() const { return state_->time; }

void Context::set_theme(Theme theme) {
  // A real change is a surprise, because parts of the frame may already be painted in the old
  // theme.
  if (std::exchange(state_->theme, theme) != theme) ++state_->surprises;
}

bool Context::last_frame_final() const { return state_->last_frame_final; }

Theme Context::theme() const { return state_->theme; }
const Palette& Context::palette() const { return palette_of(state_->theme); }

void Context::set_text_transfer(std::optional<TextTransfer> transfer) {
  if (std::exchange(state_->text_transfer, transfer) != transfer) ++state_->surprises;
}

Input& Context::input() { return state_->input; }
bool Context::wants_keyboard() const { return state_->typing || !state_->popups.empty() || state_->modal_is_open(); }
void Context::set_cursor(Cursor cursor) { state_->output.cursor = cursor; }
void Context::copy_text(std::string text) { state_->output.copied_text = std::move(text); }

void Context::request_repaint(double seconds) {
  ++state_->repaint_requests;
  auto& after = state_->output.repaint_after;
  // The earliest request wins: 0.5 and then 2 leaves 0.5, and a negative time counts as 0.
  after = std::min(after.value_or(kInfinity), std::max(seconds, 0.0));
}

// Returns how far a linear fade between 0 (off) and 1 (on) has come. Turning round midway goes on
// from the value reached: with 0.2 seconds, switching off after 0.05 starts at 0.25 and takes
// another 0.05.
double Context::animate(Id id, bool on, double seconds) {
  Fade& fade = state_->fades[id.value()];
  // The first call starts at its end state, so a new widget does not fade in.
  if (!fade.started) fade = {true, on, on ? 1.0 : 0.0, time()};
  const double travelled = (time() - fade.since) / seconds;
  const double value = clamp01(fade.on ? fade.from + travelled : fade.from - travelled);
  if (fade.on != on) fade = {true, on, value, time()};
  fade.used_frame = state_->frame;
  // Keeps frames coming until the fade has arrived, after which an idle window can rest.
  if (value != (on ? 1 : 0)) request_repaint();
  return value;
}

Texture Context::texture(Id name, std::uint64_t version, FunctionRef<RgbaImage()> make) {
  NamedTexture& named = memory<NamedTexture>(name);
  // `make` runs only if the version differs from the stored one, in either direction. The new
  // texture then replaces the old one under this name.
  if (named.version != version) named = {version, Texture(make())};
  return named.texture;
}

void Context::keep_widget_records(bool keep) { state_->keeps_records = keep; }
std::span<const WidgetRecord> Context::widgets() const { return state_->finished_records; }
void Context::reveal_widget(std::size_t record) { state_->record_to_reveal = record; }

std::any& Context::memory_slot(Id id) {
  ContextState& state = *state_;
  MemorySlot*& slot = state.memory_by_id[id.value()];
  // A deque does not move its elements when it grows at the end, so the pointers in the index and
  // references handed out earlier stay valid.
  if (!slot) slot = &state.memory.emplace_back(MemorySlot{.id = id.value()});
  // Each access renews the slot, which keeps it from being swept.
  slot->used_frame = state.frame;
  return slot->value;
}

}  // namespace qm::ui::kit
