#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "base/log.h"

namespace qm::ui {

/// Which records are wanted, from a text such as "warn,quillmere*=info,quillmere_ui::files".
class LogFilter {
 public:
  /// A blank text stands for the default. Pieces that make no sense are passed over.
  explicit LogFilter(std::string_view text);

  /// That of the longest pattern that matches.
  LogLevel level_for(std::string_view target) const;

 private:
  struct Directive {
    std::string pattern;
    LogLevel level;
  };

  LogLevel default_level_ = LogLevel::Error;
  std::vector<Directive> directives_;
};

/// Writes each record to standard error and to the log file. Until that is opened, the first lines wait for it.
class Logger final : public LogSink {
 public:
  static constexpr std::size_t kSizeCap = 16 << 20;

  /// `console` is the descriptor that stands for standard error.
  Logger(LogFilter filter, int console, std::size_t size_cap = kSizeCap);

  bool enabled(LogLevel level, std::string_view target) const override;
  void write(LogLevel level, std::string_view target, std::string_view message) override;

  /// Starts "quillmere.log" in `folder`, keeping those of the two runs before, and returns its path.
  Result<std::string> open_log_file(const std::string& folder);

  /// There is no log file for the rest of this run.
  void stop_log_file();

 private:
  void append(std::string_view line);

  const LogFilter filter_;
  const int console_;
  const std::size_t size_cap_;

  std::mutex lock_;
  bool waiting_for_file_ = true;
  std::vector<std::string> waiting_;
  std::size_t dropped_ = 0;
  FileDescriptor file_;
  std::size_t written_ = 0;
};

}  // namespace qm::ui
