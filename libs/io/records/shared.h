#pragma once

#include <optional>

#include "json/codec.h"
#include "model/core/shared.h"
#include "model/core/shared_optional.h"

// That a value is shared between copies of a model does not show in its JSON form.
namespace qm::json {

template <class T>
struct Codec<Shared<T>> {
  static void read(Reader& reader, Shared<T>& value) { json::read(reader, value.edit()); }
  static void write(Writer& writer, const Shared<T>& value) { json::write(writer, *value); }
};

template <class T>
struct Codec<SharedOptional<T>> {
  static void read(Reader& reader, SharedOptional<T>& value) { value = read_new<std::optional<T>>(reader); }
  static void write(Writer& writer, const SharedOptional<T>& value) {
    value ? json::write(writer, *value) : writer.null();
  }
};

}  // namespace qm::json
