#include "desktop/gpu/faults.h"

#include <mutex>
#include <utility>

#include <epoxy/gl.h>

#include "base/log.h"

namespace qm::desktop {
namespace {

constexpr std::string_view kLogTarget = "quillmere_desktop::gpu";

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
    const std::uint64_t count = ++fault_.error_count;
    if (count <= 10 || count % 1000 == 0) log_error(kLogTarget, "GPU error {}: {}", count, message);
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

  std::optional<GpuFault> take_news() {
    const std::lock_guard lock(mutex_);
    return std::exchange(is_news_, false) ? std::optional(fault_) : std::nullopt;
  }

 private:
  std::mutex mutex_;
  GpuFault fault_;
  bool is_news_ = false;
};

FaultRecord record;

}  // namespace

void watch_gpu_faults() {
  record.clear();
  glEnable(GL_DEBUG_OUTPUT);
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

std::string gpu_name() {
  const GLubyte* name = glGetString(GL_RENDERER);
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace qm::desktop
