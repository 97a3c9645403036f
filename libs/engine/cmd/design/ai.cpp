/*
 * Gathers what a design request needs to know about the plan, and keeps the advice that comes
 * back. design_ai_request joins the language, the wanted styles, the stored brief and a rounded
 * summary of the site, validates the result and returns it as a value; it sends nothing itself.
 * design_advice clears, stores or reports advice, and storing also applies the advised changes to
 * the brief. Advice is held as text on the whole model and is parsed and checked again each time
 * it is read, so the writer and the reader here must agree on its format.
 */
#include "engine/cmd/design/ai.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/args.h"
#include "engine/cmd/design/dictionary.h"
#include "engine/cmd/design/family.h"
#include "engine/cmd/design/palette.h"
#include "engine/cmd/design/plan_geometry.h"
#include "engine/cmd/design/site.h"
#include "engine/references.h"
#include "engine/session.h"
#include "geom/outline_shaping.h"
#include "geom/polygon.h"
#include "geom/vec.h"
#include "json/json.h"
#include "json/text.h"

namespace qm::design {
namespace {

// Serves both as the default for a request and as the list of styles accepted when advice is read.
const std::vector<std::string> kAllStyles{"modern", "cottage", "natural", "family"};

// `per_unit` is the number of steps in one unit: 10 keeps one decimal and 100 keeps two, so
// round_to(3.14159, 10) is 3.1.
double round_to(double value, double per_unit) { return std::round(value * per_unit) / per_unit; }

// Keeps an outline short for the request: it is simplified first, and whatever still lies beyond
// 64 points is dropped from the end. Simplifying first makes that cut rarer.
std::vector<PlanPoint> summary_ring(std::span<const Vec2> ring) {
  std::vector<PlanPoint> points;
  for (const Vec2& p : simplify_ring(ring, 0.3)) {
    if (points.size() == 64) break;
    points.push_back({round_to(p.x, 10), round_to(p.y, 10)});
  }
  return points;
}

// Turns a direction in site coordinates into one of eight compass words. The vector goes from the
// site's axes to the model's, is then turned by the north angle, and its bearing picks the word. A
// vector of practically no length gives an empty text.
std::string bearing_word(const Session& session, const DesignSite& site, Vec2 v) {
  static constexpr std::string_view kWords[]{"north", "north-east", "east", "south-east",
                                             "south", "south-west", "west", "north-west"};
  const Vec2 m = site.frame.x_axis * v.x + site.frame.y_axis * v.y;
  const double north = session.model.rendering.location.north_angle;
  const double a = std::isfinite(north) ? north * std::numbers::pi / 180 : 0.0;
  // With a north angle of 90, the vector (1, 0) gives east 0 and up 1, so the model's x axis reads
  // as north.
  const double east = m.x * std::cos(a) - m.y * std::sin(a);
  const double up = m.x * std::sin(a) + m.y * std::cos(a);
  if (std::sqrt(east * east + up * up) < 1e-9) return {};
  // Passing east before up makes the angle start at north and grow towards the east, as a compass
  // bearing does. atan2 also returns negative angles, which the next step lifts into 0 to 360.
  double bearing = std::fmod(to_degrees(std::atan2(east, up)), 360.0);
  if (bearing < 0) bearing += 360;
  // Adding 22.5 centres each 45 degree sector on its word. A bearing of 350 gives 372.5 / 45,
  // rounded down to 8, and the remainder brings it back to 0, north; without it the index would
  // pass the end of the table.
  const auto index = static_cast<std::size_t>(std::floor((bearing + 22.5) / 45)) % 8;
  return std::string(kWords[index]);
}

// Text that is absent, too long or not valid JSON counts as no advice, not as an error. The rest
// goes through the same reader as fresh advice, against the brief as it is now.
std::optional<Advice> read_kept_advice(const Session& session) {
  const std::string* text = design_text(session.model, WholeModel{}, "advice");
  if (!text || text->size() > kMaxStoredAdviceBytes) return std::nullopt;
  const auto value = json::parse(*text);
  if (!value) return std::nullopt;
  return read_design_advice(*value, kAllStyles, stored_brief(session.model)).advice;
}

}  // namespace

// The object is put together by hand, with each text passed through the JSON writer so that quotes
// and line breaks in it are escaped. read_kept_advice parses this again, so the key names must
// stay those that read_design_advice understands.
std::string advice_to_text(const Advice& advice) {
  std::string text = R"({"brief_changes":)" + json::compact(advice.brief_changes) + R"(,"summary":)" +
                     json::compact(Json(advice.summary)) + R"(,"styles":[)";
  for (std::size_t i = 0; i < advice.styles.size(); ++i) {
    const StyleAdvice& style = advice.styles[i];
    if (i > 0) text += ",";
    text += R"({"style":)" + json::compact(Json(style.style)) + R"(,"explanation":)" +
            json::compact(Json(style.explanation)) + R"(,"tuning":)" + json::to_text(style.tuning) + "}";
  }
  return text + R"(],"model":)" + json::compact(Json(advice.model)) + "}";
}

std::optional<Advice> stored_design_advice(const Session& session) { return read_kept_advice(session); }

// Compares the style's word, and the first matching entry wins if a style occurs twice.
std::optional<StyleAdvice> advice_for_style(const Session& session, DesignStyle style) {
  const std::optional<Advice> advice = stored_design_advice(session);
  if (!advice) return std::nullopt;
  for (const StyleAdvice& entry : advice->styles)
    if (entry.style == word_of(style)) return entry;
  return std::nullopt;
}

SiteSummary site_summary(const Session& session, const DesignSite& site) {
  SiteSummary summary;
  summary.plot = summary_ring(site.plot);
  // The absolute value makes the result independent of the direction in which the plot's outline
  // runs.
  summary.plot_m2 = site.plot.empty() ? 0 : round_to(std::abs(polygon_area_2d(site.plot)), 10);
  if (site.house) summary.house = summary_ring(*site.house);
  summary.built_m2 = round_to(outline_area(site.built), 10);
  if (const auto wall = terrace_wall(site)) summary.garden_faces = bearing_word(session, site, wall->normal);
  summary.y_axis_points = bearing_word(session, site, {0, 1});
  for (const DesignTree& tree : site.trees) {
    if (summary.trees.size() == 200) break;
    summary.trees.push_back({{round_to(tree.at.x, 10), round_to(tree.at.y, 10)}, round_to(tree.crown, 10), tree.kept});
  }

  // Street distances, and the house's nearest corner among them.
  const SiteGrid& grid = site.grid;
  const std::optional<StreetFrame> street = street_frame(site);
  // Without a street each point has depth 0. No garden cell can then be nearer than the house, and
  // the whole garden counts as back.
  const auto depth = [&](Vec2 q) { return street ? street->depth(q) : 0.0; };
  std::optional<double> house_depth;
  if (site.house)
    for (const Vec2& corner : *site.house) {
      const double d = depth(corner);
      // Corners without a usable depth are skipped, because a NaN would spoil the minimum. If none
      // is usable, the depth stays empty and there is no front garden.
      if (!std::isnan(d)) house_depth = house_depth ? std::min(*house_depth, d) : d;
    }

  double all = 0, front = 0, back = 0;
  std::size_t n = 0, sunny = 0, n_front = 0, n_back = 0;
  for (std::size_t k = 0; k < grid.inside.size(); ++k) {
    if (!grid.garden_cell(k)) continue;
    const double sun = grid.sun(k);
    const Vec2 c = grid.centre(k);
    ++n;
    all += sun;
    // The size test covers a grid whose sun hours are shorter than its cells: a cell without a
    // value is not counted as sunny. Six hours or more is full sun.
    if (k < grid.sun_hours.size() && grid.sun_hours[k] >= 6.0) ++sunny;
    // Front means nearer to the street than the house's nearest corner. With that corner at depth
    // 5, a cell at 3 is front, and cells at 5 or 8 are back, including those beside the house.
    if (house_depth && depth(c) < *house_depth) {
      front += sun;
      ++n_front;
    } else {
      back += sun;
      ++n_back;
    }
  }
  // A garden part without cells gets 0 instead of a division by zero.
  const auto mean = [](double sum, std::size_t count) { return count > 0 ? sum / static_cast<double>(count) : 0.0; };
  summary.mean_sun_hours = round_to(mean(all, n), 10);
  summary.full_sun_share = n > 0 ? round_to(static_cast<double>(sunny) / static_cast<double>(n), 100) : 0;
  summary.back_sun_hours = round_to(mean(back, n_back), 10);
  summary.front_sun_hours = round_to(mean(front, n_front), 10);

  const Vec2 gradient = ground_gradient(grid);
  // The length of the gradient as a percentage: (0.03, 0.04) gives 5.
  const double slope = std::sqrt(gradient.x * gradient.x + gradient.y * gradient.y) * 100;
  summary.slope_percent = round_to(slope, 10);
  // The gradient points uphill, so it is negated to name the side the ground falls to. Below one
  // percent no side is named.
  if (slope >= 1) summary.slope_falls = bearing_word(session, site, {-gradient.x, -gradient.y});
  if (session.model.rendering.location.is_set) {
    const double latitude = std::round(session.model.rendering.location.latitude);
    // Converting a double outside the integer's range is undefined in C++, hence the clamp. NaN
    // passes through a clamp unchanged and so needs its own test.
    summary.latitude_deg =
        std::isnan(latitude) ? 0 : static_cast<std::int32_t>(std::clamp(latitude, -2147483648.0, 2147483647.0));
  }
  return summary;
}

// Arguments are checked before the site is worked out. A missing or null `styles` means all of
// them, while one unknown entry refuses the whole request instead of being dropped.
CommandResult design_ai_request(Session& session, const Args& args) {
  const std::optional<std::string> locale = QM_TRY(args.optional_text("locale"));
  if (locale && *locale != "en" && *locale != "nl" && *locale != "fr") return args.invalid("`locale`: en, nl or fr");
  std::vector<std::string> styles = kAllStyles;
  if (const Json* given = args.find("styles"); given && !given->is_null()) {
    if (!given->is_array()) return args.invalid("`styles` must be a list, got {}", value_preview(*given));
    styles.clear();
    for (const Json& element : *given) {
      const std::optional<DesignStyle> style =
          element.is_string() ? parse_design_style(element.get<std::string>()) : std::nullopt;
      if (!style) return args.invalid("`styles`: {} is not a style", value_preview(element));
      styles.emplace_back(word_of(*style));
    }
  }
  const DesignSite site = QM_TRY(design_site(session, kDesignAiRequestCommand));
  Request request = build_design_request(locale.value_or("en"), std::move(styles), stored_brief(session.model),
                                         site_summary(session, site));
  if (const auto problem = validate_design_request(request)) return args.invalid("{}", *problem);
  return request_to_value(request);
}

// The first matching case decides: `clear` set to true, then an `advice` object, and otherwise the
// stored advice is reported, or null if there is none.
CommandResult design_advice(Session& session, const Args& args) {
  const Json& values = args.values();
  if (values.is_object() && values.contains("clear") && values.at("clear") == Json(true)) {
    QM_TRY(store_design_value(session, WholeModel{}, "advice", std::nullopt));
    return Json{{"cleared", true}};
  }
  if (values.is_object() && values.contains("advice") && values.at("advice").is_object()) {
    const Brief brief = stored_brief(session.model);
    ReadAdvice read = read_design_advice(values.at("advice"), kAllStyles, brief);
    // Advice without content is refused here, before it could replace what is stored.
    if (read.advice.styles.empty() && read.advice.brief_changes.empty())
      return args.invalid("`advice` has no styles and no wishes");
    // The changes are worked out on a copy of the brief before either text is stored, so a refused
    // change leaves both the stored brief and the stored advice as they were.
    auto changed = apply_brief_changes(brief, read.advice.brief_changes);
    if (!changed) return args.invalid("{}", changed.error());
    QM_TRY(store_design_text(session, WholeModel{}, "brief", brief_to_text(*changed)));
    QM_TRY(store_design_text(session, WholeModel{}, "advice", advice_to_text(read.advice)));
    return Json{{"advice", advice_to_value(read.advice)}, {"notes", read.notes}, {"brief", brief_to_value(*changed)}};
  }
  const std::optional<Advice> kept = stored_design_advice(session);
  return Json{{"advice", kept ? advice_to_value(*kept) : Json(nullptr)}};
}

}  // namespace qm::design
