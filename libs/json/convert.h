#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/check.h"
#include "base/result.h"
#include "json/codec.h"
#include "json/error.h"
#include "json/json.h"

/// Anything with a JSON form, to and from text and values. One table serves both: a value is read through its text.
namespace qm::json {

template <class T>
Result<T, Error> from_text(std::string_view text, Origin origin = Origin::Text) {
  Reader reader(text, origin);
  T value = read_new<T>(reader);
  QM_TRY(reader.finish());
  return value;
}

/// Keys are visited in byte order, and the error has no position.
template <class T>
Result<T, Error> from_value(const Json& value) {
  return from_text<T>(compact(value), Origin::Value);
}

/// The text of `value`, with the keys of its records in the order of their tables.
template <class T>
std::string to_text(const T& value, Layout layout = Layout::Compact) {
  Writer writer(layout);
  json::write(writer, value);
  return std::move(writer).take();
}

template <class T>
Json to_value(const T& value) {
  Result<Json, Error> parsed = parse(to_text(value));
  QM_CHECK(parsed.has_value());
  return *std::move(parsed);
}

}  // namespace qm::json
