/*
 * Parses release versions and orders them by precedence. Parsing cuts the text at its plus sign,
 * then at its first dash, and checks each part, so a malformed version gives none rather than a
 * partial result. Comparison relies on those checks and goes from the three numbers to the
 * pre-release identifiers.
 */
#include "ui/update/release_version.h"

#include <algorithm>
#include <charconv>

#include "base/text.h"

namespace qm::ui::update {
namespace {

// Counted after trimming, with the build metadata included.
constexpr std::size_t kMaxVersionBytes = 64;

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return is_ascii_digit(c); });
}

// Takes "0" but not "01"; a number too large for 64 bits gives none.
std::optional<std::uint64_t> core_number(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_identifier(std::string_view text) {
  return !text.empty() &&
         std::ranges::all_of(text, [](char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-'; });
}

/// Numeric identifiers compare by value; leading zeros are allowed, so their digits may exceed 64 bits.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // For "000" the search finds nothing, and the minimum strips the whole text, so it equals "0".
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  // Without leading zeros the longer number is the larger: "007" becomes "7" and comes before
  // "10". At equal length, text order is numeric order.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

// Numbers come before words, so "1" is below "alpha". Mixed identifiers compare as text, which
// puts "rc10" below "rc9".
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.size() > kMaxVersionBytes) return std::nullopt;
  // Cut before the dash is looked for, as metadata may hold one: "1.0.0+a-b" has no pre-release.
  text = text.substr(0, text.find('+'));

  std::string_view core = text;
  std::optional<std::string_view> pre;
  // Only the first dash divides, so "1.0.0-x-y" has the single identifier "x-y".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    core = text.substr(0, dash);
    pre = text.substr(dash + 1);
  }

  const auto numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  ReleaseVersion version;
  std::uint64_t* const slots[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto number = core_number(numbers[i]);
    if (!number) return std::nullopt;
    *slots[i] = *number;
  }
  if (pre) {
    for (const std::string_view identifier : split(*pre, '.')) {
      if (!is_identifier(identifier)) return std::nullopt;
      version.pre.emplace_back(identifier);
    }
  }
  return version;
}

// "1.0.0-01" and "1.0.0-1" rank equal here, though `operator==` tells them apart.
std::strong_ordering compare_release_versions(const ReleaseVersion& a, const ReleaseVersion& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0) {
    return order;
  }
  // True ranks above false, so 1.0.0, with no identifiers, comes out above 1.0.0-rc.1.
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() <=> b.pre.empty();
  const std::size_t common = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifiers(a.pre[i], b.pre[i]); order != 0) return order;
  }
  // When all shared identifiers are equal, the shorter list is lower: 1.0.0-rc comes before
  // 1.0.0-rc.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace qm::ui::update
