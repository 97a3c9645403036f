/*
 * Ties the control server to the frame loop. `serve_control_requests` takes what has arrived and
 * answers it at once, except for screenshots, which are parked in the app's state.
 * `answer_screenshots` later captures those whose wait is over, and a parked request that outlasts
 * the limit is answered with a failure.
 */
#include "ui/app/control/port.h"

#include <filesystem>

#include <fmt/format.h>

#include "base/log.h"
#include "image/encode.h"
#include "ui/app/control/methods.h"
#include "ui/app/control/server.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/kit/context.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere::control_server";

// A screenshot waits for layout and fades to settle.
constexpr double kSettleMs = 120;
// Time and count must both be reached: at 16 ms a frame the 120 ms decide, at 100 ms a frame the
// three frames do.
constexpr std::uint64_t kSettleFrames = 3;
constexpr double kScreenshotLimitMs = 8000;
constexpr double kFrameSeconds = 0.016;

// Shares ownership of the request, which has to stay alive over several frames until it is
// answered.
struct PendingScreenshot {
  std::shared_ptr<ControlRequest> request;
  double taken_ms = 0;
  std::uint64_t taken_frame = 0;
};

struct ControlPort {
  std::unique_ptr<ControlServer> server;
  std::vector<PendingScreenshot> screenshots;
};

std::string default_screenshot_path() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return (error ? "/tmp" : folder) / "quillmere-shot.png";
}

Outcome write_screenshot(GuiApp& app, const RgbaImage& image, const Json& params) {
  const std::string path = param_text(params, "path").value_or(default_screenshot_path());
  // Settled before encoding, so a path with an unknown extension fails with nothing written.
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

  for (const auto& request : port.server->take_requests()) {
    // A request that cannot be taken is passed over without an answer.
    if (!request->take()) continue;
    if (request->method == "ui.screenshot") {
      port.screenshots.push_back({request, app.frame_ms, app.frame_count});
    } else {
      request->answer(control_execute(request->method, {app, context, request->params}));
    }
  }

  // Runs here and not in `answer_screenshots`, so that the limit does not depend on a capture
  // being possible.
  std::erase_if(port.screenshots, [&](const PendingScreenshot& shot) {
    if (app.frame_ms - shot.taken_ms < kScreenshotLimitMs) return false;
    shot.request->answer(fail("no frame was presented (window hidden or minimised); use ui.render"));
    return true;
  });
  // Keeps frames coming while a screenshot waits, since both the clock and the count it waits for
  // advance by frames.
  if (!port.screenshots.empty()) context.request_repaint(kFrameSeconds);
}

void answer_screenshots(GuiApp& app, FunctionRef<std::optional<RgbaImage>()> capture) {
  std::erase_if(app.state<ControlPort>().screenshots, [&](const PendingScreenshot& shot) {
    if (app.frame_ms - shot.taken_ms < kSettleMs || app.frame_count - shot.taken_frame < kSettleFrames) return false;
    // Without a picture the request stays parked and is tried again at the next call. Once there
    // is one, the request is done, even if writing the file fails, as the failure is its answer.
    const std::optional<RgbaImage> image = capture();
    if (image) shot.request->answer(write_screenshot(app, *image, shot.request->params));
    return image.has_value();
  });
}

}  // namespace qm::ui
