/*
 * Turns a word typed by a user into a region, and tells whether a site box has a usable size. The
 * two functions are independent and keep no state.
 */
#include "geo/region.h"

#include <cmath>

#include "base/text.h"

namespace qm::geo {

std::optional<Region> parse_region(std::string_view text) {
  static constexpr Word<Region> kNames[]{
      {Region::BeFlanders, "be"},
      {Region::BeFlanders, "belgium"},
      {Region::BeFlanders, "brussel"},
      {Region::BeFlanders, "brussels"},
      {Region::BeFlanders, "bruxelles"},
      {Region::BeFlanders, "flanders"},
      {Region::BeFlanders, "vlaanderen"},
      {Region::BeFlanders, "be-flanders"},
      {Region::BeFlanders, "be-brussels"},
      {Region::Nl, "nl"},
      {Region::Nl, "nederland"},
      {Region::Nl, "netherlands"},
      {Region::Fr, "fr"},
      {Region::Fr, "france"},
      {Region::Fr, "frankrijk"},
  };
  // The comparison below is exact, so spaces and case must go first: " Brussels " becomes
  // "brussels" and matches, while "bruss" gives none.
  const std::string word = ascii_lower(trim(text));
  for (const auto& name : kNames) {
    if (name.text == word) return name.value;
  }
  return std::nullopt;
}

bool site_box_ok(const SiteBox& box) {
  const double width = box.max_x - box.min_x, depth = box.max_y - box.min_y;
  // Corners in the wrong order give a negative side and fail; a side of exactly 1000 m passes.
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) && std::isfinite(box.max_y) &&
         width > 0 && width <= kMaxSiteSide && depth > 0 && depth <= kMaxSiteSide;
}

}  // namespace qm::geo
