#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace qm::ui {

struct StartOptions {
  std::vector<std::string> files;  ///< The first is opened, and the others are imported into it.
  bool sample = false;
  std::optional<std::uint16_t> control_port;
  std::optional<std::string> data_folder;
};

/// Opens the window and runs the application in it until it is closed. Fails only when there is no display.
Result<void> run_window(const StartOptions& options);

}  // namespace qm::ui
