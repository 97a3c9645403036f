#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "design-ai/brief.h"

// The one message sent to the AI design service: what is wanted, for which site.
namespace qm::design {

/// Plan coordinates in metres, in the frame of the design site.
using PlanPoint = std::array<double, 2>;

struct SiteTree {
  PlanPoint at{};
  double crown = 0;  ///< Radius, metres.
  bool kept = false;

  bool operator==(const SiteTree&) const = default;
};

/// The site in numbers and words. Directions are "north", "south-east" ... or empty.
struct SiteSummary {
  std::vector<PlanPoint> plot;
  double plot_m2 = 0;
  std::vector<PlanPoint> house;
  double built_m2 = 0;
  std::string garden_faces;
  std::string y_axis_points;
  std::vector<SiteTree> trees;
  double mean_sun_hours = 0;
  double full_sun_share = 0;  ///< A fraction of 1.
  double back_sun_hours = 0;
  double front_sun_hours = 0;
  double slope_percent = 0;
  std::string slope_falls;                   ///< Empty on nearly level ground.
  std::optional<std::int32_t> latitude_deg;  ///< None without a geographic location.

  bool operator==(const SiteSummary&) const = default;
};

inline constexpr std::uint32_t kContractVersion = 1;

struct Request {
  std::uint32_t version = kContractVersion;
  std::string locale;               ///< "en", "nl" or "fr".
  std::vector<std::string> styles;  ///< "modern", "cottage", "natural", "family".
  Brief brief;
  SiteSummary site;

  bool operator==(const Request&) const = default;
};

Request build_design_request(std::string locale, std::vector<std::string> styles, Brief brief, SiteSummary site);

/// The message of the first rule the request breaks, or none.
std::optional<std::string> validate_design_request(const Request& request);

/// An object with sorted keys; numbers that are not finite are null.
Json request_to_value(const Request& request);

/// Reads a request as the design commands answer it: every member of the request and of a tree is required, the
/// brief's and the summary's take their defaults.
Result<Request, std::string> read_design_request(const Json& value);

}  // namespace qm::design

namespace qm {

template <>
struct json::Record<design::SiteTree> {
  using T = design::SiteTree;
  static constexpr std::string_view name = "SiteTree";
  static constexpr std::tuple fields{required("at", &T::at), required("crown", &T::crown), required("kept", &T::kept)};
};

template <>
struct json::Record<design::SiteSummary> {
  using S = design::SiteSummary;
  static constexpr std::string_view name = "SiteSummary";
  static constexpr std::tuple fields{defaulted("plot", &S::plot),
                                     defaulted("plot_m2", &S::plot_m2),
                                     defaulted("house", &S::house),
                                     defaulted("built_m2", &S::built_m2),
                                     defaulted("garden_faces", &S::garden_faces),
                                     defaulted("y_axis_points", &S::y_axis_points),
                                     defaulted("trees", &S::trees),
                                     defaulted("mean_sun_hours", &S::mean_sun_hours),
                                     defaulted("full_sun_share", &S::full_sun_share),
                                     defaulted("back_sun_hours", &S::back_sun_hours),
                                     defaulted("front_sun_hours", &S::front_sun_hours),
                                     defaulted("slope_percent", &S::slope_percent),
                                     defaulted("slope_falls", &S::slope_falls),
                                     defaulted("latitude_deg", &S::latitude_deg)};
};

template <>
struct json::Record<design::Request> {
  using R = design::Request;
  static constexpr std::string_view name = "Request";
  static constexpr std::tuple fields{required("version", &R::version), required("locale", &R::locale),
                                     required("styles", &R::styles), required("brief", &R::brief),
                                     required("site", &R::site)};
};

}  // namespace qm
