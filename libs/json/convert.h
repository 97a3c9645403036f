#pragma once

#include <utility>

#include "base/check.h"
#include "base/result.h"
#include "json/error.h"
#include "json/json.h"
#include "json/text.h"

/// Anything with a JSON form, to and from values. The way leads through its text, so that one table serves both.
namespace qm::json {

/// Keys are visited in byte order, and the error has no position.
template <class T>
Result<T, Error> from_value(const Json& value) {
  return from_text<T>(compact(value), Origin::Value);
}

template <class T>
Json to_value(const T& value) {
  Result<Json, Error> parsed = parse(to_text(value));
  QM_CHECK(parsed.has_value());
  return *std::move(parsed);
}

}  // namespace qm::json
