#pragma once

#include "json/codec.h"
#include "model/core/attribute.h"

// The JSON forms of attribute dictionaries.
namespace qm::json {

/// A value has no tag: its JSON kind says what it is, and 5 stays apart from 5.0.
template <>
struct Codec<AttrValue> {
  static void read(Reader& reader, AttrValue& value);
  static void write(Writer& writer, const AttrValue& value);
};

template <>
struct Codec<Attributes> {
  static void read(Reader& reader, Attributes& attributes);
  static void write(Writer& writer, const Attributes& attributes);
};

}  // namespace qm::json
