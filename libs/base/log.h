#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

// The logging facade. Libraries write records; a program that wants them installs a sink.
namespace qm {

/// From the fewest records to the most. `Off` is only a filter.
enum class LogLevel { Off, Error, Warn, Info, Debug, Trace };

/// Takes records from any thread.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual bool enabled(LogLevel level, std::string_view target) const = 0;
  virtual void write(LogLevel level, std::string_view target, std::string_view message) = 0;
};

/// Makes `sink`, which must outlive all logging, the process's sink. False when there is one already.
bool install_log_sink(LogSink& sink);

/// Names the calling thread, for the log and for debuggers.
void set_thread_name(std::string name);

/// The calling thread's name: "main" for the first thread, "?" for one that was given none.
std::string_view thread_name();

/// Formats and writes a record, unless the sink has no use for it. A target reads like "quillmere_engine::guard".
void write_log(LogLevel level, std::string_view target, fmt::string_view format, fmt::format_args args);

template <class... Values>
void log_error(std::string_view target, fmt::format_string<Values...> format, Values&&... values) {
  write_log(LogLevel::Error, target, format, fmt::make_format_args(values...));
}

template <class... Values>
void log_warn(std::string_view target, fmt::format_string<Values...> format, Values&&... values) {
  write_log(LogLevel::Warn, target, format, fmt::make_format_args(values...));
}

template <class... Values>
void log_info(std::string_view target, fmt::format_string<Values...> format, Values&&... values) {
  write_log(LogLevel::Info, target, format, fmt::make_format_args(values...));
}

}  // namespace qm
