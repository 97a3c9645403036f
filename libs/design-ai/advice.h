#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-ai/brief.h"
#include "json/record.h"

// What the AI design service advises, read so that nothing in it is trusted.
namespace qm::design {

/// How a style is tuned; the plan maker keeps a style's own choice where a member is at its default.
struct Tuning {
  double terrace_scale = 1.0;
  double border_scale = 1.0;
  double path_width = 0.0;  ///< Metres: 0, or 0.8 to 1.6.
  std::int32_t feature_trees = -1;
  std::string hedge;  ///< A plant id of the type hedge, or empty.
  std::vector<std::string> trees;
  std::vector<std::string> shrubs;
  std::vector<std::string> perennials;  ///< Perennials, grasses and ground cover.

  bool operator==(const Tuning&) const = default;
};

struct StyleAdvice {
  std::string style;
  std::string explanation;
  Tuning tuning;

  bool operator==(const StyleAdvice&) const = default;
};

struct Advice {
  Json brief_changes = Json::object();  ///< Member name to value, those that could be taken.
  std::string summary;
  std::vector<StyleAdvice> styles;  ///< At most one for each style asked for, in the order of the answer.
  std::string model;

  bool operator==(const Advice&) const = default;
};

struct ReadAdvice {
  Advice advice;
  std::vector<std::string> notes;  ///< What was dropped or changed, for the user.
};

/// Reads advice against the styles that were asked for and the brief that was sent. Never fails.
ReadAdvice read_design_advice(const Json& advice, const std::vector<std::string>& styles, const Brief& brief);

/// The form that reads back through `read_design_advice` into the same advice.
Json advice_to_value(const Advice& advice);

}  // namespace qm::design

/// The stored form, as a design plan keeps it: every member may be left out.
template <>
struct qm::json::Record<qm::design::Tuning> {
  using T = design::Tuning;
  static constexpr std::string_view name = "Tuning";
  static constexpr std::tuple fields{defaulted("terrace_scale", &T::terrace_scale),
                                     defaulted("border_scale", &T::border_scale),
                                     defaulted("path_width", &T::path_width),
                                     defaulted("feature_trees", &T::feature_trees),
                                     defaulted("hedge", &T::hedge),
                                     defaulted("trees", &T::trees),
                                     defaulted("shrubs", &T::shrubs),
                                     defaulted("perennials", &T::perennials)};
};
