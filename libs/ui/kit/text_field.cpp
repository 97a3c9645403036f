#include <algorithm>
#include <optional>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/kit/core/control_look.h"
#include "ui/kit/core/state.h"
#include "ui/kit/core/text_editing.h"
#include "ui/kit/fields.h"

namespace qm::ui::kit {
namespace {

constexpr const char* kToolkitLabel = "##text";
constexpr double kMultilinePadding = 6;

struct TextEdit {
  std::uint64_t drawn_frame = 0;
  bool editing = false;
  bool wants_keyboard = false;
  std::string text;
  /// What Escape goes back to.
  std::string original;
  /// What the caller passed in the last frame.
  std::string offered;
  /// How far the toolkit had scrolled a multi-line field's text by the end of the last frame.
  std::optional<ImVec2> scrolled;
};

int resize_buffer(ImGuiInputTextCallbackData* data) {
  auto& text = *static_cast<std::string*>(data->UserData);
  text.resize(data->BufTextLen);
  data->Buf = text.data();
  return 0;
}

/// Sets the toolkit up to draw only text, caret and selection, in our colours, and takes that back afterwards.
class ToolkitField {
 public:
  ToolkitField(Ui& ui, const Response& response, ImFont& font, bool multiline) {
    const ContextState& state = ui.ctx().state();
    const auto colour = [&](Rgba8 plain) { return faded(plain, ui.painter().opacity()).packed(); };
    const ImVec2 min = state.to_whole_pixels(response.rect.min);
    const ImVec2 max = state.to_whole_pixels(response.rect.max);
    size_ = {max.x - min.x, max.y - min.y};
    const ImVec2 padding = state.to_whole_pixels({kControlPadding, kMultilinePadding});
    const Rect seen = response.clip.intersected(response.rect.shrunk(Margin::symmetric(multiline ? 0 : 4, 0)));

    ImGui::PushOverrideID(static_cast<ImGuiID>(response.id.value() >> 32));
    ImGui::PushClipRect(state.to_whole_pixels(seen.min), state.to_whole_pixels(seen.max), false);
    ImGui::PushFont(&font);
    ImGui::PushItemFlag(ImGuiItemFlags_Disabled, !response.enabled);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        {padding.x, multiline ? padding.y : std::ceil((size_.y - font.FontSize) / 2)});
    ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, padding.x);
    ImGui::PushStyleColor(ImGuiCol_Text, colour(ui.palette().text));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, colour(ui.palette().selection));
    for (const ImGuiCol part : {ImGuiCol_ScrollbarGrab, ImGuiCol_ScrollbarGrabHovered, ImGuiCol_ScrollbarGrabActive}) {
      ImGui::PushStyleColor(part, colour(ui.palette().border_strong));
    }
    ImGui::SetCursorScreenPos(min);
    flags_ = ImGuiInputTextFlags_CallbackResize | (multiline ? ImGuiInputTextFlags_Multiline : 0);
    id_ = ImGui::GetID(kToolkitLabel);
  }

  ~ToolkitField() {
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
    ImGui::PopItemFlag();
    ImGui::PopFont();
    ImGui::PopClipRect();
    ImGui::PopID();
  }

  bool active() const { return GImGui->ActiveId == id_; }
  void take_keyboard() const { GImGui->NavActivateInputId = id_; }

  void edit(std::string& text) const {
    ImGui::InputTextEx(kToolkitLabel, nullptr, text.data(), static_cast<int>(text.capacity()) + 1, size_, flags_,
                       resize_buffer, &text);
    GImGui->NavActivateInputId = 0;
  }

  /// How far the toolkit has scrolled a multi-line field's text; none before it has drawn the field.
  std::optional<ImVec2> scrolled() const {
    for (const ImGuiWindow* child : GImGui->CurrentWindow->DC.ChildWindows) {
      if (child->ChildId == id_) return child->Scroll;
    }
    return std::nullopt;
  }

  void select_all() const {
    if (ImGuiInputTextState* editor = ImGui::GetInputTextState(id_)) editor->SelectAll();
  }

  void put_caret_at_end() const {
    if (ImGuiInputTextState* editor = ImGui::GetInputTextState(id_)) {
      editor->Stb.cursor = editor->CurLenW;
      editor->ClearSelection();
    }
  }

 private:
  ImVec2 size_;
  ImGuiInputTextFlags flags_;
  ImGuiID id_;
};

/// The characters that the field may have to show by the end of this frame.
ImFont& font_with_glyphs(ContextState& state, const Font& font, std::string_view text) {
  for (const auto& typed : state.input.all<desktop::TextEvent>()) state.glyphs.font_for(font, typed.text);
  for (const auto& pasted : state.input.all<desktop::ClipboardEvent>()) state.glyphs.font_for(font, pasted.text);
  return state.glyphs.font_for(font, text);
}

void paint_hint(const Painter& painter, const Rect& rect, const TextFieldOptions& options) {
  const bool multiline = options.lines > 1;
  const Rect inner = rect.shrunk(Margin::symmetric(kControlPadding, kMultilinePadding));
  const Anchor anchor = multiline ? kTopLeft : kLeftCentre;
  painter.text(inner.at(anchor), anchor, options.hint, options.font, faded(painter.palette().text_weak, 0.8),
               {inner.width(), multiline ? Overflow::Wrap : Overflow::Ellipsis});
}

/// The field's background, and its hint while it is empty.
void paint_field(const Ui& ui, const Response& response, const TextFieldOptions& options, bool empty) {
  const ControlState state(response);
  const std::string_view hint = empty ? options.hint : std::string_view();
  Look look(FaceKind::TextField);
  look.with(state.hover).with(state.held).with(state.focused).with(options.font).with(options.lines).with(hint);
  paint_face(ui, response.rect, std::move(look), state.settled(), [&](const Painter& painter, const Rect& rect) {
    paint_field_face(painter, rect, state);
    if (empty) paint_hint(painter, rect, options);
  });
}

void report_leaving(ContextState& state, Response& response, TextEdit& edit) {
  const bool escaped = state.input.key_pressed(Key::Escape);
  if (escaped) edit.text = edit.original;
  response.lost_focus = true;
  response.committed = !escaped;
  response.entered = state.input.key_pressed(Key::Enter) || state.input.key_pressed(Key::Enter, kCtrl);
  if (state.focus.widget == response.id) state.focus.widget.reset();
  ++state.surprises;
}

}  // namespace

void edit_text(Ui& ui, Response& response, std::string& text, const TextFieldOptions& options) {
  ContextState& state = ui.ctx().state();
  auto& edit = ui.ctx().memory<TextEdit>(response.id);
  const bool appeared = std::exchange(edit.drawn_frame, state.frame) + 1 != state.frame;
  const bool was_editing = edit.editing && !appeared;
  // A caller may pass the model's text or the edited one; a third is the caller's own change, and it wins.
  const bool replaced = was_editing && text != edit.text && text != edit.offered;
  edit.offered = text;
  if (!was_editing || replaced) edit.original = edit.text = text;
  const std::string before = edit.text;

  const bool reachable = state.focus.in_keyboard_layer || (state.popups.empty() && !state.modal_is_open());
  if (response.enabled && reachable) state.focus.order.push_back(response.id);
  const bool tabbed_to = state.focus.arrived && state.focus.widget == response.id;
  if (tabbed_to) state.scroll_target = response.rect;

  response.focused = was_editing;
  paint_field(ui, response, options, edit.text.empty());

  const ToolkitField field(ui, response, font_with_glyphs(state, options.font, edit.text), options.lines > 1);
  const bool reloads = replaced && field.active();
  if (reloads) ImGui::ClearActiveID();
  // A layer that is still invisible may not have the room to show the field yet.
  edit.wants_keyboard |= reloads || tabbed_to || options.focus || (options.autofocus && appeared);
  if (edit.wants_keyboard && response.enabled) field.take_keyboard();
  field.edit(edit.text);
  if (reloads) field.put_caret_at_end();
  // The toolkit does this by itself only for a single line.
  if (options.autofocus && edit.wants_keyboard && !was_editing) field.select_all();

  response.focused = edit.editing = field.active();
  // The toolkit scrolls a field being edited by the wheel; what it could not scroll goes on to the areas around it.
  const std::optional<ImVec2> scrolled = field.scrolled();
  const bool wheel_scrolled =
      scrolled && edit.scrolled && (scrolled->x != edit.scrolled->x || scrolled->y != edit.scrolled->y);
  edit.scrolled = scrolled;
  // A window's first frame may still clip its fields, so one that missed the keyboard then tries again in the next.
  if (edit.editing || was_editing || (ui.painter().opacity() > 0 && !appeared)) edit.wants_keyboard = false;
  if (edit.wants_keyboard) ui.ctx().request_repaint();
  if (edit.editing) {
    state.focus.widget = response.id;
    state.output.caret = response.rect.at(kBottomLeft);
    if (!was_editing) ++state.surprises;
    if (wheel_scrolled && response.contains_pointer) state.input.consume_all<desktop::WheelEvent>();
  } else if (was_editing) {
    report_leaving(state, response, edit);
  }
  if (response.hovered || (edit.editing && response.contains_pointer)) ui.ctx().set_cursor(Cursor::Text);
  response.changed = edit.text != before;
  text = edit.text;
}

Response text_field(Ui& ui, std::string_view name, std::string& text, const TextFieldOptions& options) {
  const double lines_height = options.lines * ui.painter().text_size("", options.font).y + 2 * kMultilinePadding;
  const Vec2 size{field_width(ui, options.width, 160), options.lines > 1 ? lines_height : options.height};
  Response response = ui.allocate(name, size, Sense::Hover);
  edit_text(ui, response, text, options);
  return response.describe(WidgetKind::TextField, name, {}, text);
}

}  // namespace qm::ui::kit
