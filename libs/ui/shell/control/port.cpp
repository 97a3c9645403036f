#include "ui/shell/control/port.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>

#include <fmt/format.h>

#include "base/log.h"
#include "desktop/window.h"
#include "image/encode.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/kit/context.h"
#include "ui/shell/control/methods.h"
#include "ui/shell/control/server.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere::control_server";

// A screenshot waits for layout and fades to settle.
constexpr double kSettleMs = 120;
constexpr std::uint64_t kSettleFrames = 3;
constexpr double kScreenshotLimitMs = 8000;
constexpr double kFrameSeconds = 0.016;

// A client that waits for each reply sends its next request within this time, which is answered in the same frame.
constexpr auto kBurstGap = std::chrono::milliseconds(5);
// Yet the window is drawn at least this often while a burst goes on.
constexpr auto kLongestBurst = std::chrono::milliseconds(100);

struct PendingScreenshot {
  std::shared_ptr<ControlRequest> request;
  double taken_ms = 0;
  std::uint64_t taken_frame = 0;
};

struct ControlPort {
  std::unique_ptr<ControlServer> server;
  std::vector<PendingScreenshot> screenshots;
  /// What came in a burst after a request that must see the window drawn first. They go first in the next frame.
  std::vector<std::shared_ptr<ControlRequest>> held;
  /// That of the frame in progress, which a file dialog may interrupt.
  kit::Context* context = nullptr;
  /// The request being run, and what it answers if a file dialog that it opens waits for the user.
  std::shared_ptr<ControlRequest> running;
  std::function<Json()> reply_while_waiting;
  bool answered = false;
};

/// Nothing that a frame holds can change under them.
constexpr std::string_view kReadingMethods[]{"ui.inspect", "model.inspect",   "tool.state",
                                             "camera.get", "engine.commands", "menu.list"};

/// Runs a request, or queues it if it is a screenshot. Tells whether it left the window as a frame would find it.
bool serve(GuiApp& app, kit::Context& context, ControlPort& port, const std::shared_ptr<ControlRequest>& request) {
  if (!request->take()) return true;
  if (request->method == "ui.screenshot") {
    port.screenshots.push_back({request, app.frame_ms, app.frame_count});
    return false;
  }
  port.running = request;
  Outcome outcome = control_execute(request->method, {app, context, request->params});
  port.running = nullptr;
  port.reply_while_waiting = nullptr;
  if (!std::exchange(port.answered, false)) request->answer(outcome);
  return runs_without_drawing(request->method, request->params);
}

/// Answers the requests that follow in quick succession, as long as none of them needs a frame first.
void serve_burst(GuiApp& app, kit::Context& context, ControlPort& port) {
  const auto end = std::chrono::steady_clock::now() + kLongestBurst;
  while (!app.quit_requested && port.held.empty() &&
         port.server->await_request(std::min(std::chrono::steady_clock::now() + kBurstGap, end))) {
    for (const auto& request : port.server->take_requests()) {
      if (port.held.empty() && runs_without_drawing(request->method, request->params)) {
        serve(app, context, port, request);
      } else {
        port.held.push_back(request);
      }
    }
  }
  if (!port.held.empty()) context.request_repaint();
}

std::string default_screenshot_path() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return (error ? "/tmp" : folder) / "quillmere-shot.png";
}

Outcome write_screenshot(GuiApp& app, const RgbaImage& image, const Json& params) {
  const std::string path = param_text(params, "path").value_or(default_screenshot_path());
  const ImageFormat format =
      QM_TRY(ok_or(image_format_of_path(path), fmt::format("{}: the extension names no image format", path)));
  QM_TRY(write_model_to_path(app, path, QM_TRY(encode_image(image, format))));
  return Json{{"path", path}, {"width", image.width}, {"height", image.height}};
}

}  // namespace

std::optional<std::uint16_t> start_control_server(GuiApp& app, std::uint16_t port) {
  auto started = ControlServer::start(port, app.wake);
  if (!started) {
    log_error(kLogTarget, "control server failed to bind 127.0.0.1:{}: {}", port, started.error());
    return std::nullopt;
  }
  const auto& server = app.state<ControlPort>().server = *std::move(started);
  log_info(kLogTarget, "control server listening on 127.0.0.1:{}", server->port());
  return server->port();
}

void serve_control_requests(GuiApp& app, kit::Context& context) {
  ControlPort& port = app.state<ControlPort>();
  if (!port.server) return;
  port.context = &context;

  std::vector<std::shared_ptr<ControlRequest>> due = std::exchange(port.held, {});
  std::ranges::move(port.server->take_requests(), std::back_inserter(due));
  bool as_drawn = !due.empty();
  for (const auto& request : due) as_drawn = serve(app, context, port, request) && as_drawn;
  if (as_drawn) serve_burst(app, context, port);

  // A shot fails only once frames have gone on past its settling without one being shown: a frame that merely takes
  // long, as one traced in software on a busy machine does, is waited for.
  std::erase_if(port.screenshots, [&](const PendingScreenshot& shot) {
    if (app.frame_ms - shot.taken_ms < kScreenshotLimitMs || app.frame_count - shot.taken_frame <= kSettleFrames + 1)
      return false;
    shot.request->answer(fail("no frame was presented (window hidden or minimised); use ui.render"));
    return true;
  });
  if (!port.screenshots.empty()) context.request_repaint(kFrameSeconds);
}

void reply_once_a_file_dialog_waits(GuiApp& app, std::function<Json()> reply) {
  ControlPort& port = app.state<ControlPort>();
  if (port.running) port.reply_while_waiting = std::move(reply);
}

void serve_control_requests_while_waiting(GuiApp& app) {
  ControlPort& port = app.state<ControlPort>();
  if (!port.server || !port.context) return;
  if (const auto reply = std::exchange(port.reply_while_waiting, nullptr)) {
    port.running->answer(reply());
    port.answered = true;
  }
  for (auto& request : port.server->take_requests()) {
    const bool screenshot = request->method == "ui.screenshot";
    if (!screenshot && std::ranges::count(kReadingMethods, request->method) == 0) {
      port.held.push_back(std::move(request));
      continue;
    }
    if (!request->take()) continue;
    if (screenshot) {
      // What the window shows now: the built-in chooser over the window, or the window behind the desktop's chooser.
      const std::optional<RgbaImage> image = app.window ? app.window->screenshot() : std::nullopt;
      request->answer(image ? write_screenshot(app, *image, request->params) : fail("the window shows nothing yet"));
    } else {
      request->answer(control_execute(request->method, {app, *port.context, request->params}));
    }
  }
}

void answer_screenshots(GuiApp& app, FunctionRef<std::optional<RgbaImage>()> capture) {
  std::erase_if(app.state<ControlPort>().screenshots, [&](const PendingScreenshot& shot) {
    if (app.frame_ms - shot.taken_ms < kSettleMs || app.frame_count - shot.taken_frame < kSettleFrames) return false;
    const std::optional<RgbaImage> image = capture();
    if (image) shot.request->answer(write_screenshot(app, *image, shot.request->params));
    return image.has_value();
  });
}

}  // namespace qm::ui
