#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"

namespace qm::ui::update {

/// Hands the pieces of a stream to a few threads of their own, each of which works through every piece in order
/// while the caller goes on receiving: so a package is written and hashed beside its transfer. The pieces are copied
/// into a small ring of buffers, and a buffer is filled again only once every thread is done with it, so memory stays
/// at the ring's size. The threads start with the first piece and are stopped and joined when the ring goes, however
/// far they got; where no thread can be had, the caller's own thread does the work.
class PieceRing {
 public:
  /// The ring's buffers, in bytes: how far the caller may run ahead of the slowest thread.
  static constexpr std::size_t kBufferBytes = 64 * 1024;
  static constexpr std::size_t kBuffers = 8;

  /// What one thread does with each piece, in order. False stops that thread, and the ring goes on without it.
  struct Worker {
    std::string thread_name;
    std::function<bool(ByteView)> take;
  };

  explicit PieceRing(std::vector<Worker> workers);
  ~PieceRing();
  PieceRing(const PieceRing&) = delete;
  PieceRing& operator=(const PieceRing&) = delete;

  /// Copies `bytes` into the ring for every worker; waits only while the ring is full. False once a worker has
  /// stopped. What a worker throws is thrown here or by `drain`.
  bool put(ByteView bytes);
  /// Waits until every worker that goes on has taken all that was put.
  void drain();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace qm::ui::update
