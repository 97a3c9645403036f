/*
 * Defines one small struct for each kind of failure and joins them in the variant DaeError, which
 * DaeResult carries in place of a value. Code can tell failures apart by type, and fmt_dae_error
 * makes the message from the fields.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "base/result.h"

// Why a COLLADA text could not be read or written. Each path names a place in the document, as /COLLADA/asset/unit.
namespace qm {

struct DaeTooLarge {
  std::uint64_t size;
  std::uint64_t limit;
};
struct DaeNotUtf8 {
  std::uint64_t offset;
};
struct DaeXml {
  std::uint64_t position;
  std::string message;
};
struct DaeTruncated {
  std::string path;
};
struct DaeNoRoot {};
struct DaeWrongRoot {
  std::string name;
};
struct DaeElementNesting {
  std::string path;
  std::uint64_t limit;
};
struct DaeLimitExceeded {
  std::string path;
  std::string what;
  std::uint64_t limit;
};
struct DaeInvalidNumber {
  std::string path;
  std::string text;
};
// Also covers finite values beyond a reader's bound, such as a unit meter of 1e13.
struct DaeNotFinite {
  std::string path;
  std::string what;
};
struct DaeCountMismatch {
  std::string path;
  // For a list that ends in part of a group, this is the length of its whole groups: 7 indices in
  // tuples of 3 give 6.
  std::uint64_t expected;
  std::uint64_t found;
};
struct DaeIndexOutOfRange {
  std::string path;
  std::uint64_t index;
  // Indices run from 0 to length - 1.
  std::uint64_t length;
};
struct DaeMissing {
  std::string path;
  std::string what;
};
struct DaeUnresolvedReference {
  std::string path;
  std::string reference;
};
struct DaeInstanceNodeCycle {
  std::string path;
  std::string node;
};
struct DaeNodeNesting {
  std::string path;
  std::uint64_t limit;
};
struct DaeOther {
  std::string path;
  std::string message;
};

using DaeError = std::variant<DaeTooLarge, DaeNotUtf8, DaeXml, DaeTruncated, DaeNoRoot, DaeWrongRoot, DaeElementNesting,
                              DaeLimitExceeded, DaeInvalidNumber, DaeNotFinite, DaeCountMismatch, DaeIndexOutOfRange,
                              DaeMissing, DaeUnresolvedReference, DaeInstanceNodeCycle, DaeNodeNesting, DaeOther>;

// Without an argument it reports success or failure alone.
template <class T = void>
using DaeResult = Result<T, DaeError>;

/// The message of an error, as users see it after "COLLADA: ".
std::string fmt_dae_error(const DaeError& error);

}  // namespace qm
