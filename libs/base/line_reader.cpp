#include "base/line_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace qm {

Result<std::optional<std::string>, int> LineReader::next() {
  std::array<char, 8192> block;
  for (std::size_t searched = 0;;) {
    const std::size_t end = unread_.find('\n', searched);
    if (std::min(end, unread_.size()) > max_line_bytes_) return fail(kTooLong);
    if (end != std::string::npos) {
      std::string line = std::exchange(unread_, unread_.substr(end + 1));
      line.resize(end > 0 && line[end - 1] == '\r' ? end - 1 : end);
      return line;
    }

    searched = unread_.size();
    const ssize_t count = ::read(descriptor_, block.data(), block.size());
    if (count < 0 && errno != EINTR) return fail(errno);
    if (count == 0) return unread_.empty() ? std::nullopt : std::optional(std::exchange(unread_, {}));
    if (count > 0) unread_.append(block.data(), static_cast<std::size_t>(count));
  }
}

}  // namespace qm
