/*
 * Reads and writes attribute values, whose type is chosen by the JSON token alone, and the map
 * from owners to their dictionaries.
 */
#include "io/records/attributes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/overloaded.h"

namespace qm::json {
namespace {

// Whole numbers become signed 64-bit where they fit: 9223372036854775807 stays an integer, and one
// more becomes a double. Other alternatives keep their type.
AttrValue attribute_number(const Number& number) {
  return std::visit(Overloaded{
                        [](std::uint64_t whole) {
                          return std::in_range<std::int64_t>(whole) ? AttrValue{static_cast<std::int64_t>(whole)}
                                                                    : AttrValue{static_cast<double>(whole)};
                        },
                        [](auto other) { return AttrValue{other}; },
                    },
                    number);
}

}  // namespace

void Codec<AttrValue>::read(Reader& reader, AttrValue& value) {
  switch (reader.peek()) {
    case Token::Boolean: value = {reader.boolean()}; break;
    case Token::Number: value = attribute_number(reader.number()); break;
    case Token::String: value = {std::string(reader.string())}; break;
    case Token::Array: value = {read_new<AttrValue::List>(reader)}; break;
    // Null and objects end up here; the value is skipped before the failure is reported.
    default: reader.skip(); reader.fail("data did not match any variant of untagged enum AttrValue");
  }
}

void Codec<AttrValue>::write(Writer& writer, const AttrValue& value) {
  // Qualified because a plain write would find this codec's own function.
  std::visit([&](const auto& held) { json::write(writer, held); }, value.value);
}

void Codec<Attributes>::read(Reader& reader, Attributes& attributes) {
  // Cleared first, so that entries held before the read do not mix with the new ones.
  attributes = {};
  read_text_map<AttributeDictionaries>(reader, [&](const std::string& owner, AttributeDictionaries dictionaries) {
    attributes.insert(owner, std::move(dictionaries));
  });
}

void Codec<Attributes>::write(Writer& writer, const Attributes& attributes) { write_text_map(writer, attributes); }

}  // namespace qm::json
