/*
 * Turns the region argument into a value or a refusal, stops a command while the session's online
 * switch is off, and writes an address hit as JSON. An absent region counts as success with
 * nothing in it, so a caller that needs one must check for that itself.
 */
#include "engine/cmd/site_map/site_args.h"

#include "base/text.h"
#include "base/words.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {

EngineResult<std::optional<geo::Region>> arg_region(const Args& args) {
  const auto text = QM_TRY(args.optional_text("region"));
  if (!text) return std::nullopt;
  const auto region = geo::parse_region(*text);
  if (!region) return args.invalid("unknown region `{}` (be-flanders, nl or fr)", first_chars(*text, 20));
  return region;
}

EngineResult<> require_online_services(const Session& session, const Args& args) {
  if (session.online_services) return {};
  return args.invalid("online map services are turned off (Preferences \u25b8 Files \u25b8 Online map services)");
}

Json address_hit_to_json(const geo::AddressHit& hit) {
  return {{"label", hit.label},
          {"region", word_of(hit.region)},
          {"latitude", number_to_json(hit.latitude)},
          {"longitude", number_to_json(hit.longitude)},
          {"x", number_to_json(hit.x)},
          {"y", number_to_json(hit.y)}};
}

}  // namespace qm
