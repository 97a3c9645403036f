/*
 * Builds the error for a typed value that cannot be read and puts its kind into words; an invalid
 * text is the one case that is quoted.
 */
#include "engine/entry_error.h"

#include "base/check.h"
#include "base/text.h"

namespace qm {

EntryError EntryError::invalid(std::string_view text) { return {Kind::Invalid, std::string(first_chars(text, 40))}; }

std::string EntryError::message() const {
  switch (kind) {
    case Kind::Empty: return "nothing typed";
    case Kind::TooLong: return "entry too long";
    case Kind::Invalid: return "invalid value: " + excerpt;
    case Kind::OutOfRange: return "value out of range";
  }
  QM_UNREACHABLE();
}

}  // namespace qm
