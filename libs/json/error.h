#pragma once

#include <cstddef>
#include <string>

namespace qm::json {

/// Why a text or a value could not be read.
struct Error {
  std::string message;
  std::size_t line = 0;    ///< From 1; 0 when a value was read and not a text.
  std::size_t column = 0;  ///< In bytes, from 1; 0 stands just after a line break.

  /// The message as users see it: followed by " at line L column C" when there is a position.
  [[nodiscard]] std::string text() const;

  bool operator==(const Error&) const = default;
};

}  // namespace qm::json
