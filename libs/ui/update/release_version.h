#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::ui::update {

/// A release's version, as "1.4.0" or "2.0.0-rc.1"; build metadata after "+" is dropped.
struct ReleaseVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  ///< Pre-release identifiers; empty for a normal release.

  bool operator==(const ReleaseVersion&) const = default;
};

/// Reads a version in the usual three-number syntax. Leading zeros are refused in the core but allowed in numeric
/// pre-release identifiers, and the build metadata is not checked.
std::optional<ReleaseVersion> parse_release_version(std::string_view text);

/// Release precedence: the numbers, then a normal release above its pre-releases, then the identifiers one by one.
std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b);

}  // namespace qm::ui::update
