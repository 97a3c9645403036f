#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design-ai/advice.h"
#include "design-ai/request.h"

// The client of the AI design service: one request, one answer, no state kept between calls.
namespace qm::design {

/// There is no public design service: an address must be set for the AI designer to be reached.
inline constexpr std::string_view kDefaultServiceAddress = "";

struct AdviceReply {
  Advice advice;
  std::vector<std::string> notes;          ///< Of reading the advice.
  std::optional<std::uint64_t> remaining;  ///< Further requests the service grants, when it says so.
};

/// The body that is posted: {"request": ...} as compact JSON with sorted keys.
std::string advice_request_body(const Request& request);

/// Validates `request`, posts it to `base_address` + "/api/design/v1/advice" and reads the answer. Blocks for at most
/// 150 s. Plain http is let through only to 127.0.0.1 or localhost.
Result<AdviceReply, std::string> request_design_advice(std::string_view base_address, std::string_view version,
                                                       const Request& request);

}  // namespace qm::design
