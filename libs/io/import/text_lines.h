#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/text.h"

namespace qm {

/// The lines of a text file, one at a time, without a byte-order mark and with broken UTF-8 replaced.
class TextLines {
 public:
  /// `file` must outlive the reader.
  explicit TextLines(ByteView file) : rest_(text_of(file)) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
  }

  /// The next line without its "\n" or "\r\n". It is valid until the next call.
  std::optional<std::string_view> next() {
    if (rest_.empty()) return std::nullopt;
    std::string_view line = rest_.substr(0, rest_.find('\n'));
    const bool is_ended = line.size() < rest_.size();
    rest_.remove_prefix(line.size() + is_ended);
    if (is_ended && line.ends_with('\r')) line.remove_suffix(1);
    ++number_;
    if (is_valid_utf8(line)) return line;
    return repaired_ = lossy_utf8(line);
  }

  /// Of the line last given, counted from 1.
  std::size_t number() const { return number_; }

 private:
  std::string_view rest_;
  std::string repaired_;
  std::size_t number_ = 0;
};

}  // namespace qm
