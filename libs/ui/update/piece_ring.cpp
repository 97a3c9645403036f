#include "ui/update/piece_ring.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/log.h"

namespace qm::ui::update {
namespace {

/// Waking a sleeping thread costs the caller more than copying a buffer, so the workers are woken for this many
/// buffers at a time, and a caller that found the ring full once this many are free again.
constexpr std::size_t kWakeEvery = PieceRing::kBuffers / 2;

/// The next piece of a worker that has stopped: it holds up nothing.
constexpr std::uint64_t kStopped = std::numeric_limits<std::uint64_t>::max();

}  // namespace

/// Piece n of the stream lies in buffer n modulo `kBuffers`.
struct PieceRing::Shared {
  std::vector<Worker> workers;
  std::unique_ptr<std::uint8_t[]> buffers;
  std::array<std::size_t, kBuffers> lengths{};
  std::vector<std::thread> threads;
  bool started = false;
  bool on_caller = false;  ///< No thread could be had.

  std::mutex lock;
  std::condition_variable filled;   ///< Pieces were put, or the ring closes.
  std::condition_variable taken;    ///< What the caller waits for has been taken.
  std::uint64_t count = 0;          ///< Pieces put so far; only the caller moves it.
  std::vector<std::uint64_t> next;  ///< For each worker, the piece it takes next.
  std::uint64_t wanted = 0;         ///< While the caller waits: how far every worker must have got.
  bool caller_waits = false;
  bool stopped = false;  ///< A worker has stopped.
  bool closing = false;
  std::exception_ptr fault;  ///< What a worker threw, for the caller.

  explicit Shared(std::vector<Worker> given) : workers(std::move(given)), next(workers.size(), 0) {}

  std::uint8_t* buffer(std::uint64_t piece) const { return buffers.get() + piece % kBuffers * kBufferBytes; }
  std::uint64_t slowest() const { return std::ranges::min(next); }
  bool caller_may_go() const { return fault || slowest() >= wanted; }

  void start() {
    started = true;
    buffers = std::make_unique_for_overwrite<std::uint8_t[]>(kBuffers * kBufferBytes);
    try {
      for (std::size_t worker = 0; worker < workers.size(); ++worker) {
        threads.emplace_back([this, worker] { run(worker); });
      }
    } catch (const std::system_error&) {
      close();
      on_caller = true;
      buffers.reset();
    }
  }

  void close() {
    {
      const std::scoped_lock held(lock);
      closing = true;
    }
    filled.notify_all();
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }

  void run(std::size_t worker) {
    set_thread_name(workers[worker].thread_name);
    for (bool going = true; going;) {
      ByteView piece;
      {
        std::unique_lock held(lock);
        filled.wait(held, [&] { return closing || next[worker] < count; });
        if (closing) return;
        piece = {buffer(next[worker]), lengths[next[worker] % kBuffers]};
      }
      std::exception_ptr thrown;
      try {
        going = workers[worker].take(piece);
      } catch (...) {
        thrown = std::current_exception();
        going = false;
      }
      bool wake = false;
      {
        const std::scoped_lock held(lock);
        if (thrown && !fault) fault = thrown;
        if (going) {
          ++next[worker];
        } else {
          next[worker] = kStopped;
          stopped = true;
        }
        wake = caller_waits && caller_may_go();
      }
      if (wake) taken.notify_one();
    }
  }

  /// Waits until every worker that goes on has got to piece `piece`.
  void wait_until_taken(std::uint64_t piece) {
    std::unique_lock held(lock);
    wanted = piece;
    if (!caller_may_go()) {
      // Workers asleep until the next batch are woken now.
      filled.notify_all();
      caller_waits = true;
      taken.wait(held, [&] { return caller_may_go(); });
      caller_waits = false;
    }
    if (fault) std::rethrow_exception(fault);
  }

  bool put_on_caller(ByteView bytes) {
    for (std::size_t worker = 0; worker < workers.size(); ++worker) {
      if (next[worker] != kStopped && !workers[worker].take(bytes)) {
        next[worker] = kStopped;
        stopped = true;
      }
    }
    return !stopped;
  }
};

PieceRing::PieceRing(std::vector<Worker> workers) : shared_(std::make_unique<Shared>(std::move(workers))) {}

PieceRing::~PieceRing() { shared_->close(); }

bool PieceRing::put(ByteView bytes) {
  Shared& s = *shared_;
  if (!s.started) s.start();
  if (s.on_caller) return s.put_on_caller(bytes);
  while (!bytes.empty()) {
    const ByteView piece = bytes.first(std::min(bytes.size(), kBufferBytes));
    const std::uint64_t index = s.count;
    // Full: the buffer of this piece still holds one that a worker has yet to take.
    if (index >= kBuffers) {
      bool full = false;
      {
        const std::scoped_lock held(s.lock);
        full = s.slowest() <= index - kBuffers;
      }
      if (full) s.wait_until_taken(index - kBuffers + kWakeEvery);
    }
    std::memcpy(s.buffer(index), piece.data(), piece.size());
    {
      const std::scoped_lock held(s.lock);
      s.lengths[index % kBuffers] = piece.size();
      s.count = index + 1;
    }
    if (s.count % kWakeEvery == 0) s.filled.notify_all();
    bytes = bytes.subspan(piece.size());
  }
  const std::scoped_lock held(s.lock);
  if (s.fault) std::rethrow_exception(s.fault);
  return !s.stopped;
}

void PieceRing::drain() {
  Shared& s = *shared_;
  if (!s.started || s.on_caller) return;
  s.wait_until_taken(s.count);
}

}  // namespace qm::ui::update
