#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include <fmt/format.h>

// Why a path-traced render or one of its parts failed.
namespace qm {

namespace trace_errors {
struct InvalidSize {
  std::uint32_t width = 0, height = 0;
  bool operator==(const InvalidSize&) const = default;
};
struct TooLarge {
  std::uint32_t width = 0, height = 0;
  bool operator==(const TooLarge&) const = default;
};
struct OutOfMemory {
  bool operator==(const OutOfMemory&) const = default;
};
struct Encoding {
  std::string detail;
  bool operator==(const Encoding&) const = default;
};
/// The caller gave the work up before it was done.
struct Stopped {
  bool operator==(const Stopped&) const = default;
};
}  // namespace trace_errors

using TraceError = std::variant<trace_errors::InvalidSize, trace_errors::TooLarge, trace_errors::OutOfMemory,
                                trace_errors::Encoding, trace_errors::Stopped>;

/// The whole message of `error`; callers prefix their own context.
std::string fmt_trace_error(const TraceError& error);

}  // namespace qm

template <>
struct fmt::formatter<qm::TraceError> : fmt::formatter<std::string_view> {
  auto format(const qm::TraceError& error, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(qm::fmt_trace_error(error), context);
  }
};
