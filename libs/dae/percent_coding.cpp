/*
 * Converts between the URIs in model files and plain paths, by undoing or adding percent escapes.
 */
#include "dae/percent_coding.h"

#include <charconv>
#include <cstdint>

#include "base/text.h"

namespace qm {
namespace {

// A "%" that two hex digits do not follow stays as it is: "%41" gives "A", but "%4G" is kept
// whole.
std::string unescaped(std::string_view text) {
  std::string bytes;
  while (!text.empty()) {
    std::uint8_t byte = 0;
    const bool is_escape = text.size() >= 3 && text[0] == '%' &&
                           std::from_chars(text.data() + 1, text.data() + 3, byte, 16).ptr == text.data() + 3;
    bytes += is_escape ? static_cast<char>(byte) : text[0];
    text.remove_prefix(is_escape ? 3 : 1);
  }
  return bytes;
}

bool take_prefix(std::string& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.erase(0, prefix.size());
  return true;
}

}  // namespace

std::string percent_decode(std::string_view uri) {
  // UTF-8 is checked after all escapes are undone, as one character may span several of them.
  std::string path = lossy_utf8(unescaped(uri));
  if (!take_prefix(path, "file://")) return path;
  take_prefix(path, "localhost");
  // "/C:/a.png" becomes "C:/a.png", while "/home/a.png" keeps its slash.
  const bool has_drive_letter = path.size() >= 3 && path[2] == ':';
  if (has_drive_letter) take_prefix(path, "/");
  return path;
}

std::string percent_encode(std::string_view text) { return percent_escaped(text, "!$'()*+,-./:;=@\\_~"); }

}  // namespace qm
