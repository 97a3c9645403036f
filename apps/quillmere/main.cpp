#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>

#include <fmt/format.h>
#include <unistd.h>

#include "base/freed_memory.h"
#include "base/log.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/version.h"
#include "ui/app/panic_hook.h"
#include "ui/shell/data_folders.h"
#include "ui/shell/logger.h"
#include "ui/shell/run_window.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere";
constexpr std::string_view kUsage = "Usage: quillmere [FILE] [--sample] [--control PORT] [--version]";
constexpr const char* kPortVariable = "QUILLMERE_CONTROL_PORT";
/// How long the end waits for the workers that nobody joins: once the window has gone, their downloads fail at once
/// and their connections are hung up on, so what is left of their work is short.
constexpr auto kWorkersEndLimit = std::chrono::seconds(10);

struct CommandLine {
  bool wants_version = false;
  bool wants_help = false;
  StartOptions start;
};

std::optional<std::uint16_t> parse_control_port(std::string_view source, const char* value) {
  if (!value) return std::nullopt;
  const std::string_view text = trim(value);
  const auto port = parse_u64(text);
  if (port && !text.starts_with('-') && std::in_range<std::uint16_t>(*port)) return static_cast<std::uint16_t>(*port);
  log_warn(kLogTarget, "{}: {} is not a port number; the control channel is off", source, quoted_text(value));
  return std::nullopt;
}

CommandLine read_command_line(std::span<char*> arguments) {
  constexpr std::string_view kControlIs = "--control=";
  CommandLine line{.start = {.control_port = parse_control_port(kPortVariable, std::getenv(kPortVariable))}};
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-V" || argument == "--version") {
      line.wants_version = true;
    } else if (argument == "-h" || argument == "--help") {
      line.wants_help = true;
    } else if (argument == "--sample") {
      line.start.sample = true;
    } else if (argument == "--control") {
      line.start.control_port = parse_control_port("--control", ++i < arguments.size() ? arguments[i] : nullptr);
    } else if (argument.starts_with(kControlIs)) {
      line.start.control_port = parse_control_port("--control", arguments[i] + kControlIs.size());
    } else {
      line.start.files.emplace_back(argument);
    }
  }
  return line;
}

std::string version_text() { return fmt::format("quillmere {} ({})", app_version(), build_text()); }

/// The logger is never destroyed, because other threads may log while the process ends.
Logger& init_logging() {
  const char* filter = std::getenv("QUILLMERE_LOG");
  static Logger* const logger = new Logger(LogFilter(filter ? filter : ""), STDERR_FILENO);
  install_log_sink(*logger);
  return *logger;
}

void start_log_file(Logger& logger) {
  const auto folder = logs_dir();
  if (!folder) {
    logger.stop_log_file();
    log_warn(kLogTarget, "no log file: no data directory (set QUILLMERE_DATA_DIR)");
  } else if (const auto path = logger.open_log_file(*folder)) {
    log_info(kLogTarget, "{} (linux x86_64), log file {}", version_text(), *path);
  } else {
    log_warn(kLogTarget, "no log file: {}", path.error());
  }
}

int run(std::span<char*> arguments) {
  Logger& logger = init_logging();
  CommandLine line = read_command_line(arguments);
  if (line.wants_version || line.wants_help) {
    fmt::print("{}\n", line.wants_version ? version_text() : kUsage);
    return EXIT_SUCCESS;
  }

  migrate_legacy_data();
  start_log_file(logger);
  const auto data = data_dir();
  line.start.data_folder = data;
  install_panic_hook(data ? std::optional<std::string>(*data / "recovery") : std::nullopt);

  const Result<void> ran = run_window(line.start);
  if (!ran) fmt::print(stderr, "Error: {}\n", ran.error());
  const int status = ran ? EXIT_SUCCESS : EXIT_FAILURE;
  // A worker still running would meet the program's statics as they go. One that does not end in time is left
  // running, and the program ends without them.
  if (!await_detached_workers(kWorkersEndLimit)) {
    log_warn(kLogTarget, "workers still running at the end; leaving without the usual clean-up");
    std::fflush(nullptr);
    ::_exit(status);
  }
  return status;
}

}  // namespace
}  // namespace qm::ui

int main(int count, char** arguments) {
  qm::keep_freed_memory();
  return qm::ui::run({arguments, static_cast<std::size_t>(count)});
}
