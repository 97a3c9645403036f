#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "json/codec.h"
#include "json/error.h"

/// Anything with a JSON form, straight to and from text.
namespace qm::json {

template <class T>
Result<T, Error> from_text(std::string_view text, Origin origin = Origin::Text) {
  Reader reader(text, origin);
  T value = read_new<T>(reader);
  QM_TRY(reader.finish());
  return value;
}

/// The text of `value`, with the keys of its records in the order of their tables.
template <class T>
std::string to_text(const T& value, Layout layout = Layout::Compact) {
  Writer writer(layout);
  json::write(writer, value);
  return std::move(writer).take();
}

}  // namespace qm::json
