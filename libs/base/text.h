#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text. A "character" is a Unicode code point. Every routine is safe on bytes that are not valid UTF-8.
namespace qm {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// Takes the first character off `text`, which must not be empty. A broken sequence gives U+FFFD.
char32_t take_char(std::string_view& text);
void append_char(std::string& out, char32_t c);
/// The one character as text.
std::string char_text(char32_t c);
std::u32string decode_utf8(std::string_view text);

/// The number of bytes at the start of `text` that are valid UTF-8.
std::size_t valid_utf8_length(std::string_view text);
inline bool is_valid_utf8(std::string_view text) { return valid_utf8_length(text) == text.size(); }

/// `text` with each broken sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

std::size_t char_count(std::string_view text);

/// At most the first `count` characters.
std::string_view first_chars(std::string_view text, std::size_t count);

/// The character's canonical decomposition, as "é" gives "e" and a combining acute accent; the character alone when
/// it has none.
std::u32string canonical_decomposition(char32_t c);

/// Unicode's White_Space property.
bool is_white_space(char32_t c);
/// U+0000 to U+001F and U+007F to U+009F.
constexpr bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
/// A letter or a number of any script.
bool is_alphanumeric(char32_t c);
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// `text` without white space at its ends.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

bool has_controls(std::string_view text);

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

/// The pieces between the separators, empty ones too.
std::vector<std::string_view> split(std::string_view text, char separator);
/// The runs of characters between white space.
std::vector<std::string_view> split_words(std::string_view text);
/// The same into `words`, which is emptied first, for a caller that splits many texts and keeps the room.
void split_words_into(std::string_view text, std::vector<std::string_view>& words);
/// The lines without their "\n" or "\r\n"; a final line break starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

template <class Texts>
std::string join(const Texts& texts, std::string_view separator) {
  std::string out;
  std::string_view before;
  for (const auto& text : texts) {
    out.append(before).append(text);
    before = separator;
  }
  return out;
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

/// A number with the English word that goes with it: "1 face", "3 faces".
std::string count_text(std::uint64_t count, std::string_view one, std::string_view other);

/// `text` in double quotes for a message, with quotes, backslashes and unprintable characters escaped.
std::string quoted_text(std::string_view text);

/// `text` with every byte but ASCII letters, digits and those of `kept` written as "%" and two upper-case hexadecimal
/// digits, as a URI carries it.
std::string percent_escaped(std::string_view text, std::string_view kept);

}  // namespace qm
