// Which layer and which widget get the pointer and the keyboard.

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "ui/kit/core/state.h"
#include "ui/kit/labels.h"
#include "ui/kit/popups.h"

namespace qm::ui::kit {
namespace {

// Navigation by ImGui is off in every tier, as focus is moved by `route_to_focus`. Tooltips also
// take no mouse input, so the layer beneath them stays the hovered one.
ImGuiWindowFlags layer_flags(Tier tier) {
  constexpr ImGuiWindowFlags kBare = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav;
  switch (tier) {
    case Tier::Root: return kBare | ImGuiWindowFlags_NoBringToFrontOnFocus;
    case Tier::Popup: return kBare | ImGuiWindowFlags_NoFocusOnAppearing;
    case Tier::Tooltip: return kBare | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMouseInputs;
    default: return kBare;
  }
}

// Compares the root of the hovered window, so that a child window inside the layer counts as the
// layer.
bool layer_has_pointer() { return GImGui->HoveredWindow && GImGui->HoveredWindow->RootWindow == GImGui->CurrentWindow; }

void sense_primary_button(ContextState& state, Response& response, Sense sense) {
  // ImGui's ids have 32 bits and 0 means none: the upper half is taken with its lowest bit set, so
  // that an upper half of 0 gives 1.
  const auto id = static_cast<ImGuiID>(response.id.value() >> 32) | 1;
  const bool was_held = GImGui->ActiveId == id;
  // A widget that is already held goes on even when the pointer has left it or a popup covers it;
  // otherwise it would miss its release.
  if (!was_held && (!response.contains_pointer || state.beneath_popup())) return;

  // Whether the pointer is inside was decided above, in points and within the clip.
  const ImRect area = response.contains_pointer ? ImRect(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX) : ImRect();
  // ImGui drops an active id that is not seen again in a frame.
  ImGui::KeepAliveID(id);
  const bool released_inside = ImGui::ButtonBehavior(area, id, &response.hovered, &response.held,
                                                     ImGuiButtonFlags_AllowItemOverlap | ImGuiButtonFlags_NoNavFocus);
  // Lets a widget sensed later in the same place take the hover from this one.
  if (GImGui->HoveredId == id) GImGui->HoveredIdAllowOverlap = true;

  const ButtonState& button = state.input.button();
  // `dragged` is still set in the frame of the release, so the end of a drag does not count as a
  // click. With any sense but `ClickAndDrag`, a release inside clicks however far the pointer
  // went.
  const bool drags = sense == Sense::ClickAndDrag && button.dragged;
  response.clicked = released_inside && !drags;
  response.double_clicked = response.clicked && button.clicks == 2;
  response.dragged = response.held && drags;
  // Has to come before `dragged_widget` is set below: the first dragged frame finds another id
  // there and starts the drag, the next finds its own.
  response.drag_started = response.dragged && state.dragged_widget != response.id;
  response.drag_stopped = was_held && !response.held && state.dragged_widget == response.id;
  if (response.dragged) state.dragged_widget = response.id;
}

void sense_keyboard(ContextState& state, Response& response) {
  if (!state.focus.in_keyboard_layer) return;
  // Widgets sign up in the order they are sensed, which is the order that Tab walks.
  state.focus.order.push_back(response.id);
  response.focused = state.focus.widget == response.id;
  if (!response.focused) return;
  if (state.focus.arrived) state.scroll_target = response.rect;
  // The key is consumed, so that nothing sensed later reacts to it as well.
  if (state.input.consume_key(Key::Enter) || state.input.consume_key(Key::Space)) response.clicked = true;
}

/// +1 or -1 when a key asks for the next or the previous widget.
int consume_focus_step(ContextState& state) {
  Input& input = state.input;
  const bool in_popup = !state.popups.empty();
  // Elsewhere Tab and the arrows stay among the events for others to use.
  if (!in_popup && !state.typing && !state.modal_is_open()) return 0;
  // While text is being typed, the arrow keys are left to it.
  const bool arrows = in_popup && !state.typing;
  if (input.consume_key(Key::Tab) || (arrows && input.consume_key(Key::Down))) return 1;
  if (input.consume_key(Key::Tab, kShift) || (arrows && input.consume_key(Key::Up))) return -1;
  return 0;
}

}  // namespace

void draw_layer(Context& context, Id id, Tier tier, const Rect& rect, FunctionRef<void(const Painter&)> draw) {
  ContextState& state = context.state();
  ImGui::SetNextWindowPos(state.to_whole_pixels(rect.min));
  // At least one point each way, since ImGui takes a size of 0 as a wish to fit the contents.
  ImGui::SetNextWindowSize(state.to_whole_pixels({std::max(rect.width(), 1.0), std::max(rect.height(), 1.0)}));
  ImGui::Begin(fmt::format("{:x}", id.value()).c_str(), nullptr, layer_flags(tier));
  if (tier > Tier::Window) state.raised_layers.emplace_back(tier, ImGui::GetCurrentWindow());

  // Only the innermost popup has the keyboard: with two open, the one drawn at depth 2. A modal
  // has it while no popup is open, and other tiers never do.
  const bool has_keyboard =
      tier == Tier::Popup ? state.popup_depth == state.popups.size() : tier == Tier::Modal && state.popups.empty();
  // Put back after `draw`, as a layer may be drawn from within another.
  const bool outer_has_keyboard = std::exchange(state.focus.in_keyboard_layer, has_keyboard);
  draw(Painter(context, *ImGui::GetWindowDrawList(), context.screen()));
  state.focus.in_keyboard_layer = outer_has_keyboard;
  ImGui::End();
}

// Leaves the window open: the caller draws into it and has to end it.
void begin_root_layer(ContextState& state) {
  ImGui::SetNextWindowPos({0, 0});
  ImGui::SetNextWindowSize(state.to_whole_pixels(state.size));
  ImGui::Begin("root", nullptr, layer_flags(Tier::Root));
}

void sense_input(Response& response, Sense sense) {
  ContextState& state = response.context->state();
  const Input& input = state.input;
  const Rect seen = response.rect.intersected(response.clip);
  // The right and bottom edges belong to the neighbour.
  response.contains_pointer = input.pointer && seen.contains(*input.pointer) && input.pointer->x < seen.max.x &&
                              input.pointer->y < seen.max.y && layer_has_pointer();
  // Disabled widgets count towards the reach too, but one clipped away entirely does not.
  if (std::optional<Rect>* reach = state.sensing_reach; reach && seen.min.x <= seen.max.x && seen.min.y <= seen.max.y) {
    *reach = *reach ? (*reach)->united(seen) : seen;
  }
  // `contains_pointer` is already set here, so a disabled widget can still show its tooltip.
  if (!response.enabled) return;

  const bool reachable = response.contains_pointer && !state.beneath_popup();
  response.secondary_clicked = reachable && input.button(Button::Secondary).clicks > 0;
  if (sense == Sense::Hover) {
    // Nothing lights up while the primary button is held, as when a drag passes over.
    response.hovered = reachable && !input.button().held;
    return;
  }
  sense_primary_button(state, response, sense);
  sense_keyboard(state, response);
}

// Settles the focus from the widgets that signed up since the last call, and empties the list for
// the next round.
void route_to_focus(ContextState& state) {
  KeyboardFocus& focus = state.focus;
  const std::vector<Id> order = std::exchange(focus.order, {});
  const int step = consume_focus_step(state);
  focus.arrived = step != 0 && !order.empty();
  if (focus.arrived) {
    const auto count = std::ssize(order);
    const auto at = std::ranges::find(order, focus.widget) - order.begin();
    // Wraps around at both ends: of three widgets, a step on from index 2 gives (2 + 1 + 3) % 3 =
    // 0, and a step back from 0 gives 2. If the focused widget is not in the list, a step forward
    // takes the first and a step back the last.
    focus.widget = order[at == count ? (step > 0 ? 0 : count - 1) : (at + step + count) % count];
    ImGui::ClearActiveID();
  } else if (state.input.button().pressed || (!state.typing && state.input.pointer_delta != Vec2{})) {
    // A press or a moving pointer takes over from the keyboard, but mere motion does not end
    // typing.
    focus.widget.reset();
  }
}

Response Response::tooltip(std::string_view text) const {
  if (contains_pointer && !text.empty()) kit::tooltip(*this, [&](Ui& ui) { label(ui, Text(text).small()); });
  return *this;
}

Response Response::describe(WidgetKind kind, std::string_view label, std::optional<bool> selected,
                            std::string_view value) const {
  ContextState& state = context->state();
  if (!state.keeps_records) return *this;
  // Compared before the record is added, so the size is this record's own index: 4 reveals the
  // fifth one described.
  if (state.record_to_reveal == state.records.size()) state.scroll_target = rect;
  state.records.push_back({kind, std::string(label), rect, clip, enabled, selected, std::string(value)});
  return *this;
}

}  // namespace qm::ui::kit
