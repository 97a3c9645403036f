#pragma once

#include <optional>
#include <string>

#include "design-ai/advice.h"
#include "design-ai/request.h"
#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"
#include "engine/error.h"

// The AI designer's side of the model: what it would be sent, and the advice it gave, kept and followed.
namespace qm {
class Args;
struct Session;
}  // namespace qm

namespace qm::design {

/// The longest kept advice that is read, in bytes.
inline constexpr std::size_t kMaxStoredAdviceBytes = 262'143;

CommandResult design_ai_request(Session& session, const Args& args);
CommandResult design_advice(Session& session, const Args& args);

/// The advice kept in the model, read again; none when there is none or it does not read.
std::optional<Advice> stored_design_advice(const Session& session);

/// The kept advice's first entry for the style.
std::optional<StyleAdvice> advice_for_style(const Session& session, DesignStyle style);

/// The advice as it is kept: compact JSON, members in declared order.
std::string advice_to_text(const Advice& advice);

/// The site in the plot's own metres and in words, without an address.
SiteSummary site_summary(const Session& session, const DesignSite& site);

}  // namespace qm::design
