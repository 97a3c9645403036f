/*
 * Gathers GL errors and the loss of the device in one record behind a mutex. The driver's debug
 * callback feeds it errors, which go to the innermost open scope or, when none is open, into the
 * fault that the next poll hands out. Polling also asks whether the context was reset. A scope
 * joins the messages it caught with GL's own error flags, and `watch_gpu_faults` has to run first
 * for messages to arrive.
 */
#include "desktop/gpu/faults.h"

#include <mutex>
#include <utility>
#include <vector>

#include <epoxy/gl.h>
#include <fmt/format.h>

#include "base/log.h"

namespace qm::desktop {
namespace {

constexpr std::string_view kLogTarget = "quillmere_desktop::gpu";
constexpr std::string_view kOutOfMemory = "Out of Memory";
constexpr int kMaxErrorFlags = 16;

/// The driver may report from any thread.
class FaultRecord {
 public:
  void clear() {
    const std::lock_guard lock(mutex_);
    fault_ = {};
    is_news_ = false;
  }

  void add_error(std::string message) {
    const std::lock_guard lock(mutex_);
    if (!scopes_.empty()) {
      Caught& caught = scopes_.back();
      // Lack of memory is noted apart, so that it does not take the place of another error's
      // message.
      if (message.find("GL_OUT_OF_MEMORY") != std::string::npos) {
        caught.out_of_memory = true;
      } else if (!caught.message) {
        caught.message = std::move(message);
      }
      return;
    }
    const std::uint64_t count = ++fault_.error_count;
    // Logs errors 1 to 10, then 1000, 2000 and so on, so that an error in every frame does not
    // flood the log. The count includes those not logged.
    if (count <= 10 || count % 1000 == 0) log_error(kLogTarget, "GPU error {}: {}", count, message);
    // Once the device is lost, the message of the loss stays and later errors are only counted.
    if (fault_.lost) return;
    fault_.message = std::move(message);
    is_news_ = true;
  }

  void add_loss(std::string message) {
    const std::lock_guard lock(mutex_);
    if (std::exchange(fault_.lost, true)) return;
    log_error(kLogTarget, "GPU device lost: {}", message);
    fault_.message = std::move(message);
    is_news_ = true;
  }

  void open_scope() {
    const std::lock_guard lock(mutex_);
    scopes_.emplace_back();
  }

  std::optional<std::string> close_scope(bool out_of_memory, std::optional<std::string> flagged) {
    const std::lock_guard lock(mutex_);
    if (scopes_.empty()) return std::nullopt;
    Caught caught = std::move(scopes_.back());
    scopes_.pop_back();
    // A message says more than a bare flag, so it comes first, and lack of memory is the answer
    // only when there is neither.
    if (caught.message) return caught.message;
    if (flagged) return flagged;
    if (caught.out_of_memory || out_of_memory) return std::string(kOutOfMemory);
    return std::nullopt;
  }

  std::optional<GpuFault> take_news() {
    const std::lock_guard lock(mutex_);
    // The fault itself is kept, so its error count runs on from one report to the next.
    return std::exchange(is_news_, false) ? std::optional(fault_) : std::nullopt;
  }

 private:
  struct Caught {
    std::optional<std::string> message;
    bool out_of_memory = false;
  };

  std::mutex mutex_;
  std::vector<Caught> scopes_;
  GpuFault fault_;
  bool is_news_ = false;
};

FaultRecord record;

}  // namespace

void watch_gpu_faults() {
  record.clear();
  glEnable(GL_DEBUG_OUTPUT);
  // Everything is turned off first and then API errors alone turned on; the other way round,
  // nothing would be reported.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  glDebugMessageControl(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  glDebugMessageCallback(
      [](GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar* message, const void*) { record.add_error(message); },
      nullptr);
}

std::optional<GpuFault> poll_gpu_fault() {
  if (glGetGraphicsResetStatus() != GL_NO_ERROR) record.add_loss("the driver reset it");
  return record.take_news();
}

GpuErrorScope::GpuErrorScope() : was_synchronous_(glIsEnabled(GL_DEBUG_OUTPUT_SYNCHRONOUS) == GL_TRUE) {
  // The messages must arrive before the scope closes, on this thread.
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  // Errors of earlier calls were reported as faults already. A lost context may keep one flag up, hence the bound.
  for (int flags = 0; flags < kMaxErrorFlags && glGetError() != GL_NO_ERROR; ++flags) {
  }
  record.open_scope();
}

GpuErrorScope::~GpuErrorScope() {
  if (open_) close();
}

std::optional<std::string> GpuErrorScope::close() {
  // A second call finds the scope closed and returns none, so it cannot pop the scope around it.
  if (!std::exchange(open_, false)) return std::nullopt;
  // The error flags hold what the messages may not have said, such as a driver that reports no messages.
  bool out_of_memory = false;
  std::optional<std::string> flagged;
  for (int flags = 0; flags < kMaxErrorFlags; ++flags) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    if (error == GL_OUT_OF_MEMORY) {
      out_of_memory = true;
    } else if (!flagged) {
      flagged = fmt::format("GL error 0x{:04X}", error);
    }
  }
  // An inner scope found synchronous messages already on and leaves them so for the outer one.
  if (!was_synchronous_) glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  return record.close_scope(out_of_memory, std::move(flagged));
}

std::string gpu_name() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace qm::desktop
