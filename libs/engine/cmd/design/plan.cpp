/*
 * Gives the plan's enum values the words a user reads, and carries a whole plan to and from JSON.
 * Both JSON directions follow the field tables that stand beside the records in the header, so a
 * new member is neither read nor written until its record's table lists it.
 */
#include "engine/cmd/design/plan.h"

#include "json/convert.h"
#include "json/json.h"

namespace qm::design {

std::string_view style_label(DesignStyle style) {
  switch (style) {
    case DesignStyle::Modern: return "Modern";
    case DesignStyle::Cottage: return "Cottage";
    case DesignStyle::Natural: return "Natural";
    case DesignStyle::Family: return "Family";
  }
  QM_UNREACHABLE();
}

std::string_view element_label(ElementKind kind) {
  // The enumerator's value is the index, so the entries must keep the order of `ElementKind`:
  // `Coping` has the value 13 and finds "Pool surround". A kind inserted in the enum needs its
  // label at the same place here, or the labels after it shift.
  static constexpr std::string_view kLabels[]{"Terrace",
                                              "Evening seat",
                                              "Lawn",
                                              "Drive",
                                              "Meadow",
                                              "Path",
                                              "Gravel garden",
                                              "Planting bed",
                                              "Kitchen garden",
                                              "Raised bed",
                                              "Pond",
                                              "Swimming pool",
                                              "Natural swimming pond",
                                              "Pool surround",
                                              "Shed",
                                              "Compost",
                                              "Greenhouse",
                                              "Play area",
                                              "Outdoor kitchen",
                                              "Fire pit"};
  return kLabels[static_cast<std::size_t>(kind)];
}

Result<Plan, std::string> plan_from_json(std::string_view text) {
  auto plan = json::from_text<Plan>(text);
  if (!plan) return fail(plan.error().text());
  return *std::move(plan);
}

Json plan_to_json(const Plan& plan) { return json::to_value(plan); }

}  // namespace qm::design
