#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/parallel.h"
#include "json/reader.h"

// Reading a large object of numbered records on several threads.
//
// A reader that allows runs reads such an object member by member until it has read `kRunBytes` of it. Then it guesses
// where later members start, by the way a writer puts them: `,"<digits>":{"<first key>":`, and reads runs of members
// between those places side by side, each with a reader of its own. Only a run that starts where the one before it
// ended is taken, so a guess that falls inside a string or a deeper value costs time but changes nothing; the first run
// that fails or overshoots is read again by the reader itself, so that the messages, positions and first error are
// those of a reading in one pass. The places depend on the text alone, so the result is the same on any number of
// threads.
namespace qm::json {

/// The text that one run reads, at least.
inline constexpr std::size_t kRunBytes = std::size_t{64} << 10;
/// How many runs are read side by side before their members are handed over.
inline constexpr std::size_t kRunsAtOnce = 64;

/// The comma before the first place in [`from`, `from` + `window`) that looks like the start of a member
/// `"<digits>":{"<first_key>":`, where the text ends at `end`; null when there is none.
const char* find_numbered_member(const char* from, const char* end, std::string_view first_key, std::size_t window);

/// Reads what is left of an open object whose members are numbered records whose first key is `first_key`, and closes
/// it. `read_member(reader)` reads one member from its key on and returns it; `put(member)` takes the members in the
/// order of the text.
template <class Member, class ReadMember, class Put>
void read_numbered_members(Reader& reader, std::string_view first_key, ReadMember read_member, Put put) {
  constexpr std::size_t kSearchWindow = std::size_t{16} << 10;
  struct Run {
    Reader::Mark from;
    const char* to = nullptr;
    std::vector<Member> members;
    std::optional<Reader::Mark> closed;  ///< Where the object's end left the run's reader.
    bool reached = false;                ///< Whether the run ended exactly at `to`.
  };

  for (;;) {
    const char* start = reader.mark().position;
    do {
      if (!reader.next_member()) return;
      put(read_member(reader));
    } while (!reader.runs_allowed() || static_cast<std::size_t>(reader.mark().position - start) < kRunBytes);

    std::vector<Run> runs;
    Reader::Mark from = reader.mark();
    while (runs.size() < kRunsAtOnce && static_cast<std::size_t>(reader.text_end() - from.position) > kRunBytes) {
      const char* to = find_numbered_member(from.position + kRunBytes, reader.text_end(), first_key, kSearchWindow);
      if (!to) break;
      runs.push_back({.from = from, .to = to});
      from.position = to;
    }
    parallel_for(runs.size(), [&](std::size_t i) {
      Run& run = runs[i];
      Reader own = reader.resumed_at(run.from);
      try {
        while (own.mark().position < run.to) {
          if (!own.next_member()) {
            if (!own.failed()) run.closed = own.mark();
            return;
          }
          run.members.push_back(read_member(own));
        }
        run.reached = !own.failed() && own.mark().position == run.to;
      } catch (...) {
        // A run that starts at a wrong guess may meet anything; the reader itself reads it again.
        run.members.clear();
      }
    });
    for (Run& run : runs) {
      if (!run.reached && !run.closed) {
        reader.rewind(run.from);
        break;
      }
      for (Member& member : run.members) put(std::move(member));
      if (run.closed) return reader.rewind(*run.closed);
      reader.rewind({run.to, run.from.budget, false});
    }
  }
}

}  // namespace qm::json
