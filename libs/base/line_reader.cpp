/*
 * Splits what read() delivers into lines by way of unread_, which holds bytes received but not yet
 * handed out. next() and skip_line() both refill it through read_more() until it holds a newline
 * or the stream ends.
 */
#include "base/line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace qm {

Result<std::optional<std::string>, int> LineReader::next() {
  for (std::size_t searched = 0;;) {
    const std::size_t end = unread_.find('\n', searched);
    // With no newline yet, end is npos and the buffered size counts instead, so an endless line
    // fails early. The buffer is kept for skip_line() to drop.
    if (std::min(end, unread_.size()) > max_line_bytes_) return fail(kTooLong);
    if (end != std::string::npos) {
      std::string line = std::exchange(unread_, unread_.substr(end + 1));
      line.resize(end > 0 && line[end - 1] == '\r' ? end - 1 : end);
      return line;
    }

    searched = unread_.size();
    if (!QM_TRY(read_more())) return unread_.empty() ? std::nullopt : std::optional(std::exchange(unread_, {}));
  }
}

Result<void, int> LineReader::skip_line() {
  while (!unread_.contains('\n')) {
    unread_.clear();
    if (!QM_TRY(read_more())) return {};
  }
  unread_ = unread_.substr(unread_.find('\n') + 1);
  return {};
}

Result<bool, int> LineReader::read_more() {
  std::array<char, 8192> block;
  const ssize_t count = ::read(descriptor_, block.data(), block.size());
  if (count < 0 && errno != EINTR) return fail(errno);
  if (count > 0) unread_.append(block.data(), static_cast<std::size_t>(count));
  ended_ = count == 0;
  // An interrupted read returns true with nothing appended, so the callers loop and read again.
  return count != 0;
}

}  // namespace qm
