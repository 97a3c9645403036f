#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/result.h"
#include "desktop/file_request.h"
#include "desktop/window.h"

namespace qm::desktop {

/// Shows the desktop's own file chooser over `window` and waits for it, calling `meanwhile` now and then. The value is
/// none when the user cancelled; the error says why the desktop has no chooser to show.
Result<std::optional<std::filesystem::path>, std::string> portal_choose_file(
    Window& window, const FileRequest& request, const std::function<void()>& meanwhile = {});

enum class ColourScheme : std::uint8_t { NoPreference, Dark, Light };

/// Follows the desktop's choice between light and dark, on a thread of its own.
class SystemTheme {
 public:
  /// `on_change` is called, from that thread, whenever `scheme` has a new answer. A fault on that thread is logged and
  /// ends the watching alone: `scheme` then keeps its last answer.
  explicit SystemTheme(Waker on_change);

  /// `NoPreference` until the desktop has answered, and where there is no portal.
  ColourScheme scheme() const { return scheme_; }

 private:
  std::atomic<ColourScheme> scheme_ = ColourScheme::NoPreference;
  std::jthread watcher_;
};

}  // namespace qm::desktop
