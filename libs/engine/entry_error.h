#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace qm {

/// Why a typed length, angle or count could not be read.
struct EntryError {
  enum class Kind { Empty, TooLong, Invalid, OutOfRange };

  Kind kind;
  std::string excerpt{};  ///< Of an invalid text: its first 40 characters.

  static EntryError invalid(std::string_view text);

  std::string message() const;
  bool operator==(const EntryError&) const = default;
};

template <class T>
using EntryResult = Result<T, EntryError>;

}  // namespace qm
