#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace qm {

/// One line of an OBJ or MTL file, without its comment. It points into the line.
class ObjStatement {
 public:
  explicit ObjStatement(std::string_view line) : words_(split_words(line.substr(0, line.find('#')))) {}

  /// Empty when the line says nothing.
  std::string_view keyword() const { return words_.empty() ? std::string_view() : words_.front(); }
  std::span<const std::string_view> arguments() const { return std::span(words_).subspan(words_.empty() ? 0 : 1); }
  /// The arguments as one name, which may hold blanks.
  std::string name() const { return join(arguments(), " "); }

 private:
  std::vector<std::string_view> words_;
};

}  // namespace qm
