#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "base/result.h"

namespace qm {

/// Why an image cannot serve as a texture or an environment.
struct TextureError {
  enum class Kind { Unreadable, UnsupportedSize };

  Kind kind = Kind::Unreadable;
  std::string detail{};  ///< The decoder's own words.
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  /// The text shown to users and callers.
  std::string message() const;

  bool operator==(const TextureError&) const = default;
};

/// What `decode` makes of an image file, with its failure as a `TextureError`.
template <class Decode>
auto decode_or_unreadable(ByteView file, Decode decode)
    -> Result<typename decltype(decode(file))::value_type, TextureError> {
  if (file.empty()) return fail(TextureError{.detail = "empty"});
  return map_error(decode(file), [](std::string detail) { return TextureError{.detail = std::move(detail)}; });
}

}  // namespace qm
