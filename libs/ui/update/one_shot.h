#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace qm::ui::update {

/// A channel for one message from a worker thread to the window, which never waits on it. The window can tell a
/// message that has not come yet from a worker that ended without sending one.
template <class Message>
class OneShot {
  struct Slot {
    std::mutex mutex;
    std::optional<Message> message;
    bool sender_gone = false;
  };

 public:
  /// The worker's end. Sending after the window dropped its end is harmless: the message is dropped.
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) = delete;
    ~Sender() {
      if (!slot_) return;
      const std::scoped_lock lock(slot_->mutex);
      slot_->sender_gone = true;
    }
    void send(Message message) {
      const std::scoped_lock lock(slot_->mutex);
      if (!slot_->message) slot_->message = std::move(message);
    }

   private:
    std::shared_ptr<Slot> slot_;
  };

  struct Pending {};
  struct Gone {};

  /// The window's end.
  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    /// The message, or whether one may still come.
    std::variant<Pending, Gone, Message> try_receive() {
      const std::scoped_lock lock(slot_->mutex);
      if (slot_->message) return *std::exchange(slot_->message, std::nullopt);
      if (slot_->sender_gone) return Gone{};
      return Pending{};
    }

   private:
    std::shared_ptr<Slot> slot_;
  };

  static std::pair<Sender, Receiver> make() {
    auto slot = std::make_shared<Slot>();
    return {Sender(slot), Receiver(slot)};
  }
};

}  // namespace qm::ui::update
