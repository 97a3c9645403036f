#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "desktop/frame.h"
#include "image/image.h"

namespace qm::desktop {

struct WindowOptions {
  std::string title;
  /// The window class under X11 and the application id under Wayland.
  std::string application_id;
  /// Inner sizes, in points.
  Vec2 size{1440, 900};
  Vec2 min_size{800, 520};
  std::optional<RgbaImage> icon = {};
};

/// Asks for a frame. It may be called from any thread, and does nothing once the window is gone.
using Waker = std::function<void()>;

/// The program's one window. Frames come on demand:
///
///     while (running) {
///       context.begin_frame(window.next_frame());
///       ...
///       window.present(context.end_frame());
///     }
class Window {
 public:
  /// Fails only when there is no display. Without OpenGL 4.5 the window is painted by the processor.
  static Result<std::unique_ptr<Window>, std::string> open(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Sleeps until there is input, a waker is called or the last frame's `repaint_after` has passed. Frames keep coming
  /// while the window is minimised, and never wait for the display's refresh.
  FrameInput next_frame();

  /// Carries out a frame's output. Returns whether its picture was shown: not while minimised, and seldom when it is
  /// provisional.
  bool present(FrameOutput output);

  /// The picture that was shown last, in pixels; none before the first.
  std::optional<RgbaImage> screenshot();

  /// Keeps the last picture up and ignores the user until `done`, which is asked some twenty times a second.
  void block_until(const std::function<bool()>& done);

  Waker waker() const;

  /// Whether an OpenGL 4.5 core context is current on the thread that opened the window. A frame may draw into its
  /// own targets at any time and leave any state behind: `present` sets all that it depends on.
  bool has_gpu() const;

  void set_title(std::string_view title);
  /// Asks for a new inner size, in points.
  void set_size(Vec2 size);

  /// How the desktop portal names this window as the parent of a dialog; empty when it has no such name.
  std::string portal_handle() const;

 private:
  struct State;
  explicit Window(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace qm::desktop
