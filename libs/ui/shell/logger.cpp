/*
 * Writes log lines to a console descriptor and, once one is opened, to a file with a size limit.
 * Until `open_log_file` or `stop_log_file` is called, lines for the file wait in memory.
 * `LogFilter` sets the level for each target, but `write` does not consult it, so callers have to
 * ask `enabled` first. One lock guards the file and the waiting lines.
 */
#include "ui/shell/logger.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <fmt/format.h>

#include "base/text.h"
#include "base/words.h"

// One table serves both ways, for reading a filter and for printing a line. The names must stay in
// capitals, because `parse_level` raises its text before looking it up.
template <>
struct qm::Words<qm::LogLevel> {
  using enum LogLevel;
  static constexpr Word<LogLevel> table[]{{Off, "OFF"},   {Error, "ERROR"}, {Warn, "WARN"},
                                          {Info, "INFO"}, {Debug, "DEBUG"}, {Trace, "TRACE"}};
};

namespace qm::ui {
namespace {

// Warnings and errors from everywhere, and information too from targets that begin with
// "quillmere", such as "quillmere_ui::files".
constexpr std::string_view kDefaultFilter = "warn,quillmere*=info";
constexpr std::size_t kMaxWaitingLines = 512;

std::optional<LogLevel> parse_level(std::string_view text) { return parse_word<LogLevel>(ascii_upper(trim(text))); }

// With a star, any target that begins so. Without one, the name itself or something inside it:
// "quillmere_ui" takes "quillmere_ui::files" but not "quillmere_uix".
bool matches(std::string_view pattern, std::string_view target) {
  if (pattern.ends_with('*')) return target.starts_with(pattern.substr(0, pattern.size() - 1));
  return target == pattern || (target.starts_with(pattern) && target.substr(pattern.size()).starts_with("::"));
}

std::string time_stamp() {
  using namespace std::chrono;
  // A clock set before 1970 is written as the first moment of 1970.
  const auto now = floor<milliseconds>(std::max(system_clock::now(), system_clock::time_point{}));
  const year_month_day date = floor<days>(now);
  const hh_mm_ss time(now - floor<days>(now));
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", int{date.year()}, unsigned{date.month()},
                     unsigned{date.day()}, time.hours().count(), time.minutes().count(), time.seconds().count(),
                     time.subseconds().count());
}

/// The error is the system's error number.
Result<FileDescriptor, int> rotate_and_create(const std::string& folder, const std::string& path) {
  std::error_code error;
  if (std::filesystem::create_directories(folder, error); error) return fail(error.value());
  const std::string previous = folder + "/quillmere.1.log", oldest = folder + "/quillmere.2.log";
  // The older log has to move first. The other way round, the current log would replace the
  // previous one and then be moved on itself. A missing file is no error, as on a first run.
  for (const auto& [from, to] : {std::pair(previous, oldest), std::pair(path, previous)}) {
    if (::rename(from.c_str(), to.c_str()) != 0 && errno != ENOENT) return fail(errno);
  }
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return fail(errno);
  return file;
}

}  // namespace

LogFilter::LogFilter(std::string_view text) {
  // Empty text, or text that is not UTF-8, is replaced whole by the default. As an example,
  // "warn,quillmere_ui=debug,desktop" sets the general level to WARN, "quillmere_ui" to DEBUG and
  // "desktop" to TRACE. A directive with an unknown level is dropped.
  for (const std::string_view piece : split(trim(text).empty() || !is_valid_utf8(text) ? kDefaultFilter : text, ',')) {
    const std::size_t equals = piece.find('=');
    const std::string name(trim(piece.substr(0, equals)));
    if (name.empty()) continue;
    if (equals != std::string_view::npos) {
      if (const auto level = parse_level(piece.substr(equals + 1))) directives_.push_back({name, *level});
    } else if (const auto level = parse_level(name)) {
      default_level_ = *level;
    } else {
      directives_.push_back({name, LogLevel::Trace});
    }
  }
}

LogLevel LogFilter::level_for(std::string_view target) const {
  const Directive* best = nullptr;
  for (const Directive& directive : directives_) {
    if (!matches(directive.pattern, target)) continue;
    // The longest pattern wins, and the later of two equally long. For "quillmere_ui::files",
    // "quillmere_ui" with 12 characters beats "quillmere*" with 10.
    if (!best || directive.pattern.size() >= best->pattern.size()) best = &directive;
  }
  return best ? best->level : default_level_;
}

Logger::Logger(LogFilter filter, int console, std::size_t size_cap)
    : filter_(std::move(filter)), console_(console), size_cap_(size_cap) {}

bool Logger::enabled(LogLevel level, std::string_view target) const { return level <= filter_.level_for(target); }

void Logger::write(LogLevel level, std::string_view target, std::string_view message) {
  // The line gets its own line break below, so one at the end of the message would leave a blank
  // line.
  if (message.ends_with('\n')) message.remove_suffix(1);
  std::string line =
      fmt::format("{} {:<5} [{}] {}: {}\n", time_stamp(), word_of(level), thread_name(), target, message);
  // Written outside the lock, so a slow console does not hold up other threads. Lines from several
  // threads may therefore stand in another order in the file.
  write_all(console_, bytes_of(line));

  const std::lock_guard lock(lock_);
  if (!waiting_for_file_) {
    append(line);
  } else if (waiting_.size() < kMaxWaitingLines) {
    // The first 512 lines are kept and later ones only counted, so the start of the run survives.
    waiting_.push_back(std::move(line));
  } else {
    ++dropped_;
  }
}

Result<std::string> Logger::open_log_file(const std::string& folder) {
  std::string path = folder + "/quillmere.log";
  auto file = rotate_and_create(folder, path);
  if (!file) {
    // Ends the waiting, so that later lines no longer pile up for a file that will not come. It
    // takes the lock itself and so must run before the lock below.
    stop_log_file();
    return fail(fmt::format("{}: {}", folder, os_error_text(file.error())));
  }

  const std::lock_guard lock(lock_);
  file_ = *std::move(file);
  waiting_for_file_ = false;
  // Done under the same lock as the switch above, so the waiting lines reach the file before any
  // new one.
  for (const std::string& line : std::exchange(waiting_, {})) append(line);
  if (dropped_ > 0) append(fmt::format("{} earlier log lines were dropped before the log file was opened\n", dropped_));
  return path;
}

void Logger::stop_log_file() {
  const std::lock_guard lock(lock_);
  file_ = {};
  waiting_for_file_ = false;
  waiting_.clear();
}

// Both callers hold the lock, which this relies on.
void Logger::append(std::string_view line) {
  if (!file_) return;
  written_ += line.size();
  // The line is counted before it is written. With a cap of 1000 and 990 bytes written, a line of
  // 20 is left out; the notice takes its place and the file is closed. A line that ends exactly at
  // the cap still goes in.
  if (written_ > size_cap_) {
    write_all(file_.get(),
              bytes_of(fmt::format("log file reached {} bytes; later records go to standard error only\n", size_cap_)));
    file_ = {};
  } else if (!write_all(file_.get(), bytes_of(line))) {
    file_ = {};
  }
}

}  // namespace qm::ui
