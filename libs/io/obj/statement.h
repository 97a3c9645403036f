#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace qm {

/// A line of an OBJ or MTL file, without its comment, in words that point into the line. One statement reads the
/// lines of a file in turn and keeps its room.
class ObjStatement {
 public:
  /// Takes the place of the line read before.
  void read(std::string_view line) { split_words_into(line.substr(0, line.find('#')), words_); }

  /// Empty when the line says nothing.
  std::string_view keyword() const { return words_.empty() ? std::string_view() : words_.front(); }
  std::span<const std::string_view> arguments() const { return std::span(words_).subspan(words_.empty() ? 0 : 1); }
  /// The arguments as one name, which may hold blanks.
  std::string name() const { return join(arguments(), " "); }

 private:
  std::vector<std::string_view> words_;
};

}  // namespace qm
