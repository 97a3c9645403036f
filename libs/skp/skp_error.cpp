/*
 * Turns an error into one line of text. The visitor has a lambda for each alternative of
 * `SkpError`, so a new alternative won't compile until it gets its own message here.
 */
#include "skp/skp_error.h"

#include <fmt/format.h>

#include "base/overloaded.h"

namespace qm {

std::string fmt_skp_error(const SkpError& error) {
  return std::visit(
      Overloaded{
          [](const SkpNotSkp&) { return std::string("not a .skp file"); },
          [](const SkpTooNew&) { return std::string(".skp files of the newer ZIP form are not supported yet"); },
          [](const SkpUnexpectedEnd& e) {
            return fmt::format(
                "unexpected end of file at byte {} (needed {} more byte(s)); the file is truncated or damaged", e.at,
                e.needed);
          },
          [](const SkpDamaged& e) { return fmt::format("damaged .skp file at byte {}: {}", e.at, e.message); },
          [](const SkpUnsupported& e) {
            return fmt::format("unsupported .skp content at byte {}: {}", e.at, e.message);
          },
          [](const SkpLimitExceeded& e) {
            // The error carries the limit but not the value that exceeded it, so the message can
            // name only the limit.
            return fmt::format(".skp file at byte {}: {} exceeds the limit of {}", e.at, e.what, e.limit);
          },
      },
      error);
}

}  // namespace qm
