/*
 * Builds the path tracer's scene of a model on one worker thread and passes each answer through a
 * slot shared with the job that the caller polls. A request goes into the single waiting place,
 * giving up whatever stood there; the worker takes it, builds without holding the builder's lock,
 * and answers. Two locks share the work: the builder's guards the waiting request and the stop
 * flag, each slot's guards its message. Where both are held, the builder's is taken first.
 */
#include "ui/viewport/trace_scene_build.h"

#include <system_error>

#include "base/fault.h"
#include "base/freed_memory.h"
#include "base/log.h"
#include "trace/trace_error.h"
#include "ui/app/panic_hook.h"

namespace qm::ui {

namespace {

// The scene is exported before it is moved into the answer, so the order of these two steps
// matters.
TraceSceneMessage with_gpu_form(SharedTraceScene scene, std::uint64_t key) {
  auto gpu = export_gpu_scene(scene);
  if (!gpu) return fmt_trace_error(gpu.error());
  return BuiltTraceScene{std::move(scene), std::make_shared<const GpuScene>(*std::move(gpu)), key};
}

}  // namespace

TraceSceneMessage build_traced_view_scene(const Model& model, std::uint64_t key, bool for_gpu,
                                          const std::atomic<bool>* stop) {
  const TraceSceneOptions options{.turbidity = 2.5f, .ground = true};
  if (for_gpu) {
    auto card = trace_scene_for_card(model, options, stop);
    if (!card) return fmt_trace_error(card.error());
    // The export below takes no stop flag, so a stop raised during the scene build has to be
    // caught before it begins.
    if (stop && stop->load()) return fmt_trace_error(trace_errors::Stopped{});
    auto gpu = export_gpu_scene(*card);
    if (!gpu) return fmt_trace_error(gpu.error());
    return BuiltTraceScene{card->scene(), std::make_shared<const GpuScene>(*std::move(gpu)), key};
  }
  auto scene = trace_scene_from_model(model, options, stop);
  if (!scene) return fmt_trace_error(scene.error());
  if (stop && stop->load()) return fmt_trace_error(trace_errors::Stopped{});
  return BuiltTraceScene{std::make_shared<const TraceScene>(*std::move(scene)), nullptr, key};
}

TraceSceneJob::Poll TraceSceneJob::poll() {
  if (!slot_) return Stopped{};
  const std::lock_guard held(slot_->lock);
  if (slot_->message) {
    TraceSceneMessage message = *std::move(slot_->message);
    slot_->message.reset();
    // Taking the message closes the slot, so a second poll answers Stopped and not Building for
    // ever.
    slot_->closed = true;
    return message;
  }
  if (slot_->closed) return Stopped{};
  return Building{};
}

void TraceSceneBuilder::answer(TraceSceneJob::Slot& slot, std::optional<TraceSceneMessage> message) {
  const std::lock_guard held(slot.lock);
  slot.message = std::move(message);
  // A slot with a message stays open until poll takes it; without one it closes at once, which the
  // job reads as stopped.
  if (!slot.message) slot.closed = true;
}

TraceSceneBuilder::~TraceSceneBuilder() {
  {
    const std::lock_guard held(lock_);
    closing_ = true;
    if (waiting_) answer(*waiting_->slot, std::nullopt);
    waiting_.reset();
    // The flag only asks: the build ends where it next looks at it, and the join below waits for
    // that.
    if (running_stop_) running_stop_->store(true);
  }
  wake_.notify_all();
  // The join comes after the lock is released, because the worker needs that lock to see that the
  // builder is closing.
  if (worker_.joinable()) worker_.join();
}

TraceSceneJob TraceSceneBuilder::request(Model model, std::uint64_t key, bool for_gpu) {
  return enqueue(Request{.model = std::move(model), .key = key, .for_gpu = for_gpu});
}

TraceSceneJob TraceSceneBuilder::request_gpu_form(BuiltTraceScene built) {
  return enqueue(Request{.key = built.key, .built = std::move(built.scene)});
}

TraceSceneMessage TraceSceneBuilder::build(const Request& request, const std::atomic<bool>* stop) {
  // This path has no stop flag to pass on, so a stop raised meanwhile only makes run drop the
  // result.
  if (request.built) return with_gpu_form(request.built, request.key);
  return build_traced_view_scene(request.model, request.key, request.for_gpu, stop);
}

TraceSceneJob TraceSceneBuilder::enqueue(Request request) {
  request.slot = std::make_shared<TraceSceneJob::Slot>();
  const TraceSceneJob job(request.slot, request.key);
  std::unique_lock held(lock_);
  if (waiting_) answer(*waiting_->slot, std::nullopt);
  waiting_ = std::move(request);
  // The thread starts with the first request. It blocks on the lock held here until the request is
  // in place and the lock is let go.
  if (!worker_.joinable()) {
    try {
      worker_ = start_worker("quillmere-trace-scene", [this] { run(); });
    } catch (const std::system_error&) {
      // Without a thread the build runs here, and its answer is waiting when the call returns.
      Request request = *std::move(waiting_);
      waiting_.reset();
      // The build can be long, so the lock is released first; otherwise stop_all and other
      // requests would wait for it.
      held.unlock();
      answer(*request.slot, build(request));
      return job;
    }
  }
  held.unlock();
  wake_.notify_one();
  return job;
}

void TraceSceneBuilder::stop_all() {
  const std::lock_guard held(lock_);
  if (waiting_) answer(*waiting_->slot, std::nullopt);
  waiting_.reset();
  if (running_stop_) running_stop_->store(true);
}

void TraceSceneBuilder::run() {
  for (;;) {
    std::optional<Request> request;
    std::shared_ptr<std::atomic<bool>> stop;
    {
      std::unique_lock held(lock_);
      wake_.wait(held, [&] { return closing_ || waiting_; });
      if (closing_) return;
      request = std::move(waiting_);
      waiting_.reset();
      // Each build gets a flag of its own, so a stop meant for one build cannot carry over to the
      // next.
      running_stop_ = std::make_shared<std::atomic<bool>>(false);
      stop = running_stop_;
    }
    std::optional<TraceSceneMessage> message;
    try {
      message = build(*request, stop.get());
    } catch (...) {
      // The builder goes on with the next request.
      log_error("quillmere_ui::trace_scene", "the scene build failed: {}", current_fault_message());
    }
    {
      const std::lock_guard held(lock_);
      // Once the flag is detached under the lock, stop_all can no longer raise it, so the check
      // that follows reads its final value.
      running_stop_.reset();
    }
    // A build given up has no answer, even where it got to its end.
    if (stop->load()) message.reset();
    // The model copy goes before the answer, as the answer may be the last the caller waits for.
    request->model = Model{};
    request->built.reset();
    answer(*request->slot, std::move(message));
    leave_thread_heap();
  }
}

}  // namespace qm::ui
