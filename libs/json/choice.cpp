/*
 * Reads choices from a Reader, turning the word that names an alternative into its index in a word
 * list. Both reader classes work in two steps: the constructor reads as far as the word and stores
 * the index, then the caller picks the alternative by it and calls a finish method exactly once
 * for the rest. Errors are reported to the Reader while the code runs on, so the index stays
 * usable after a failure.
 */
#include "json/choice.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace qm::json {
namespace {

// The format supplies the outer backquotes and the separator the inner ones: two words give "`a`
// or `b`", three give "one of `a`, `b`, `c`".
std::string listed(WordList words) {
  if (words.size() <= 2) return fmt::format("`{}`", fmt::join(words, "` or `"));
  return fmt::format("one of `{}`", fmt::join(words, "`, `"));
}

// The 0 returned after a failure is still a valid index as long as the list is not empty, so
// callers can look up a table entry without a check of their own.
std::size_t read_word(Reader& reader, WordList words) {
  const std::string_view word = reader.string("variant identifier");
  const auto found = std::ranges::find(words, word);
  if (found != words.end()) return static_cast<std::size_t>(found - words.begin());
  reader.fail(fmt::format("unknown variant `{}`, expected {}", word, listed(words)));
  return 0;
}

/// Counts the members of the object that comes next, and leaves it unread.
std::size_t count_members(Reader& reader) {
  const Reader::Mark start = reader.mark();
  std::size_t count = 0;
  reader.open_object();
  for (; reader.next_member(); ++count) {
    reader.key();
    reader.colon();
    reader.skip();
  }
  reader.rewind(start);
  return count;
}

}  // namespace

ChoiceReader::ChoiceReader(Reader& reader, WordList words) : reader_(reader) {
  const Token token = reader.peek();
  is_object_ = token == Token::Object;
  if (is_object_) {
    open_object();
    index_ = read_word(reader, words);
    reader.colon();
  } else if (token == Token::String) {
    index_ = read_word(reader, words);
  } else if (reader.origin() == Origin::Text) {
    reader.fail_no_value();
  } else {
    reader.fail_type("string or map");
  }
}

void ChoiceReader::open_object() {
  // Counting first rejects an object with no member or several before its word is looked at. Text
  // is not counted ahead; there an empty object fails below.
  if (reader_.origin() != Origin::Text && count_members(reader_) != 1) {
    return reader_.fail("invalid value: map, expected map with a single key");
  }
  reader_.open_object();
  if (!reader_.next_member()) reader_.fail("expected value");
}

void ChoiceReader::finish_empty() {
  if (!is_object_) return;
  // An empty alternative in object form carries null, as in {"Parallel":null}. Only a value that
  // was set aside may have {} there instead.
  if (reader_.origin() == Origin::SetAside && reader_.peek() == Token::Object && count_members(reader_) == 0) {
    reader_.skip();
  } else {
    reader_.null();
  }
  reader_.close_single_member();
}

void ChoiceReader::fail_without_data(std::string_view expected) {
  reader_.fail(fmt::format("invalid type: unit variant, expected {}", expected));
}

TaggedReader::TaggedReader(Reader& reader, std::string_view name, std::string_view tag, WordList words)
    : reader_(reader) {
  const Token token = reader.peek();
  is_object_ = token == Token::Object;
  if (!is_object_ && token != Token::Array) {
    reader.fail_type(fmt::format("internally tagged enum {}", name));
    return;
  }
  if (is_object_) {
    find_tag(tag, words);
    return;
  }
  reader.open_array();
  if (!reader.next_element()) reader.fail(fmt::format("missing field `{}`", tag));
  index_ = read_tag(words);
}

// Goes through all members even once the tag is found, so that a second tag is noticed. The rewind
// then puts the reader back just inside the opening brace, so finish meets every member again, the
// tag included, wherever it stood.
void TaggedReader::find_tag(std::string_view tag, WordList words) {
  reader_.open_object();
  const Reader::Mark first_member = reader_.mark();
  bool found = false;
  while (reader_.next_member()) {
    const bool is_tag = reader_.key() == tag;
    if (is_tag && std::exchange(found, true)) reader_.fail(fmt::format("duplicate field `{}`", tag));
    reader_.colon();
    if (is_tag) {
      index_ = read_tag(words);
    } else {
      reader_.skip();
    }
  }
  if (!found) reader_.fail(fmt::format("missing field `{}`", tag));
  reader_.rewind(first_member);
}

std::size_t TaggedReader::read_tag(WordList words) {
  if (reader_.origin() != Origin::SetAside || reader_.peek() != Token::Number) return read_word(reader_, words);
  // Reading the number consumes it, so the reader goes back before the tag is read for good. With
  // three words the indices 0 to 2 are accepted; a negative or fractional number goes to
  // read_word, which expects a string.
  const Reader::Mark start = reader_.mark();
  const bool is_index = std::holds_alternative<std::uint64_t>(reader_.number());
  reader_.rewind(start);
  if (!is_index) return read_word(reader_, words);
  return reader_.unsigned_integer(words.size() - 1, fmt::format("variant index 0 <= i < {}", words.size()));
}

void TaggedReader::finish(const RecordShape& shape, void* record) {
  // A named local, so that it lasts until the whole record has been read.
  const SetAside set_aside(reader_);
  is_object_ ? read_members(reader_, shape, record) : read_elements(reader_, shape, record);
}

}  // namespace qm::json
