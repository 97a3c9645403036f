#include "desktop/window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fmt/format.h>

#include "base/log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "desktop/gpu/faults.h"
#include "desktop/gpu/fence.h"
#include "desktop/gpu/frame_painter.h"
#include "desktop/sdl/cursors.h"
#include "desktop/sdl/event_reader.h"
#include "desktop/software_painter.h"

namespace qm::desktop {
namespace {

constexpr std::string_view kLogTarget = "quillmere_desktop";
/// Provisional frames are shown all the same when they have kept coming for this long, in seconds.
constexpr double kLongestStillPicture = 0.1;
constexpr double kBlockedPollInterval = 0.05;
constexpr double kLongestWait = 3600;
constexpr std::chrono::seconds kTimeToStop{30};
/// The longest that a frame waits for the GPU to finish the one before; a device that takes longer is not waited for.
constexpr std::chrono::seconds kLongestWaitForFrame{2};

/// How other threads reach the frame loop, for as long as there is one.
class WakeSignal {
 public:
  void raise() {
    const std::lock_guard lock(mutex_);
    if (closed_ || std::exchange(raised_, true)) return;
    SDL_Event event{.type = SDL_USEREVENT};
    SDL_PushEvent(&event);
  }

  bool take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(raised_, false);
  }

  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }

 private:
  std::mutex mutex_;
  bool raised_ = false;
  bool closed_ = false;
};

bool driver_is(std::string_view name) { return SDL_GetCurrentVideoDriver() == name; }

/// The display server has gone, or has thrown us out. That is told as a session's end is, so that whoever guards
/// unsaved work hears of it, and ends the process once that is safe.
[[noreturn]] void stop_without_display() {
  log_error(kLogTarget, "the connection to the display was lost");
  std::raise(SIGTERM);
  std::this_thread::sleep_for(kTimeToStop);
  std::_Exit(EXIT_FAILURE);
}

Result<void> start_video(const WindowOptions& options) {
  // SDL's defaults are a game's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "400");
  SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "5");
  SDL_SetHint(SDL_HINT_APP_NAME, options.title.c_str());
  for (const char* variable : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
    SDL_setenv(variable, options.application_id.c_str(), 0);
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(std::string(SDL_GetError()));
  if (!std::getenv("SDL_VIDEODRIVER") && !driver_is("x11") && !driver_is("wayland")) {
    return fail(std::string("there is no X11 or Wayland display"));
  }
  XSetIOErrorHandler([](Display*) -> int { stop_without_display(); });
  return {};
}

/// Wayland counts in points. X11 counts in pixels, and its desktops publish the user's scale as `Xft.dpi`; SDL knows
/// only the monitor's physical density.
double window_units_per_point() {
  const std::unique_ptr<Display, decltype(&XCloseDisplay)> display(driver_is("x11") ? XOpenDisplay(nullptr) : nullptr,
                                                                   XCloseDisplay);
  const char* setting = display ? XGetDefault(display.get(), "Xft", "dpi") : nullptr;
  const double quarters = std::round(parse_double(trim(setting ? setting : "")).value_or(0) / 96 * 4);
  return quarters >= 4 && quarters <= 16 ? quarters / 4 : 1;
}

void set_icon(SDL_Window* window, RgbaImage icon) {
  const int width = static_cast<int>(icon.width);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), width, static_cast<int>(icon.height),
                                                            32, width * 4, SDL_PIXELFORMAT_RGBA32);
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

struct Window::State {
  ~State() {
    wake->close();
    cursors = {};
    close_window();
    SDL_Quit();
  }

  double now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count(); }
  int units(double points) const {
    return static_cast<int>(std::lround(std::clamp(points, 1.0, 16384.0) * units_per_point));
  }

  Result<void> open_window(const WindowOptions& options, Uint32 flags) {
    window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, units(options.size.x),
                         units(options.size.y), flags | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return fail(std::string(SDL_GetError()));
    return {};
  }

  Result<void> open_gpu_window(const WindowOptions& options) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    for (const SDL_GLattr channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE})
      SDL_GL_SetAttribute(channel, 8);
    QM_TRY(open_window(options, SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI));
    // A context that tells when the device is lost is better, but not every driver has one.
    for (const auto on_reset : {SDL_GL_CONTEXT_RESET_LOSE_CONTEXT, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION}) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, on_reset);
      if (!gl) gl = SDL_GL_CreateContext(window);
    }
    if (!gl) return fail(std::string(SDL_GetError()));
    // Frames are paced in `next_frame`: a swap that waits for a hidden window's refresh may wait for ever.
    SDL_GL_SetSwapInterval(0);
    watch_gpu_faults();
    gpu = QM_TRY(FramePainter::create());
    return {};
  }

  Result<void> open_software_window(const WindowOptions& options) {
    close_window();
    SDL_GL_ResetAttributes();
    if (driver_is("x11")) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return open_window(options, 0);
  }

  void close_window() {
    last_frame = {};
    gpu.reset();
    if (gl) SDL_GL_DeleteContext(std::exchange(gl, nullptr));
    if (window) SDL_DestroyWindow(std::exchange(window, nullptr));
  }

  /// Waits at most `seconds` for SDL, and takes all that it has.
  void collect_events(double seconds) {
    SDL_Event event;
    const int milliseconds = static_cast<int>(std::ceil(std::clamp(seconds, 0.0, kLongestWait) * 1000));
    for (int got = SDL_WaitEventTimeout(&event, milliseconds); got; got = SDL_PollEvent(&event)) {
      // With our hints, only a Wayland connection that broke makes SDL say this.
      if (event.type == SDL_QUIT) stop_without_display();
      reader.read(event, units_per_point, events);
      if (event.type == SDL_WINDOWEVENT && event.window.event != SDL_WINDOWEVENT_MOVED) damaged = true;
    }
  }

  double refresh_interval() const {
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(std::max(SDL_GetWindowDisplayIndex(window), 0), &mode);
    return 1.0 / (mode.refresh_rate >= 30 ? mode.refresh_rate : 60);
  }

  double next_frame_due() const {
    if (hurried) return 0;
    return std::max(damaged || !events.empty() ? 0 : repaint_at, frame_started + refresh_interval());
  }

  void show_picture() {
    if (gpu) {
      // At most one frame waits for the GPU. A driver whose swaps do not wait for the picture, as the software one
      // without a display, would otherwise queue frame after frame, and all that they draw with, while they come
      // faster than it paints them.
      last_frame.wait(kLongestWaitForFrame);
      gpu->paint(*picture);
      SDL_GL_SwapWindow(window);
      last_frame = GpuFence::after_queued_work();
      return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return;
    const RgbaImage image = paint_in_software(*picture);
    SDL_ConvertPixels(std::min(surface->w, picture->width), std::min(surface->h, picture->height),
                      SDL_PIXELFORMAT_RGBA32, image.pixels.data(), picture->width * 4, surface->format->format,
                      surface->pixels, surface->pitch);
    SDL_UpdateWindowSurface(window);
  }

  void place_input_method(Vec2 caret) {
    const SDL_Rect place{units(caret.x), units(caret.y), 1, 1};
    SDL_SetTextInputRect(&place);
  }

  const std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
  const std::shared_ptr<WakeSignal> wake = std::make_shared<WakeSignal>();
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  std::optional<FramePainter> gpu;
  /// After the last frame shown.
  GpuFence last_frame;
  double units_per_point = 1;
  Cursors cursors;
  EventReader reader;
  std::vector<Event> events;
  std::optional<Vec2> caret;

  std::optional<DrawData> picture;
  /// Times, as `now` gives them.
  double frame_started = -1;
  std::optional<double> provisional_since;
  double repaint_at = 0;
  /// The window needs painting although nobody did anything to it.
  bool damaged = false;
  /// The next frame does not wait for its turn.
  bool hurried = false;
};

Window::Window(std::unique_ptr<State> state) : state_(std::move(state)) {}
Window::~Window() = default;

Result<std::unique_ptr<Window>, std::string> Window::open(const WindowOptions& options) {
  auto state = std::make_unique<State>();
  QM_TRY(start_video(options));
  state->units_per_point = window_units_per_point();
  if (const auto opened = state->open_gpu_window(options); !opened) {
    log_warn(kLogTarget, "no OpenGL 4.5, so the window is painted by the processor: {}", opened.error());
    QM_TRY(state->open_software_window(options));
  }
  SDL_SetWindowMinimumSize(state->window, state->units(options.min_size.x), state->units(options.min_size.y));
  if (options.icon) set_icon(state->window, *options.icon);
  SDL_ShowWindow(state->window);
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new Window(std::move(state)));
}

FrameInput Window::next_frame() {
  State& state = *state_;
  state.collect_events(0);
  while (!state.wake->take() && state.now() < state.next_frame_due()) {
    state.collect_events(state.next_frame_due() - state.now());
  }
  state.frame_started = state.now();
  state.repaint_at = kInfinity;
  state.damaged = state.hurried = false;

  int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
  SDL_GetWindowSize(state.window, &width, &height);
  if (state.gpu) SDL_GL_GetDrawableSize(state.window, &pixel_width, &pixel_height);
  const double pixels_per_unit = pixel_width > 0 && width > 0 ? static_cast<double>(pixel_width) / width : 1;
  return {state.frame_started, Vec2(std::max(width, 1), std::max(height, 1)) / state.units_per_point,
          pixels_per_unit * state.units_per_point, std::exchange(state.events, {})};
}

bool Window::present(FrameOutput output) {
  State& state = *state_;
  state.cursors.show(output.cursor, static_cast<int>(std::lround(state.units_per_point)));
  if (output.copied_text) SDL_SetClipboardText(output.copied_text->c_str());
  if (std::exchange(state.caret, output.caret) != output.caret && output.caret) state.place_input_method(*output.caret);
  if (output.repaint_after) state.repaint_at = std::min(state.repaint_at, state.frame_started + *output.repaint_after);
  state.hurried = output.provisional;

  if (SDL_GetWindowFlags(state.window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) return false;
  if (output.provisional) {
    if (!state.provisional_since) state.provisional_since = state.now();
    if (state.now() - *state.provisional_since < kLongestStillPicture) return false;
  }
  state.provisional_since.reset();
  state.picture = std::move(output.picture);
  state.show_picture();
  return true;
}

std::optional<RgbaImage> Window::screenshot() {
  if (!state_->picture) return std::nullopt;
  return state_->gpu ? state_->gpu->read(*state_->picture) : paint_in_software(*state_->picture);
}

void Window::block_until(const std::function<bool()>& done) {
  State& state = *state_;
  while (!done()) {
    state.collect_events(kBlockedPollInterval);
    if (std::exchange(state.damaged, false) && state.picture) state.show_picture();
  }
  // Whatever was held when the wait began was let go unseen.
  state.events = {FocusLost{}};
}

Waker Window::waker() const {
  return [wake = state_->wake] { wake->raise(); };
}

bool Window::has_gpu() const { return state_->gpu.has_value(); }
void Window::set_title(std::string_view title) { SDL_SetWindowTitle(state_->window, std::string(title).c_str()); }

void Window::set_size(Vec2 size) {
  if (!is_finite(size)) return;
  // Without a window manager nothing holds the window to its minimum.
  int min_width = 0, min_height = 0;
  SDL_GetWindowMinimumSize(state_->window, &min_width, &min_height);
  SDL_SetWindowSize(state_->window, std::max(state_->units(size.x), min_width),
                    std::max(state_->units(size.y), min_height));
  state_->damaged = true;
}

std::string Window::portal_handle() const {
  SDL_SysWMinfo info{};
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(state_->window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return fmt::format("x11:{:x}", info.info.x11.window);
}

}  // namespace qm::desktop

#ifdef __SANITIZE_ADDRESS__
/// Keeps the graphics driver loaded when the window closes: otherwise what its globals hold is reported as leaked.
extern "C" int dlclose(void*) noexcept { return 0; }
#endif
