#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"

// Why a .skp file could not be read. Every position is an absolute byte offset in the file.
namespace qm {

struct SkpNotSkp {
  bool operator==(const SkpNotSkp&) const = default;
};
struct SkpTooNew {
  bool operator==(const SkpTooNew&) const = default;
};
struct SkpUnexpectedEnd {
  std::uint64_t at = 0;
  std::uint64_t needed = 0;
  bool operator==(const SkpUnexpectedEnd&) const = default;
};
struct SkpDamaged {
  std::uint64_t at = 0;
  std::string message;
  bool operator==(const SkpDamaged&) const = default;
};
struct SkpUnsupported {
  std::uint64_t at = 0;
  std::string message;
  bool operator==(const SkpUnsupported&) const = default;
};
struct SkpLimitExceeded {
  std::uint64_t at = 0;
  std::string_view what;
  std::uint64_t limit = 0;
  bool operator==(const SkpLimitExceeded&) const = default;
};

using SkpError = std::variant<SkpNotSkp, SkpTooNew, SkpUnexpectedEnd, SkpDamaged, SkpUnsupported, SkpLimitExceeded>;

template <class T = void>
using SkpResult = Result<T, SkpError>;

/// The message of an error, as users see it.
std::string fmt_skp_error(const SkpError& error);

inline auto skp_damaged(std::uint64_t at, std::string message) {
  return fail(SkpError{SkpDamaged{at, std::move(message)}});
}
inline auto skp_limit(std::uint64_t at, std::string_view what, std::uint64_t limit) {
  return fail(SkpError{SkpLimitExceeded{at, what, limit}});
}

}  // namespace qm
