#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/result.h"

namespace qm {

/// Reads the lines of a socket, a pipe or a file as they come, never holding much more than one.
class LineReader {
 public:
  /// The error of a line above the limit. Any other is the system's error number.
  static constexpr int kTooLong = -1;

  /// Borrows `descriptor`.
  LineReader(int descriptor, std::size_t max_line_bytes) : descriptor_(descriptor), max_line_bytes_(max_line_bytes) {}

  /// The next line without its "\n" or "\r\n", which the last may lack; none at the end of the stream.
  Result<std::optional<std::string>, int> next();

  /// Drops all up to and including the next "\n": the way to go on after `kTooLong`.
  Result<void, int> skip_line();

  /// True once the stream has ended, as it has after a last line that lacked its end.
  bool ended() const { return ended_; }

 private:
  /// False at the end of the stream.
  Result<bool, int> read_more();

  int descriptor_;
  std::size_t max_line_bytes_;
  std::string unread_;
  bool ended_ = false;
};

}  // namespace qm
