/*
 * Decodes, checks, cuts and escapes UTF-8 text held as plain bytes. Nearly all decoding goes
 * through `first_sequence`, which measures one character or one broken sequence; `take_char`
 * builds on it to eat a view from the front, and most loops run until that view is empty. Routines
 * that re-encode turn broken sequences into U+FFFD, while those that return views leave the bytes
 * alone. Such views point into the caller's text, which must outlive them.
 */
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <utf8proc.h>

#include "base/check.h"

namespace qm {
namespace {

struct Sequence {
  std::optional<char32_t> character;
  /// For a broken sequence, the bytes that could still have become a character: they stand for one U+FFFD.
  size_t length;
};

// `text` must not be empty. The length returned is at least 1 even for a broken sequence, so loops
// that step by it always end.
Sequence first_sequence(std::string_view text) {
  const unsigned char lead = text[0];
  if (lead < 0x80) return {lead, 1};
  // 80 to BF only continue a character, C0 and C1 could only start overlong forms, and above F4
  // lies beyond U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return {std::nullopt, 1};
  const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The range of the second byte rules out overlong forms, surrogates and values beyond U+10FFFF.
  unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  // The shift leaves the lead's payload bits: for C3 A9 the mask is 1F and gives 3, then 3 << 6 |
  // 29 (hex) is E9, "é".
  char32_t character = lead & (0x7F >> length);
  // Only the second byte has a special range; the step sets the ordinary one for those after it.
  for (size_t i = 1; i < length; ++i, low = 0x80, high = 0xBF) {
    // Past the end a 0 stands in, which is below every range, so a cut-off sequence counts as
    // broken.
    const unsigned char byte = i < text.size() ? text[i] : 0;
    // The byte that does not fit is not counted, so it is read afresh as the start of the next
    // sequence.
    if (byte < low || byte > high) return {std::nullopt, i};
    character = character << 6 | (byte & 0x3F);
  }
  return {character, length};
}

template <class Convert>
std::string map_chars(std::string_view text, Convert convert) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) append_char(out, convert(take_char(text)));
  return out;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// Relies on the order of utf8proc's categories: letters, marks, numbers, punctuation and symbols
// come before ZS; separators, controls, format and private use characters from there on. The plain
// space is the one separator let through.
bool is_printable(char32_t c) {
  const auto category = utf8proc_category(c);
  return c == ' ' || (category != UTF8PROC_CATEGORY_CN && category < UTF8PROC_CATEGORY_ZS);
}

}  // namespace

char32_t take_char(std::string_view& text) {
  QM_CHECK(!text.empty());
  const Sequence sequence = first_sequence(text);
  text.remove_prefix(sequence.length);
  return sequence.character.value_or(kReplacementCharacter);
}

void append_char(std::string& out, char32_t c) {
  utf8proc_uint8_t bytes[4];
  // A surrogate or a value beyond U+10FFFF is written as U+FFFD, so what is appended is always
  // valid UTF-8.
  const auto length = utf8proc_encode_char(utf8proc_codepoint_valid(c) ? c : kReplacementCharacter, bytes);
  out.append(reinterpret_cast<const char*>(bytes), length);
}

std::string char_text(char32_t c) {
  std::string text;
  append_char(text, c);
  return text;
}

std::u32string canonical_decomposition(char32_t c) {
  // No character decomposes into more than four canonically.
  std::array<utf8proc_int32_t, 8> parts{};
  int boundary = 0;
  const auto count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(c), parts.data(), parts.size(),
                                             UTF8PROC_DECOMPOSE, &boundary);
  // utf8proc gives a negative number on failure and a count above the room when the parts do not
  // fit.
  if (count <= 0 || static_cast<std::size_t>(count) > parts.size()) return {c};
  return {parts.begin(), parts.begin() + count};
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  while (!text.empty()) out += take_char(text);
  return out;
}

size_t valid_utf8_length(std::string_view text) {
  size_t valid = 0;
  while (valid < text.size()) {
    // Most text is ASCII: eight bytes without a high bit pass at once.
    std::uint64_t word = 0;
    while (valid + sizeof word <= text.size()) {
      // Copied rather than read through a cast pointer, as the position need not be aligned.
      std::memcpy(&word, text.data() + valid, sizeof word);
      if ((word & 0x8080808080808080ull) != 0) break;
      valid += sizeof word;
    }
    if (valid == text.size()) break;
    // The word held a byte with its high bit set, or fewer than eight bytes are left: ASCII ahead
    // of it goes one at a time.
    if (static_cast<unsigned char>(text[valid]) < 0x80) {
      ++valid;
      continue;
    }
    const Sequence sequence = first_sequence(text.substr(valid));
    // `valid` has not moved yet, so it stays at the first byte of the broken sequence.
    if (!sequence.character) break;
    valid += sequence.length;
  }
  return valid;
}

std::string lossy_utf8(std::string_view text) {
  return is_valid_utf8(text) ? std::string(text) : map_chars(text, std::identity());
}

size_t char_count(std::string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) take_char(text);
  return count;
}

std::string_view first_chars(std::string_view text, size_t count) {
  std::string_view rest = text;
  for (; count > 0 && !rest.empty(); --count) take_char(rest);
  // What `rest` has lost is the length of the characters taken, so the cut never falls inside one.
  return text.substr(0, text.size() - rest.size());
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  const auto category = utf8proc_category(c);
  // U+0085 is a control character by category and has to be named; ZS to ZP are the space, line
  // and paragraph separators.
  return c == 0x85 || (category >= UTF8PROC_CATEGORY_ZS && category <= UTF8PROC_CATEGORY_ZP);
}

bool is_alphanumeric(char32_t c) {
  // The category's name has two letters, such as "Lu" or "Nd", and the first is its major class.
  const char major_class = utf8proc_category_string(c)[0];
  return major_class == 'L' || major_class == 'N';
}

std::string_view trim_start(std::string_view text) {
  // `rest` runs one character ahead, and `text` catches up only if that character was white space.
  for (std::string_view rest = text; !rest.empty() && is_white_space(take_char(rest));) text = rest;
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (text[start] & 0xC0) == 0x80) --start;
    std::string_view last = text.substr(start);
    // Stepping back over continuation bytes can pass stray ones: in " \x80" it reaches the space,
    // and the byte left over in `last` shows that the text does not end in white space.
    if (!is_white_space(take_char(last)) || !last.empty()) break;
    text = text.substr(0, start);
  }
  return text;
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

bool has_controls(std::string_view text) {
  while (!text.empty()) {
    if (is_control(take_char(text))) return true;
  }
  return false;
}

// One character maps to one, never to several, and broken sequences come out as U+FFFD;
// `ascii_lower` instead leaves all bytes beyond ASCII as they are.
std::string to_lower(std::string_view text) { return map_chars(text, utf8proc_tolower); }
std::string to_upper(std::string_view text) { return map_chars(text, utf8proc_toupper); }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower_ascii);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), upper_ascii);
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, {}, lower_ascii, lower_ascii);
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (size_t end; (end = text.find(separator)) != text.npos; text.remove_prefix(end + 1)) {
    pieces.push_back(text.substr(0, end));
  }
  // What follows the last separator is a piece even if empty, so the result is never empty: ""
  // gives one empty piece.
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  split_words_into(text, words);
  return words;
}

void split_words_into(std::string_view text, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t start = 0;
  for (std::size_t at = 0; at < text.size();) {
    // Most text is ASCII, and most of it neither blank nor a control character: such a byte goes on the word.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte > ' ' && byte < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 1;
    bool is_white = byte == ' ' || (byte >= '\t' && byte <= '\r');
    if (byte >= 0x80) {
      const Sequence sequence = first_sequence(text.substr(at));
      length = sequence.length;
      // A broken sequence stands for U+FFFD, which is not white, so its bytes stay in the word.
      is_white = is_white_space(sequence.character.value_or(kReplacementCharacter));
    }
    if (is_white) {
      // `start` equals `at` after another white character or at the beginning, where there is no
      // word to add.
      if (start < at) words.push_back(text.substr(start, at - start));
      start = at + length;
    }
    at += length;
  }
  if (start < text.size()) words.push_back(text.substr(start));
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines = split(text, '\n');
  // The last piece had no "\n" after it, so a "\r" at its end is text and stays.
  for (std::string_view& line : std::span(lines).first(lines.size() - 1)) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  // "a\n" splits into "a" and ""; the empty rest is no line, and an empty text has no lines at
  // all.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string count_text(std::uint64_t count, std::string_view one, std::string_view other) {
  return fmt::format("{} {}", count, count == 1 ? one : other);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at 0 again and again without the text getting shorter.
  QM_CHECK(!from.empty());
  std::string out;
  // The search goes on behind each match and never looks at what was put in: "aa" to "b" turns
  // "aaa" into "ba".
  for (size_t at; (at = text.find(from)) != text.npos; text.remove_prefix(at + from.size())) {
    out.append(text.substr(0, at)).append(to);
  }
  return out.append(text);
}

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  while (!text.empty()) {
    switch (const char32_t c = take_char(text)) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (is_printable(c)) {
          append_char(out, c);
        } else {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        }
    }
  }
  return out + '"';
}

std::string percent_escaped(std::string_view text, std::string_view kept) {
  std::string out;
  for (const char c : text) {
    if (is_ascii_letter(c) || is_ascii_digit(c) || kept.contains(c)) {
      out += c;
    } else {
      // Works on bytes, so "é" becomes %C3%A9; the cast keeps a negative `char` from being widened
      // into more digits.
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

}  // namespace qm
