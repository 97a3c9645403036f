/*
 * Builds a JSON value from text by recursive descent over a Reader, and writes one by a matching
 * walk over a Writer. Reading errors stay in the Reader instead of ending the descent by
 * themselves, so a value counts only once finish has succeeded. Both written forms share the same
 * walk and differ only in the Layout.
 */
#include "json/json.h"

#include <cstdint>
#include <utility>
#include <variant>

#include "json/reader.h"
#include "json/writer.h"

namespace qm::json {
namespace {

Json read_value(Reader& reader);

Json read_array(Reader& reader) {
  Json::array_t elements;
  reader.open_array();
  while (reader.next_element()) elements.push_back(read_value(reader));
  return Json(std::move(elements));
}

Json read_object(Reader& reader) {
  Json::object_t members;
  reader.open_object();
  while (reader.next_member()) {
    std::string key(reader.key());
    reader.colon();
    // Assigning matters for repeated keys: {"a":1,"a":2} becomes {"a":2}, where a plain insert
    // would keep the 1.
    members.insert_or_assign(std::move(key), read_value(reader));
  }
  return Json(std::move(members));
}

Json read_value(Reader& reader) {
  switch (reader.peek()) {
    case Token::Boolean: return reader.boolean();
    // Each number type the reader tells apart goes into Json as it is, so 1 read as an integer
    // does not turn into a floating number.
    case Token::Number: return std::visit([](auto number) { return Json(number); }, reader.number());
    case Token::String: return std::string(reader.string());
    case Token::Array: return read_array(reader);
    case Token::Object: return read_object(reader);
    case Token::Null:
    case Token::Invalid: break;
  }
  // An invalid token comes here as well, so that asking for null reports it; the null returned is
  // then just a filler.
  reader.null();
  return nullptr;
}

void write_value(Writer& writer, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return writer.boolean(value.get<bool>());
    case Json::value_t::number_integer: return writer.integer(value.get<std::int64_t>());
    // Kept apart from the signed case because values above 9223372036854775807 do not fit
    // std::int64_t.
    case Json::value_t::number_unsigned: return writer.integer(value.get<std::uint64_t>());
    case Json::value_t::number_float: return writer.floating(value.get<double>());
    case Json::value_t::string: return writer.string(value.get_ref<const std::string&>());
    case Json::value_t::array:
      writer.open_array();
      for (const Json& element : value.get_ref<const Json::array_t&>()) {
        writer.element();
        write_value(writer, element);
      }
      return writer.close_array();
    case Json::value_t::object:
      writer.open_object();
      for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
        writer.key(key);
        write_value(writer, member);
      }
      return writer.close_object();
    // Takes null itself, and also the library's binary and discarded kinds, which have no JSON
    // text.
    default: return writer.null();
  }
}

std::string written(const Json& value, Layout layout) {
  Writer writer(layout);
  write_value(writer, value);
  return std::move(writer).take();
}

}  // namespace

Result<Json, Error> parse(std::string_view text) {
  Reader reader(text);
  Json value = read_value(reader);
  // Returns early with the error, dropping whatever part of the value was built.
  QM_TRY(reader.finish());
  return Result<Json, Error>(std::in_place, std::move(value));
}

std::string compact(const Json& value) { return written(value, Layout::Compact); }

std::string pretty(const Json& value) { return written(value, Layout::Pretty); }

}  // namespace qm::json
