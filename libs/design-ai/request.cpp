/*
 * Builds, checks, writes and reads the request for the design service. Building and reading apply
 * no limits; these sit in `validate_design_request`, which the client calls before it posts. A
 * request from elsewhere has to pass through it too before its sizes and numbers can be relied on.
 */
#include "design-ai/request.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/text.h"
#include "json/convert.h"
#include "json/json.h"

namespace qm::design {
namespace {

// The ids and locales are repeated in the messages of `validate_design_request`, and the limit of
// 4 styles there matches the length of this list: change them together.
constexpr std::string_view kStyleIds[]{"modern", "cottage", "natural", "family"};
constexpr std::string_view kLocales[]{"en", "nl", "fr"};
constexpr std::size_t kMaxCorners = 64;
constexpr std::size_t kMaxTrees = 200;
constexpr double kMaxSiteNumber = 100'000;  ///< Metres, square metres, hours or percent.
constexpr std::size_t kMaxDirectionBytes = 20;

// NaN and the infinities fail, which matters because they would be written as null. The sign is
// free, as coordinates may lie on both sides of the origin: -100,000 passes, 100,000.5 doesn't.
bool in_range(double value) { return std::isfinite(value) && std::abs(value) <= kMaxSiteNumber; }

// An empty outline passes; the least number of corners is checked apart from this.
bool points_in_range(const std::vector<PlanPoint>& points) {
  return std::ranges::all_of(points, [](const PlanPoint& p) { return in_range(p[0]) && in_range(p[1]); });
}

bool site_numbers_in_range(const SiteSummary& site) {
  const bool trees = std::ranges::all_of(site.trees, [](const SiteTree& tree) {
    return in_range(tree.at[0]) && in_range(tree.at[1]) && in_range(tree.crown);
  });
  return trees && points_in_range(site.plot) && points_in_range(site.house) &&
         std::ranges::all_of(
             std::initializer_list<double>{site.plot_m2, site.built_m2, site.mean_sun_hours, site.full_sun_share,
                                           site.back_sun_hours, site.front_sun_hours, site.slope_percent},
             in_range);
}

}  // namespace

// The arguments are taken by value and moved on, so a caller that moves them in avoids copies of
// the lists.
Request build_design_request(std::string locale, std::vector<std::string> styles, Brief brief, SiteSummary site) {
  return Request{.version = kContractVersion,
                 .locale = std::move(locale),
                 .styles = std::move(styles),
                 .brief = std::move(brief),
                 .site = std::move(site)};
}

// The rules run in a fixed order and the first broken one gives the message. Counts come before
// `site_numbers_in_range`, so that walk covers at most 128 corners and 200 trees.
std::optional<std::string> validate_design_request(const Request& request) {
  if (request.version != kContractVersion) {
    return fmt::format("contract version {} (this server speaks {})", request.version, kContractVersion);
  }
  const bool styles_known = std::ranges::all_of(request.styles, [](const std::string& style) {
    return std::ranges::find(kStyleIds, style) != std::end(kStyleIds);
  });
  // The test for an empty list is needed because `all_of` is true for one.
  if (request.styles.empty() || request.styles.size() > 4 || !styles_known) {
    return "styles: one or more of modern, cottage, natural, family";
  }
  if (std::ranges::find(kLocales, request.locale) == std::end(kLocales)) return "locale: en, nl or fr";
  // Wishes set through `apply_brief_changes` are already cut to this length, but a brief read from
  // text can carry longer ones, and these are refused here, not cut.
  if (char_count(request.brief.wishes) > kMaxWishesChars) return "wishes too long";
  const SiteSummary& site = request.site;
  // The plot needs at least a triangle, while the house may have no corners at all.
  if (site.plot.size() < 3 || site.plot.size() > kMaxCorners || site.house.size() > kMaxCorners ||
      site.trees.size() > kMaxTrees) {
    return "site: plot outline of 3 to 64 corners, at most 200 trees";
  }
  if (!site_numbers_in_range(site)) return "site: numbers out of range";
  // Just the length is held: "south-east" takes 10 of the 20 bytes, and an empty word passes.
  for (const std::string* word : {&site.garden_faces, &site.y_axis_points, &site.slope_falls}) {
    if (word->size() > kMaxDirectionBytes) return "site: directions are words";
  }
  return std::nullopt;
}

Json request_to_value(const Request& request) { return json::to_value(request); }

// Checks shape, not content: a request with version 2 is read without complaint and is refused by
// `validate_design_request`.
Result<Request, std::string> read_design_request(const Json& value) {
  auto request = json::from_value<Request>(value);
  if (!request) return fail(request.error().text());
  return *std::move(request);
}

}  // namespace qm::design
