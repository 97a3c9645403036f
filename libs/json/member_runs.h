#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/parallel.h"
#include "json/reader.h"

// Reading a large object of numbered records on several threads.
//
// A reader that allows runs reads such an object member by member until it has read `kRunBytes` of it. Then it guesses
// where later members start, by the way a writer puts them: `,"<digits>":{"<first key>":`, and reads runs of members
// between those places side by side, each with a reader of its own, handing each run's members over as soon as the
// runs before it are, while the others are still read. Only a run that starts where the one before it ended is taken,
// so a guess that falls inside a string or a deeper value costs time but changes nothing; the first run that fails or
// overshoots is read again by the reader itself, so that the messages, positions and first error are those of a
// reading in one pass. The places depend on the text alone, so the result is the same on any number of threads. Once
// a round of runs is all taken, the text before it is never read again, and a reader that may give it back does.
namespace qm::json {

/// The text that one run reads, at least.
inline constexpr std::size_t kRunBytes = std::size_t{64} << 10;
/// How many runs are read side by side before their members are handed over.
inline constexpr std::size_t kRunsAtOnce = 64;

/// The comma before the first place in [`from`, `from` + `window`) that looks like the start of a member
/// `"<digits>":{"<first_key>":`, where the text ends at `end`; null when there is none.
const char* find_numbered_member(const char* from, const char* end, std::string_view first_key, std::size_t window);

/// Reads what is left of an open object whose members are numbered records whose first key is `first_key`, and closes
/// it. `read_member(reader, batch)` reads one member from its key on and adds it to `batch`, which gathers the members
/// of a stretch of the text on the thread that reads it; `put(batch)` takes the batches in the order of the text, one
/// call at a time, on any thread.
template <class Batch, class ReadMember, class Put>
void read_numbered_members(Reader& reader, std::string_view first_key, ReadMember read_member, Put put) {
  constexpr std::size_t kSearchWindow = std::size_t{16} << 10;
  struct Run {
    Reader::Mark from;
    const char* to = nullptr;
    Batch members;
    std::optional<Reader::Mark> closed;  ///< Where the object's end left the run's reader.
    bool reached = false;                ///< Whether the run ended exactly at `to`.
    LineBreaks breaks;                   ///< Those of a run that reached `to`, where the text is given back.
  };
  // The line breaks of the text given back are found in each run as it is read, while its text is in the cache.
  const bool counts_breaks = reader.releases_text();

  // The reader goes on by itself at first, and after a run that could not be taken.
  bool alone = true;
  for (;;) {
    if (alone) {
      const char* start = reader.mark().position;
      Batch members;
      bool more = true;
      while (more && (!reader.runs_allowed() || static_cast<std::size_t>(reader.mark().position - start) < kRunBytes)) {
        more = reader.next_member();
        if (more) read_member(reader, members);
      }
      put(std::move(members));
      if (!more) return;
    }

    std::vector<Run> runs;
    Reader::Mark from = reader.mark();
    while (runs.size() < kRunsAtOnce && static_cast<std::size_t>(reader.text_end() - from.position) > kRunBytes) {
      const char* to = find_numbered_member(from.position + kRunBytes, reader.text_end(), first_key, kSearchWindow);
      if (!to) break;
      runs.push_back({.from = from, .to = to});
      from.position = to;
    }
    if (runs.empty()) {
      alone = true;
      continue;
    }

    // A run's members are handed over as soon as it and all runs before it have been read, by whichever thread
    // finds them so, while the other threads read on. `handed` stops at the first run that cannot be taken.
    std::vector<std::atomic<bool>> read(runs.size());
    std::mutex handing;
    std::size_t handed = 0;
    bool stopped = false;
    const auto hand_over = [&] {
      const std::unique_lock lock(handing, std::try_to_lock);
      if (!lock.owns_lock()) return;  // The thread that holds it, or the last call below, takes these runs too.
      try {
        for (; !stopped && handed < runs.size() && read[handed].load(std::memory_order_acquire); ++handed) {
          Run& run = runs[handed];
          stopped = !run.reached;
          if (!run.reached && !run.closed) break;
          put(std::exchange(run.members, Batch{}));
          if (run.closed) break;
        }
      } catch (...) {
        stopped = true;
        throw;
      }
    };
    parallel_for(runs.size(), [&](std::size_t i) {
      Run& run = runs[i];
      Reader own = reader.resumed_at(run.from);
      try {
        while (own.mark().position < run.to) {
          if (!own.next_member()) {
            if (!own.failed()) run.closed = own.mark();
            break;
          }
          read_member(own, run.members);
        }
        run.reached = !run.closed && !own.failed() && own.mark().position == run.to;
        if (run.reached && counts_breaks) run.breaks = line_breaks(run.from.position, run.to);
      } catch (...) {
        // A run that starts at a wrong guess may meet anything; the reader itself reads it again.
        run.members = Batch{};
        run.closed.reset();
      }
      read[i].store(true, std::memory_order_release);
      hand_over();
    });
    hand_over();

    if (handed == runs.size()) {
      reader.rewind({runs.back().to, runs.back().from.budget, false});
      LineBreaks breaks;
      for (const Run& run : runs) breaks.add(run.breaks);
      reader.release_passed(runs.front().from.position, breaks);
      alone = false;
    } else if (const Run& run = runs[handed]; run.closed) {
      return reader.rewind(*run.closed);
    } else {
      reader.rewind(run.from);
      alone = true;
    }
  }
}

}  // namespace qm::json
