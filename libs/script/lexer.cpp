/*
 * Cuts script text into tokens in one forward pass. tokenize runs a Lexer over the source, whose
 * loop asks for one token after another until the end or the first error; nothing is read after an
 * error. For each token, blanks and comments are skipped, then the first character picks the
 * scanner for numbers, names, strings, characters or symbols. The scanners share the unread text
 * and the current position, which move together through advance. A back-tick string calls the main
 * scanner again for the code inside `${...}`, so strings and comments can nest there.
 */
#include "script/lexer.h"

#include <array>
#include <charconv>
#include <limits>

#include "base/text.h"

namespace qm::script {

namespace {

// The first entry that fits wins, so a symbol must stand before any shorter one that it begins
// with: with `..` ahead of `..=`, the text `1..=5` would give `..` and then `=`.
constexpr std::array kSymbols = {
    "..=", "...", "<<=", ">>=", "**=", "::", "=>", "==", "!=", "<=", ">=", "<<", ">>", "&&", "||",
    "??",  "?.",  "?[",  "**",  "+=",  "-=", "*=", "/=", "%=", "&=", "|=", "^=", "..", "#{", "++",
    "--",  "->",  "<-",  "+",   "-",   "*",  "/",  "%",  "=",  "<",  ">",  "!",  "&",  "|",  "^",
    "(",   ")",   "[",   "]",   "{",   "}",  ",",  ";",  ":",  ".",  "?",  "@",  "$",  "~",  "#"};

// Names are ASCII: letters, digits and `_`.
bool identifier_start(char32_t c) { return c == '_' || is_ascii_letter(c); }
bool identifier_part(char32_t c) { return identifier_start(c) || is_ascii_digit(c); }

// The first character of a name that is not `_` is a letter, so that `_1` cannot pass for `-1`; `_` alone is the
// default case of a switch.
bool valid_identifier(std::string_view text) {
  // `_`, `a_` and `_a1` pass; `_1` fails on its digit and `__` because only a single underscore
  // may stand alone.
  const std::size_t first = text.find_first_not_of('_');
  if (first == std::string_view::npos) return text == "_";
  return is_ascii_letter(static_cast<unsigned char>(text[first]));
}

class Lexer {
 public:
  // Keeps a view, not a copy, so the source must stay alive until scanning is done; the tokens
  // hold their own strings.
  explicit Lexer(std::string_view source) : rest_(source) {}

  std::vector<Token> all() {
    std::vector<Token> tokens;
    for (;;) {
      tokens.push_back(next());
      if (tokens.back().kind == Tok::End || tokens.back().kind == Tok::Error) return tokens;
    }
  }

 private:
  std::string_view rest_;
  Position here_{1, 1};

  // Decodes from a copy of the view, so nothing is consumed. The end of the text gives 0, as does
  // a NUL character in the source, which is why loops that must tell them apart also test
  // `rest_.empty()`.
  char32_t peek(std::size_t ahead = 0) const {
    std::string_view view = rest_;
    char32_t c = 0;
    for (std::size_t i = 0; i <= ahead; ++i) {
      if (view.empty()) return 0;
      c = take_char(view);
    }
    return c;
  }
  // The one way to consume text, since it keeps `here_` in step with `rest_`. Columns count
  // characters, not bytes, and a tab counts as one. Callers make sure that there is a character
  // left.
  char32_t advance() {
    const char32_t c = take_char(rest_);
    if (c == '\n') {
      ++here_.line;
      here_.column = 1;
    } else {
      ++here_.column;
    }
    return c;
  }
  static Token error(Position at, std::string text) {
    Token token;
    token.kind = Tok::Error;
    token.position = at;
    token.text = std::move(text);
    return token;
  }

  // Skips blanks and comments; false with `error` set for an unterminated block comment.
  bool skip_blanks(Token& failure) {
    for (;;) {
      const char32_t c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || (c > 0x7F && is_white_space(c))) {
        advance();
      } else if (c == '/' && peek(1) == '/') {
        while (!rest_.empty() && peek() != '\n') advance();
      } else if (c == '/' && peek(1) == '*') {
        const Position start = here_;
        advance();
        advance();
        int depth = 1;
        while (depth > 0) {
          if (rest_.empty()) {
            failure = error(start, "Unterminated comment");
            return false;
          }
          if (peek() == '/' && peek(1) == '*') {
            advance();
            ++depth;
          } else if (peek() == '*' && peek(1) == '/') {
            advance();
            --depth;
          }
          advance();
        }
      } else {
        return true;
      }
    }
  }

  Token next() {
    Token failure;
    if (!skip_blanks(failure)) return failure;
    Token token;
    token.position = here_;
    // A token is an `End` by default, so only the position had to be filled in.
    if (rest_.empty()) return token;
    const char32_t c = peek();
    if (is_ascii_digit(c)) return number(token);
    if (identifier_start(c)) {
      token.kind = Tok::Identifier;
      while (!rest_.empty() && identifier_part(peek())) append_char(token.text, advance());
      if (!valid_identifier(token.text)) return error(token.position, "Invalid identifier: " + token.text);
      return token;
    }
    if (c == '"') return quoted(token);
    if (c == '`') return backtick(token);
    if (c == '\'') return character(token);
    // Must come before the symbols: `#` followed by a quote or another `#` opens a raw string,
    // while `#{` and a lone `#` are found in the table.
    if (c == '#' && (peek(1) == '"' || peek(1) == '#')) return raw(token);
    for (const std::string_view symbol : kSymbols) {
      if (rest_.starts_with(symbol)) {
        token.kind = Tok::Symbol;
        token.text = symbol;
        for (std::size_t i = 0; i < symbol.size(); ++i) advance();
        return token;
      }
    }
    std::string text;
    append_char(text, c);
    return error(here_, "Unknown character '" + text + "'");
  }

  Token number(Token& token) {
    std::string digits;
    int base = 10;
    if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'o' || peek(1) == 'b')) {
      base = peek(1) == 'x' ? 16 : peek(1) == 'o' ? 8 : 2;
      advance();
      advance();
      // Hex digits are taken in all three bases, so that `0b12` is one bad number and not `0b1`
      // followed by `2`. The mask keeps the argument of isxdigit in its valid range; the last test
      // then turns away the non-ASCII characters that it folded.
      while (!rest_.empty() && (std::isxdigit(static_cast<int>(peek() & 0x7F)) || peek() == '_') && peek() < 0x80) {
        const char32_t d = advance();
        if (d != '_') digits += static_cast<char>(d);
      }
      std::uint64_t value = 0;
      const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
      // Fails on a bare `0x`, on a value above 64 bits, and on a digit outside the base, where
      // from_chars stops early: for `0b12` it ends at the `2`.
      if (digits.empty() || fault != std::errc() || end != digits.data() + digits.size()) {
        return error(token.position, "Invalid number: " + digits);
      }
      token.kind = Tok::Int;
      token.integer = static_cast<std::int64_t>(value);  // 0xFFFF_FFFF_FFFF_FFFF is -1, as the bits say
      return token;
    }
    bool is_float = false;
    auto take_digits = [&] {
      while (!rest_.empty() && (is_ascii_digit(peek()) || peek() == '_')) {
        const char32_t d = advance();
        if (d != '_') digits += static_cast<char>(d);
      }
    };
    take_digits();
    // 1.5 and 1. are floats; 1..2 is a range and 1.abs() a method call.
    if (peek() == '.' && peek(1) != '.' && !identifier_start(peek(1))) {
      is_float = true;
      advance();
      digits += '.';
      take_digits();
    }
    // The exponent is taken only when a digit follows, with or without a sign. `2e3` is the float
    // 2000, but in `2em` the number ends at 2 and `em` becomes a name.
    if ((peek() == 'e' || peek() == 'E') &&
        (is_ascii_digit(peek(1)) || ((peek(1) == '-' || peek(1) == '+') && is_ascii_digit(peek(2))))) {
      is_float = true;
      digits += static_cast<char>(advance());
      if (peek() == '-' || peek() == '+') digits += static_cast<char>(advance());
      take_digits();
    }
    if (is_float) {
      if (digits.back() == '.') digits += '0';
      double value = 0;
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
      token.kind = Tok::Float;
      token.real = value;
      return token;
    }
    std::int64_t value = 0;
    const auto [end, fault] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Leading zeros are dropped for the comparison, so 0009223372036854775808 is recognised too.
    // Digits that are all zeros give an empty view, since the search result is capped at the size.
    // The view points into `digits` and must not be used once that is moved.
    const std::string_view significant =
        std::string_view(digits).substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (fault == std::errc::result_out_of_range && significant == "9223372036854775808") {
      // Only a minus sign before it makes a number of this; the parser refuses it anywhere else.
      token.kind = Tok::Int;
      token.integer = std::numeric_limits<std::int64_t>::min();
      token.text = std::move(digits);
      return token;
    }
    if (fault != std::errc()) return error(token.position, "Invalid number: " + digits);
    token.kind = Tok::Int;
    token.integer = value;
    return token;
  }

  // One escape after the backslash, appended to `out`; false on a malformed one.
  bool escape(std::string& out, char32_t quote) {
    if (rest_.empty()) return false;
    const char32_t c = advance();
    switch (c) {
      case 'n': out += '\n'; return true;
      case 't': out += '\t'; return true;
      case 'r': out += '\r'; return true;
      case '0': out += '\0'; return true;
      case '\\': out += '\\'; return true;
      case 'x':
      case 'u':
      case 'U': {
        const int count = c == 'x' ? 2 : c == 'u' ? 4 : 8;
        std::uint32_t code = 0;
        for (int i = 0; i < count; ++i) {
          const char32_t d = peek();
          if (d >= 0x80 || !std::isxdigit(static_cast<int>(d))) return false;
          advance();
          code = code * 16 +
                 static_cast<std::uint32_t>(std::isdigit(static_cast<int>(d)) ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        append_char(out, code);
        return true;
      }
      default:
        if (c == quote || c == '"' || c == '\'') {
          append_char(out, c);
          return true;
        }
        return false;
    }
  }

  Token quoted(Token& token) {
    // Limits the blanks dropped after a line continuation: with the quote in column 9, blanks in
    // columns 1 to 9 go and one in column 10 stays in the text.
    const std::uint32_t quote_column = here_.column;
    advance();
    token.kind = Tok::String;
    for (;;) {
      if (rest_.empty() || peek() == '\n') return error(token.position, "Open string is not terminated");
      const char32_t c = advance();
      if (c == '"') {
        if (peek() != '"') return token;
        advance();  // "" inside the string is a quote
        token.text += '"';
        continue;
      }
      if (c == '\\') {
        if (rest_.empty()) return error(token.position, "Open string is not terminated");
        if (peek() == '\n') {
          // A line continuation: the line feed is left out, and the next line's blanks up to the column of the
          // opening quote, so that its text can be lined up under the quote's.
          advance();
          while ((peek() == ' ' || peek() == '\t') && here_.column <= quote_column) advance();
          continue;
        }
        // Taken after the backslash, so a bad escape is reported at the character that follows it,
        // while an open string is reported at its opening quote.
        const Position at = here_;
        if (!escape(token.text, '"')) return error(at, "Invalid escape sequence");
        continue;
      }
      append_char(token.text, c);
    }
  }

  Token character(Token& token) {
    advance();
    std::string text;
    if (peek() == '\\') {
      advance();
      if (!escape(text, '\'')) return error(token.position, "Invalid character literal");
    } else if (!rest_.empty() && peek() != '\'') {
      append_char(text, advance());
    }
    // Tests the text and not the decoded character, because `'\0'` is a valid literal whose value
    // is 0. `''` stops here with nothing collected.
    if (text.empty() || peek() != '\'') return error(token.position, "Invalid character literal");
    advance();
    std::string_view view = text;
    token.kind = Tok::Char;
    token.character = take_char(view);
    if (!view.empty()) return error(token.position, "Invalid character literal");
    return token;
  }

  Token raw(Token& token) {
    std::size_t hashes = 0;
    while (peek() == '#') {
      advance();
      ++hashes;
    }
    if (peek() != '"') return error(token.position, "Invalid raw string");
    advance();
    // The string ends at a quote followed by as many hashes as opened it, so `##"a"#b"##` holds
    // `a"#b`. Nothing is an escape in here, and line feeds are kept.
    const std::string close = "\"" + std::string(hashes, '#');
    token.kind = Tok::String;
    for (;;) {
      if (rest_.empty()) return error(token.position, "Open string is not terminated");
      if (rest_.starts_with(close)) {
        for (std::size_t i = 0; i < close.size(); ++i) advance();
        return token;
      }
      append_char(token.text, advance());
    }
  }

  Token backtick(Token& token) {
    advance();
    token.kind = Tok::String;
    std::string piece;
    // A back-tick at the end of its line starts the text on the next line.
    if (peek() == '\n') {
      advance();
    } else if (peek() == '\r' && peek(1) == '\n') {
      advance();
      advance();
    }
    for (;;) {
      if (rest_.empty()) return error(token.position, "Open string is not terminated");
      const char32_t c = advance();
      if (c == '`') {
        if (peek() == '`') {
          advance();
          piece += '`';
          continue;
        }
        break;
      }
      if (c == '$' && peek() == '{') {
        advance();
        token.kind = Tok::Interpolated;
        // The piece before a block is stored even when empty, and one more follows the last block,
        // so there is always one piece more than blocks: `${x}` alone gives two empty pieces
        // around one block.
        token.pieces.push_back(std::move(piece));
        // A moved-from string has an unspecified value, so it is emptied before the next piece is
        // collected.
        piece.clear();
        std::vector<Token> block;
        // Counts the braces opened inside the block, so that only the `}` matching `${` ends it.
        // `#{` is one symbol but closes with a plain `}`, so it counts as well. Braces in nested
        // strings or comments never get here, because next has already taken those as a whole.
        int depth = 0;
        for (;;) {
          Token inner = next();
          if (inner.kind == Tok::Error) return inner;
          if (inner.kind == Tok::End) return error(token.position, "Open string is not terminated");
          if (inner.kind == Tok::Symbol && (inner.text == "{" || inner.text == "#{")) ++depth;
          if (inner.kind == Tok::Symbol && inner.text == "}") {
            if (depth == 0) break;
            --depth;
          }
          block.push_back(std::move(inner));
        }
        // Each block gets an `End` of its own and so has the shape of a full token list; its
        // position is just past the closing brace.
        Token end;
        end.position = here_;
        block.push_back(std::move(end));
        token.blocks.push_back(std::move(block));
        continue;
      }
      append_char(piece, c);
    }
    if (token.kind == Tok::Interpolated) {
      token.pieces.push_back(std::move(piece));
    } else {
      token.text = std::move(piece);
    }
    return token;
  }
};

}  // namespace

std::vector<Token> tokenize(std::string_view source) { return Lexer(source).all(); }

}  // namespace qm::script
