/*
 * Turns a DaeError into one line of English for the user. The variant is matched by alternative,
 * and each lambda formats the fields that its own struct carries. Messages about a place in the
 * document begin with its path, except the one for a truncated text, which names the unclosed
 * element further on.
 */
#include "dae/error.h"

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/text.h"

namespace qm {

std::string fmt_dae_error(const DaeError& error) {
  // There is no catch-all lambda, so a new alternative of DaeError needs one here too. Bad
  // numbers, references and node names pass through quoted_text, as they are text taken from the
  // document.
  return match(
      error,
      [](const DaeTooLarge& e) { return fmt::format("input is too large ({} bytes, limit {})", e.size, e.limit); },
      [](const DaeNotUtf8& e) { return fmt::format("input is not valid UTF-8 (at byte {})", e.offset); },
      [](const DaeXml& e) { return fmt::format("XML error at byte {}: {}", e.position, e.message); },
      [](const DaeTruncated& e) { return fmt::format("document is truncated: {} is not closed", e.path); },
      [](const DaeNoRoot&) { return std::string("document has no root element"); },
      [](const DaeWrongRoot& e) { return fmt::format("root element is <{}>, expected <COLLADA>", e.name); },
      [](const DaeElementNesting& e) { return fmt::format("{}: element nesting deeper than {}", e.path, e.limit); },
      [](const DaeLimitExceeded& e) { return fmt::format("{}: {} exceeds the limit of {}", e.path, e.what, e.limit); },
      [](const DaeInvalidNumber& e) { return fmt::format("{}: invalid number {}", e.path, quoted_text(e.text)); },
      [](const DaeNotFinite& e) { return fmt::format("{}: value {} is not finite or out of range", e.path, e.what); },
      [](const DaeCountMismatch& e) {
        // An array that states 9 values but lists 8 reads "expected 9, found 8".
        return fmt::format("{}: count mismatch: expected {}, found {}", e.path, e.expected, e.found);
      },
      [](const DaeIndexOutOfRange& e) {
        // The length is shown beside the index because index 8 of length 8 already fails.
        return fmt::format("{}: index {} out of range (length {})", e.path, e.index, e.length);
      },
      [](const DaeMissing& e) { return fmt::format("{}: missing {}", e.path, e.what); },
      [](const DaeUnresolvedReference& e) {
        return fmt::format("{}: unresolved reference {}", e.path, quoted_text(e.reference));
      },
      [](const DaeInstanceNodeCycle& e) {
        return fmt::format("{}: instance_node cycle through node {}", e.path, quoted_text(e.node));
      },
      [](const DaeNodeNesting& e) { return fmt::format("{}: nesting deeper than {}", e.path, e.limit); },
      [](const DaeOther& e) { return fmt::format("{}: {}", e.path, e.message); });
}

}  // namespace qm
