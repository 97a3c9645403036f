#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "model/core/model.h"
#include "trace/gpu_scene.h"
#include "trace/scene.h"

// The path tracer's scene of a model, built away from the window's thread: the preview and the Render window each
// keep one builder, which runs one build at a time so that a stream of edits cannot pile builds up.
namespace qm::ui {

struct BuiltTraceScene {
  SharedTraceScene scene;
  /// Only where it was asked for: it holds about as much again as the scene.
  std::shared_ptr<const GpuScene> gpu;
  std::uint64_t key = 0;
};

/// One build's answer: the scene or why there is none.
using TraceSceneMessage = std::variant<BuiltTraceScene, std::string>;

/// The scene of `model` with the photo render's options, and its form for the graphics card where `for_gpu`;
/// "stopped" when `stop` is raised before it is done.
TraceSceneMessage build_traced_view_scene(const Model& model, std::uint64_t key, bool for_gpu,
                                          const std::atomic<bool>* stop = nullptr);

/// Where one request's answer arrives.
class TraceSceneJob {
 public:
  struct Building {};
  /// The request was given up without an answer: a newer one took its place, or the builder closed.
  struct Stopped {};
  using Poll = std::variant<Building, Stopped, TraceSceneMessage>;

  std::uint64_t key() const { return key_; }
  /// Never waits; the message comes once, and after it the job reads as stopped.
  Poll poll();

 private:
  friend class TraceSceneBuilder;
  struct Slot {
    std::mutex lock;
    std::optional<TraceSceneMessage> message;
    bool closed = false;
  };
  TraceSceneJob(std::shared_ptr<Slot> slot, std::uint64_t key) : slot_(std::move(slot)), key_(key) {}

  std::shared_ptr<Slot> slot_;
  std::uint64_t key_ = 0;
};

/// Builds on its "quillmere-trace-scene" thread, one request at a time: a request made while another builds waits,
/// and replaces any that was already waiting, which then reads as stopped.
class TraceSceneBuilder {
 public:
  TraceSceneBuilder() = default;
  TraceSceneBuilder(const TraceSceneBuilder&) = delete;
  TraceSceneBuilder& operator=(const TraceSceneBuilder&) = delete;
  /// Gives up the waiting request, stops the running build and waits for it.
  ~TraceSceneBuilder();

  /// The scene of `model`, and its form for the graphics card where `for_gpu`.
  TraceSceneJob request(Model model, std::uint64_t key, bool for_gpu = true);
  /// The form for the graphics card of a scene that was built without it; the answer holds both.
  TraceSceneJob request_gpu_form(BuiltTraceScene built);
  /// Gives up every build asked for so far, which nobody waits for any more (of a document that was closed, or for a
  /// preview that was turned off): the waiting request, and the build under way, which stops where it is. Their jobs
  /// read as stopped.
  void stop_all();

 private:
  struct Request {
    Model model;
    std::uint64_t key = 0;
    bool for_gpu = true;
    SharedTraceScene built;  ///< Where only the form for the graphics card is asked for.
    std::shared_ptr<TraceSceneJob::Slot> slot;
  };

  static TraceSceneMessage build(const Request& request, const std::atomic<bool>* stop = nullptr);
  TraceSceneJob enqueue(Request request);
  void run();
  static void answer(TraceSceneJob::Slot& slot, std::optional<TraceSceneMessage> message);

  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Request> waiting_;
  /// Raised to stop the build under way; none between builds.
  std::shared_ptr<std::atomic<bool>> running_stop_;
  bool closing_ = false;
  std::jthread worker_;
};

}  // namespace qm::ui
