#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/function_ref.h"
#include "ui/kit/font.h"
#include "ui/kit/id.h"
#include "ui/kit/input.h"
#include "ui/kit/response.h"
#include "ui/kit/texture.h"
#include "ui/kit/theme.h"

namespace qm::desktop {
struct FrameInput;
struct FrameOutput;
}  // namespace qm::desktop

namespace qm::ui::kit {

class Painter;
class Ui;
struct ContextState;

/// Everything that the widgets of one window keep between frames. It needs no window and no GPU.
class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  void begin_frame(desktop::FrameInput input);
  desktop::FrameOutput end_frame();

  /// The whole window, for this frame. Docked panels take their room out of it.
  Ui& root();
  /// Paints over everything else, across the whole window.
  Painter overlay();
  Rect screen() const;
  double pixels_per_point() const;
  /// The frame's time in seconds.
  double time() const;
  /// Whether the frame before this one was final, so that the window showed it.
  bool last_frame_final() const;

  void set_theme(Theme theme);
  Theme theme() const;
  const Palette& palette() const;
  /// Replaces the theme's own curve from the next frame on; none gives it back.
  void set_text_transfer(std::optional<TextTransfer> transfer);

  Input& input();
  /// Whether a text field, a menu or a modal dialog has the keyboard, so that keys are not shortcuts.
  bool wants_keyboard() const;
  void set_cursor(Cursor cursor);
  void copy_text(std::string text);

  /// Asks for another frame in `seconds`. Other threads use the window's waker.
  void request_repaint(double seconds = 0);

  /// Moves between 0 and 1 at an even pace as `on` changes, asking for frames while it does.
  double animate(Id id, bool on, double seconds = kFadeTime);

  /// A value kept under `id`, made on first use. It is forgotten when it goes unused for many minutes of frames.
  template <class T>
  T& memory(Id id) {
    std::any& slot = memory_slot(id.with(typeid(T).name()));
    return slot.has_value() ? *std::any_cast<T>(&slot) : slot.emplace<T>();
  }

  /// The texture kept under `name`. `make` is called when there is none or it was made for another `version`.
  Texture texture(Id name, std::uint64_t version, FunctionRef<RgbaImage()> make);

  /// Widget records cost a little, so they are kept only when asked for.
  void keep_widget_records(bool keep);
  /// The widgets of the last finished frame, in the order drawn.
  std::span<const WidgetRecord> widgets() const;
  /// Has the next frame scroll to the widget of that record.
  void reveal_widget(std::size_t record);

  /// For the kit's own sources.
  ContextState& state() const { return *state_; }

 private:
  std::any& memory_slot(Id id);

  std::unique_ptr<ContextState> state_;
};

}  // namespace qm::ui::kit
