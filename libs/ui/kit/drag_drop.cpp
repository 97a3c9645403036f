/*
 * Holds the one dragged text in the context's state, where a drag's source puts it and targets
 * look it up by `kind`. The three readers build on each other: a payload of the right kind, then
 * that with the pointer over an enabled target, then that in the frame of the button's release.
 */
#include "ui/kit/drag_drop.h"

#include "ui/kit/core/state.h"

namespace qm::ui::kit {

void drag_source(const Response& source, Id kind, std::string_view payload, std::string_view caption) {
  Context& context = *source.context;
  ContextState& state = context.state();
  if (source.drag_started) {
    state.dragged_item = DraggedItem{kind, std::string(payload)};
    // Has this frame redone, as after a changed measure, so that widgets drawn before the source
    // see the item too.
    ++state.surprises;
  }
  if (!source.dragged || !state.input.pointer) return;
  context.set_cursor(Cursor::Grabbing);
  if (caption.empty()) return;

  const Painter painter = context.overlay().with_opacity(0.92);
  const Palette& palette = context.palette();
  const Rect card =
      Rect::from_size(*state.input.pointer + Vec2{14, 12}, painter.text_size(caption, kSmallFont) + Vec2{16, 8});
  painter.rect(card, kControlRadius, palette.popup, {1, palette.selected_border});
  painter.text(card.centre(), kCentre, caption, kSmallFont, palette.text);
}

std::optional<std::string> dragged_payload(const Context& context, Id kind) {
  const auto& item = context.state().dragged_item;
  if (!item || item->kind != kind) return std::nullopt;
  return item->payload;
}

std::optional<std::string> hovering_payload(const Response& target, Id kind) {
  return target.enabled && target.contains_pointer ? dragged_payload(*target.context, kind) : std::nullopt;
}

std::optional<std::string> dropped_payload(const Response& target, Id kind) {
  return target.context->input().button().released ? hovering_payload(target, kind) : std::nullopt;
}

}  // namespace qm::ui::kit
