#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/words.h"

// Where a site lies, and the plan box of what is asked about it. Coordinates are metres in the projected grid of the
// region's services, x east and y north.
namespace qm::geo {

enum class Region : std::uint8_t {
  BeFlanders,  ///< Belgium, in Belgian Lambert 72 (EPSG:31370).
  Nl,          ///< The Netherlands, in RD New (EPSG:28992).
  Fr,          ///< France, in Lambert 93 (EPSG:2154).
};

/// The region named by a word that users type ("France", " be-brussels "), in any ASCII case; none for any other.
std::optional<Region> parse_region(std::string_view text);

/// The plan box of an area request.
struct SiteBox {
  double min_x = 0;
  double min_y = 0;
  double max_x = 0;
  double max_y = 0;

  bool operator==(const SiteBox&) const = default;
};

/// The longest side of a box that any service is asked about, in metres.
inline constexpr double kMaxSiteSide = 1000;

/// Whether the box is finite, and wider and deeper than 0 and at most `kMaxSiteSide`.
bool site_box_ok(const SiteBox& box);

}  // namespace qm::geo

template <>
struct qm::Words<qm::geo::Region> {
  static constexpr Word<geo::Region> table[]{
      {geo::Region::BeFlanders, "be-flanders"}, {geo::Region::Nl, "nl"}, {geo::Region::Fr, "fr"}};
};
