#include "ui/app/panic_hook.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <filesystem>
#include <mutex>

#include <fmt/format.h>
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/fault.h"
#include "base/file.h"
#include "base/freed_memory.h"
#include "base/log.h"
#include "engine/guard.h"
#include "io/native/model_file.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere";
constexpr int kFatalSignals[]{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
/// A session that ends, a terminal that is closed, Ctrl+C.
constexpr int kStopSignals[]{SIGTERM, SIGHUP, SIGINT};
constexpr unsigned kRescueSeconds = 20;
/// The handler must run when the stack has overflowed, and the whole save happens on its stack.
constexpr std::size_t kHandlerStackBytes = 2 << 20;

struct Hook {
  std::optional<std::string> folder;
  pid_t process = 0;
  std::terminate_handler previous_terminate = nullptr;
  struct sigaction previous_actions[NSIG] {};
  std::atomic_flag struck;
  std::atomic<int> stop_signal = 0;
  sem_t stop_asked{};

  /// Only ever tried, so that a fault while it is held cannot hang the hook.
  std::mutex snapshot_lock;
  std::optional<Model> snapshot;
  std::optional<std::string> origin;
};

/// Never destroyed: a fault may come at any time.
Hook& hook() {
  static Hook* const instance = new Hook;
  return *instance;
}

/// The threads of `start_detached_worker` that have not ended yet. Never destroyed: the last of them may end while the
/// program exits.
struct DetachedWorkers {
  std::mutex lock;
  std::condition_variable none_left;
  int running = 0;

  void ended() {
    const std::scoped_lock hold(lock);
    if (--running == 0) none_left.notify_all();
  }
};

DetachedWorkers& detached_workers() {
  static DetachedWorkers* const instance = new DetachedWorkers;
  return *instance;
}

/// The body of every worker. What the work holds goes with it, before the thread's heap is left for the hand-back.
void run_worker(const std::string& name, std::function<void()>& work) {
  set_thread_name(name);
  try {
    std::exchange(work, nullptr)();
  } catch (...) {
    log_error(kLogTarget, "panic: {}", current_fault_message());
  }
  // What the work kept at the top of this thread's heap would otherwise stay with it after the thread has ended.
  leave_thread_heap();
}

void write_crash_file() {
  const std::unique_lock lock(hook().snapshot_lock, std::try_to_lock);
  if (!lock || !hook().snapshot || !hook().folder) return;
  std::error_code ignored;
  std::filesystem::create_directories(*hook().folder, ignored);
  const std::string path = fmt::format("{}/crash-{}.qmo", *hook().folder, hook().process);
  if (const auto written = write_recovery_file(path, *hook().snapshot, hook().origin)) {
    log_error(kLogTarget, "the unsaved model was written to {}", path);
  } else {
    log_error(kLogTarget, "could not write a recovery file: {}", written.error());
  }
}

void on_terminate() {
  if (!hook().struck.test_and_set()) write_crash_file();
  hook().previous_terminate();
}

void limit_rescue_time() {
  std::signal(SIGALRM, SIG_DFL);
  ::alarm(kRescueSeconds);
}

void die_by(int signal) {
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

/// Nothing that a save needs is safe after a fault: the heap may be broken and any lock may be held. So a child takes
/// the risk, and an alarm ends it if it hangs.
void rescue_in_child(int signal) {
  const pid_t child = ::_Fork();
  if (child == 0) {
    limit_rescue_time();
    write_crash_file();
    log_error(kLogTarget, "panic: fatal signal {}", signal);
    ::_exit(0);
  }
  while (child > 0 && ::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void on_fatal_signal(int signal, siginfo_t* info, void*) {
  if (!hook().struck.test_and_set()) rescue_in_child(signal);
  if (const bool was_sent = info->si_code <= 0; was_sent) {
    die_by(signal);
  } else {
    // The instruction faults again on return, for whoever handled that before us.
    ::sigaction(signal, &hook().previous_actions[signal], nullptr);
  }
}

void on_stop_signal(int signal, siginfo_t*, void*) {
  hook().stop_signal = signal;
  ::sem_post(&hook().stop_asked);
}

/// A program that is only told to stop is still sound, so an ordinary thread does the saving, whatever lock the signal
/// found held.
void rescue_when_stopped() {
  while (::sem_wait(&hook().stop_asked) != 0) {
  }
  if (hook().struck.test_and_set()) return;
  limit_rescue_time();
  const int signal = hook().stop_signal;
  log_warn(kLogTarget, "stopped by signal {}", signal);
  write_crash_file();
  die_by(signal);
}

bool is_ignored(int signal) {
  struct sigaction present {};
  return ::sigaction(signal, nullptr, &present) == 0 && present.sa_handler == SIG_IGN;
}

void handle_signal(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  ::sigaction(signal, &action, &hook().previous_actions[signal]);
}

}  // namespace

void install_panic_hook(std::optional<std::string> recovery_folder) {
  hook().folder = std::move(recovery_folder);
  hook().process = ::getpid();
  hook().previous_terminate = std::set_terminate(on_terminate);
  install_fault_logger();

  alignas(16) static char handler_stack[kHandlerStackBytes];
  const stack_t stack{.ss_sp = handler_stack, .ss_size = sizeof handler_stack};
  ::sigaltstack(&stack, nullptr);
  for (const int signal : kFatalSignals) handle_signal(signal, on_fatal_signal);

  ::sem_init(&hook().stop_asked, 0, 0);
  // Never ends, and touches only the hook and the logger, which are never destroyed, and the snapshot, which the
  // window withdraws before it closes.
  start_worker("quillmere-stop", rescue_when_stopped).detach();
  for (const int signal : kStopSignals) {
    if (!is_ignored(signal)) handle_signal(signal, on_stop_signal);
  }
  // The reader of a piped log may leave. Ignoring the signal instead would be passed on to the programs that we start.
  handle_signal(SIGPIPE, [](int, siginfo_t*, void*) {});
}

void publish_recovery_snapshot(std::optional<Model> model, std::optional<std::string> origin) {
  // The old snapshot is freed after the lock is released.
  if (const std::unique_lock lock(hook().snapshot_lock, std::try_to_lock); lock) {
    hook().snapshot.swap(model);
    hook().origin.swap(origin);
  }
}

Result<void> write_recovery_file(const std::string& path, const Model& model,
                                 const std::optional<std::string>& origin) {
  const auto write = [&]() -> IoResult<> {
    return write_file_atomic(path, QM_TRY(save_model_file(model, {.origin = origin})));
  };
  return map_error(write(), [](const IoError& error) { return error.message(); });
}

std::jthread start_worker(std::string name, std::function<void()> work) {
  return std::jthread([name = std::move(name), work = std::move(work)]() mutable { run_worker(name, work); });
}

void start_detached_worker(std::string name, std::function<void()> work) {
  DetachedWorkers& workers = detached_workers();
  {
    const std::scoped_lock hold(workers.lock);
    ++workers.running;
  }
  try {
    std::thread([name = std::move(name), work = std::move(work)]() mutable {
      run_worker(name, work);
      detached_workers().ended();
    }).detach();
  } catch (...) {
    workers.ended();
    throw;
  }
}

bool await_detached_workers(std::chrono::milliseconds limit) {
  DetachedWorkers& workers = detached_workers();
  std::unique_lock hold(workers.lock);
  return workers.none_left.wait_for(hold, limit, [&] { return workers.running == 0; });
}

}  // namespace qm::ui
