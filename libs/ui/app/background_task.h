#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "ui/app/panic_hook.h"

// A window's job on a thread of its own: the thread gets the sending end of a channel for its one result, and the
// window polls the receiving end while it is drawn, never waiting for it. Neither end outlives the other's interest:
// a result sent after the window let go is dropped, and a thread that ends without sending is seen to have stopped.
namespace qm::ui {

inline constexpr std::string_view kTaskNotStarted = "could not start a background task";
inline constexpr std::string_view kTaskStopped = "the background task stopped";

namespace detail {
template <class Message>
struct OneMessage {
  std::mutex lock;
  std::optional<Message> message;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

/// The result has not come yet.
struct StillRunning {};
/// The thread ended without a result.
struct TaskLost {};

template <class Message>
class TaskSender {
 public:
  explicit TaskSender(std::shared_ptr<detail::OneMessage<Message>> state) : state_(std::move(state)) {}
  TaskSender(TaskSender&&) noexcept = default;
  TaskSender& operator=(TaskSender&&) = delete;
  ~TaskSender() {
    if (!state_) return;
    const std::scoped_lock hold(state_->lock);
    state_->sender_gone = true;
  }

  /// False when nobody listens any more; the message is then dropped.
  bool send(Message message) {
    const std::scoped_lock hold(state_->lock);
    if (state_->receiver_gone || state_->message) return false;
    state_->message.emplace(std::move(message));
    return true;
  }

 private:
  std::shared_ptr<detail::OneMessage<Message>> state_;
};

template <class Message>
class TaskReceiver {
 public:
  explicit TaskReceiver(std::shared_ptr<detail::OneMessage<Message>> state) : state_(std::move(state)) {}
  TaskReceiver(TaskReceiver&&) noexcept = default;
  TaskReceiver& operator=(TaskReceiver&& other) noexcept {
    if (this != &other) {
      let_go();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ~TaskReceiver() { let_go(); }

  /// Takes the result without waiting.
  std::variant<StillRunning, TaskLost, Message> poll() {
    const std::scoped_lock hold(state_->lock);
    if (state_->message) {
      Message message = std::move(*state_->message);
      state_->message.reset();
      state_->receiver_gone = true;
      return message;
    }
    if (state_->sender_gone) return TaskLost{};
    return StillRunning{};
  }

 private:
  void let_go() {
    if (!state_) return;
    const std::scoped_lock hold(state_->lock);
    state_->receiver_gone = true;
  }

  std::shared_ptr<detail::OneMessage<Message>> state_;
};

template <class Message>
std::pair<TaskSender<Message>, TaskReceiver<Message>> task_channel() {
  auto state = std::make_shared<detail::OneMessage<Message>>();
  return {TaskSender<Message>(state), TaskReceiver<Message>(state)};
}

/// Starts `work` on a thread named `name`, which the window never waits for, though the program does as it ends; it
/// gets `sender` as its own. None when no thread could be started.
template <class Message, class Work>
std::optional<TaskReceiver<Message>> start_background_task(std::string name, Work work) {
  auto [sender, receiver] = task_channel<Message>();
  auto shared_sender = std::make_shared<TaskSender<Message>>(std::move(sender));
  try {
    start_detached_worker(std::move(name), [shared_sender, work = std::move(work)]() mutable {
      // The sending end goes with the thread, whether the work sends or fails.
      const auto owned = std::move(shared_sender);
      work(*owned);
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  return std::move(receiver);
}

}  // namespace qm::ui
