#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/cmd/design/plan.h"
#include "json/fwd.h"

// What a proposal would cost: euros, VAT excluded, supplied and installed, as a low and a high figure.
namespace qm::design {

struct UnitPrice {
  std::string unit;  ///< "m2", "m", "m3", "each" or "step".
  double low = 0;
  double high = 0;
  bool operator==(const UnitPrice&) const = default;
};

/// By item id.
using PriceTable = std::map<std::string, UnitPrice, std::less<>>;

/// Whether `id` is one of the priced items.
bool is_price_item(std::string_view id);

/// Whether [low, high] may stand for an item.
bool price_bounds_hold(double low, double high);

/// The default prices, with the stored overrides that hold (an object of id to [low, high]) laid over them.
PriceTable price_table(const Json& overrides);

/// The amount of each item the plan needs.
std::map<std::string, double, std::less<>> plan_quantities(const Plan& plan);

/// {"currency", "low", "high", "items": [{"item", "qty", "unit", "low", "high"}]}, rounded.
Json plan_cost(const Plan& plan, const PriceTable& table);

/// {item: {"unit", "low", "high"}} in item order.
Json price_table_to_json(const PriceTable& table);

}  // namespace qm::design
