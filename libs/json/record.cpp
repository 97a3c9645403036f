/*
 * Fills a record from an object or an array by way of a table of fields, each with a key, a read
 * function and a rule on its presence. Objects are matched by key in any order and arrays by
 * position. The `void*` is passed untouched to the read functions, so it must point to the type
 * that the shape describes.
 */
#include "json/record.h"

#include <algorithm>
#include <bitset>
#include <string>

#include <fmt/format.h>

#include "base/text.h"

namespace qm::json {
namespace {

std::string expectation(const RecordShape& shape) {
  return fmt::format("struct {}{}", shape.is_variant() ? "variant " : "", shape.name);
}

std::string array_expectation(const RecordShape& shape) {
  const std::size_t count = shape.fields.size();
  return fmt::format("{} with {}", expectation(shape), count_text(count, "element", "elements"));
}

using FieldSet = std::bitset<RecordShape::kMaxFields>;

/// Reads a key and its colon, and gives the index of its field: the number of fields when there is none.
std::size_t find_field(Reader& reader, const RecordShape& shape, const FieldSet& given) {
  const auto field = std::ranges::find(shape.fields, reader.key(), &RecordShape::Entry::key);
  const auto index = static_cast<std::size_t>(field - shape.fields.begin());
  if (field != shape.fields.end() && given[index]) {
    reader.peek();  // The error stands after any white space.
    reader.fail(fmt::format("duplicate field `{}`", field->key));
  }
  reader.colon();
  return index;
}

}  // namespace

void read_record(Reader& reader, const RecordShape& shape, void* record) {
  switch (reader.peek()) {
    case Token::Object: reader.open_object(); return read_members(reader, shape, record);
    case Token::Array: reader.open_array(); return read_elements(reader, shape, record);
    default: return reader.fail_type(expectation(shape));
  }
}

void read_members(Reader& reader, const RecordShape& shape, void* record) {
  const std::size_t count = shape.fields.size();
  FieldSet given;
  std::size_t likely = 0;  // Our own writer keeps the table's order.
  while (reader.next_member()) {
    // A field already given is not taken this way, so that a repeated key goes to `find_field` and
    // is reported.
    const bool in_order = likely < count && !given[likely] && reader.take_key(shape.fields[likely].key);
    const std::size_t index = in_order ? likely : find_field(reader, shape, given);
    if (index == count) {
      reader.skip();
      continue;
    }
    given[index] = true;
    // With fields a, b, c and members c, a, b, the first two are searched for and b is then
    // guessed rightly.
    likely = index + 1;
    shape.fields[index].read(reader, record);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!given[i] && shape.fields[i].presence == Presence::Required) {
      return reader.fail(fmt::format("missing field `{}`", shape.fields[i].key));
    }
  }
}

void read_elements(Reader& reader, const RecordShape& shape, void* record) {
  const std::size_t count = shape.fields.size();
  std::size_t index = 0;
  // The bound is tested first: with the table full, `next_element` would consume a comma that
  // `close_array` still has to judge.
  for (; index < count && reader.next_element(); ++index) shape.fields[index].read(reader, record);
  if (index == count) return reader.close_array(count);
  // Reached when the array ended early, with `next_element` having closed it already.
  for (; index < count; ++index) {
    const Presence presence = shape.fields[index].presence;
    // A nullable field may be absent from an object but not from an array.
    if (presence == Presence::Required || presence == Presence::Nullable) {
      return reader.fail_length(index, array_expectation(shape));
    }
  }
}

}  // namespace qm::json
