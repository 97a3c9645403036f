#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/error.h"

/// Script text to tokens.
namespace qm::script {

enum class Tok : std::uint8_t {
  End,
  Identifier,
  Int,
  Float,
  Char,
  String,
  Interpolated,  // a back-tick string with ${...}: `pieces` and `blocks`
  Symbol,        // punctuation and operators, in `text`
  Error,         // `text` holds the description
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // for an `Int`, the digits of 9223372036854775808, which only a minus sign makes a number
  std::int64_t integer = 0;
  double real = 0;
  char32_t character = 0;
  Position position;
  // An interpolated string: literal pieces, with the tokens of a block between each two.
  std::vector<std::string> pieces;
  std::vector<std::vector<Token>> blocks;
};

/// All tokens of `source`, ending with `End`, or with the first `Error`.
std::vector<Token> tokenize(std::string_view source);

}  // namespace qm::script
