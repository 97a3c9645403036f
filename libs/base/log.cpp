/*
 * Routes log records to one process-wide sink, held in an atomic pointer that is set at most once,
 * and keeps each thread's name in thread-local storage.
 */
#include "base/log.h"

#include <atomic>

#include <pthread.h>
#include <unistd.h>

namespace qm {
namespace {

std::atomic<LogSink*> installed_sink = nullptr;
thread_local std::string name_of_thread;

// The kernel's limit is 16 bytes with the terminator; pthread_setname_np fails on a longer name
// instead of cutting it.
constexpr size_t kMaxKernelThreadName = 15;

}  // namespace

bool install_log_sink(LogSink& sink) {
  LogSink* none = nullptr;
  return installed_sink.compare_exchange_strong(none, &sink);
}

void set_thread_name(std::string name) {
  pthread_setname_np(pthread_self(), name.substr(0, kMaxKernelThreadName).c_str());
  name_of_thread = std::move(name);
}

std::string_view thread_name() {
  if (!name_of_thread.empty()) return name_of_thread;
  return gettid() == getpid() ? "main" : "?";
}

void write_log(LogLevel level, std::string_view target, fmt::string_view format, fmt::format_args args) {
  LogSink* sink = installed_sink.load();
  if (sink && sink->enabled(level, target)) sink->write(level, target, fmt::vformat(format, args));
}

}  // namespace qm
