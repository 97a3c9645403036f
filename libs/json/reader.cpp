/*
 * Moves one cursor, `next_`, over a JSON text and gives the caller its structure and literals,
 * holding besides the place only a nesting budget and a flag for a bracket just opened. A
 * container is opened, then `next_element` or `next_member` is asked before each item and closes
 * it at the end. Failures all go through `fail_at`, which sends the cursor to the end of the text,
 * so that later reads find nothing and loops stop. Where text may be given back, its line breaks
 * are counted first, since error positions are worked out from them.
 */
#include "json/reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "base/check.h"
#include "base/number_text.h"
#include "base/text.h"
#include "base/touch_pages.h"

namespace qm::json {
namespace {

constexpr std::string_view kEndInList = "EOF while parsing a list";
constexpr std::string_view kEndInObject = "EOF while parsing an object";

std::string describe(const Number& number) {
  if (const auto* floating = std::get_if<double>(&number)) {
    return fmt::format("floating point `{}`", float_text(*floating));
  }
  // The lambda is also instantiated for `double`, but a floating number has already returned
  // above.
  return std::visit([](auto integer) { return fmt::format("integer `{}`", integer); }, number);
}

}  // namespace

Reader::Reader(std::string_view text, Origin origin)
    : begin_(text.data()),
      next_(begin_),
      end_(begin_ + text.size()),
      unreleased_(begin_),
      line_of_unreleased_(begin_),
      origin_(origin) {}

void Reader::allow_release(std::span<char> text) {
  // Offsets from `begin_` are applied to `releasable_`, so both must name the same memory.
  QM_CHECK(text.data() == begin_ && text.data() + text.size() == end_);
  releasable_ = text.data();
}

LineBreaks line_breaks(const char* from, const char* to) {
  LineBreaks breaks;
  // After a break in the last byte the remaining length is 0, `memchr` finds nothing and the loop
  // ends.
  while (const void* found = std::memchr(from, '\n', static_cast<std::size_t>(to - from))) {
    breaks.last = static_cast<const char*>(found);
    ++breaks.count;
    from = breaks.last + 1;
  }
  return breaks;
}

void LineBreaks::add(const LineBreaks& later) {
  count += later.count;
  // A later stretch without breaks must not wipe out the last break known so far.
  if (later.last) last = later.last;
}

void Reader::release_passed(const char* counted_from, const LineBreaks& counted) {
  // After a failure `next_` stands at the end of the text, not where reading stopped, so it no
  // longer marks what was passed.
  if (!releases_text() || release_pauses_ > 0 || origin_ != Origin::Text || failed()) return;
  QM_CHECK(unreleased_ <= counted_from && counted_from <= next_);
  LineBreaks breaks = line_breaks(unreleased_, counted_from);
  breaks.add(counted);
  released_lines_ += breaks.count;
  if (breaks.last) line_of_unreleased_ = breaks.last + 1;
  // The counting above has to come first: these bytes can no longer be searched for breaks
  // afterwards.
  release_pages(releasable_ + (unreleased_ - begin_), static_cast<std::size_t>(next_ - unreleased_));
  unreleased_ = next_;
}

Result<void, Error> Reader::finish() {
  // After an earlier error the cursor is already at the end, so this adds nothing and the first
  // error is the one returned.
  if (next_byte() != kEnd) fail_ahead("trailing characters");
  if (!error_) return {};
  return std::unexpected(origin_ == Origin::Value ? Error{.message = error_->message} : *error_);
}

Token Reader::peek() {
  switch (const int byte = next_byte()) {
    case 'n': return Token::Null;
    case 't':
    case 'f': return Token::Boolean;
    case '"': return Token::String;
    case '[': return Token::Array;
    case '{': return Token::Object;
    default: return byte == '-' || (byte >= '0' && byte <= '9') ? Token::Number : Token::Invalid;
  }
}

void Reader::null(std::string_view expected) {
  if (next_byte() != 'n') return fail_type(expected);
  literal("null");
}

bool Reader::boolean() {
  switch (next_byte()) {
    case 't': literal("true"); return true;
    case 'f': literal("false"); return false;
    default: fail_type("a boolean"); return false;
  }
}

void Reader::literal(std::string_view word) {
  for (const char letter : word) {
    if (next_ == end_) return fail(kEndInValue);
    // The wrong letter is consumed before the error is raised, so the column names it: `nxll`
    // fails at column 2.
    if (*next_++ != letter) return fail("expected ident");
  }
}

void Reader::open(char bracket, std::string_view expected) {
  if (next_byte() != bracket) return fail_type(expected);
  // The budget starts at 128, so the 127th nested opening leaves 1 and the 128th fails before its
  // bracket is consumed.
  if (--budget_ == 0) return fail_ahead("recursion limit exceeded");
  ++next_;
  just_opened_ = true;
}

void Reader::open_array(std::string_view expected) { open('[', expected); }

void Reader::open_object(std::string_view expected) { open('{', expected); }

inline bool Reader::next_item(char closer) {
  // The flag is cleared by the first call after an opening. When an inner container closes it is
  // therefore false, which is right for the outer one, whose next item needs a comma.
  const bool first = std::exchange(just_opened_, false);
  const int byte = next_byte();
  if (byte == closer) {
    ++next_;
    ++budget_;
    return false;
  }
  if (byte == ',' && !first) {
    ++next_;
    const int following = next_byte();
    if (following != closer && following != kEnd) return true;
    fail_ahead(following == kEnd ? kEndInValue : "trailing comma");
  } else if (byte == kEnd) {
    fail_ahead(closer == ']' ? kEndInList : kEndInObject);
  } else if (first) {
    // The byte is not judged here: in `[,1]` the comma is left for the read of the value, which
    // refuses it.
    return true;
  } else {
    fail_ahead(closer == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
  }
  return false;
}

bool Reader::next_element() { return next_item(']'); }

bool Reader::next_member() {
  if (!next_item('}')) return false;
  // A true result from `next_item` leaves the cursor on a byte that is not white space, so it can
  // be read without a check for the end.
  if (*next_ == '"') return true;
  fail_ahead("key must be a string");
  return false;
}

void Reader::close_array(std::size_t count) {
  if (!next_element()) return;
  if (origin_ == Origin::Text) return fail_ahead("trailing characters");
  // Counts the surplus for the message: with `count` 2 and `[1,2,3,4]` the loop passes 3 and 4 and
  // ends with length 4. If `skip` fails, its error stands and `fail_length` changes nothing.
  std::size_t length = count;
  do {
    skip();
    ++length;
  } while (next_element());
  fail_length(length, origin_ == Origin::Value ? "fewer elements in array"
                                               : count_text(count, "element", "elements") + " in sequence");
}

void Reader::colon() {
  const int byte = next_byte();
  if (byte != ':') return fail_ahead(byte == kEnd ? kEndInObject : "expected `:`");
  ++next_;
}

bool Reader::take_key(std::string_view key) {
  const std::string_view rest(next_, end_);
  // Two quotes and a colon surround the key: `id` needs the 5 bytes `"id":`. The cursor must be on
  // the opening quote. On a mismatch nothing is consumed, so the caller can still read the key
  // with `key` and `colon`.
  const std::size_t length = key.size() + 3;
  if (rest.size() < length || rest[length - 1] != ':' || rest[length - 2] != '"') return false;
  if (!rest.substr(1).starts_with(key)) return false;
  next_ += length;
  return true;
}

void Reader::close_single_member() {
  const int byte = next_byte();
  if (byte != '}') return fail_ahead(byte == kEnd ? kEndInObject : "expected value");
  ++next_;
  // Gives back what `open` took, as `next_item` does when it closes a container.
  ++budget_;
}

void Reader::skip() {
  const int budget = budget_;
  // A stack of the brackets still to come. In `[[1],2]` two are pushed, the inner one is popped
  // after 1, and the outer one after 2.
  std::string closers;
  const auto another_item = [&] {
    if (closers.back() == ']') return next_element();
    if (!next_member()) return false;
    // Key and colon are consumed here so that each round of the loop below starts at a value.
    key();
    colon();
    return true;
  };
  do {
    if (const int byte = next_byte(); byte == '[' || byte == '{') {
      closers += byte == '[' ? ']' : '}';
      ++next_;
      just_opened_ = true;
    } else {
      skip_scalar();
    }
    while (!closers.empty() && !another_item()) closers.pop_back();
    // Openings here bypass `open` and spend nothing, yet `next_item` adds one at each closing;
    // without this the budget would grow.
    budget_ = budget;
  } while (!closers.empty());
}

void Reader::skip_scalar() {
  switch (peek()) {
    case Token::Null: null(); break;
    case Token::Boolean: boolean(); break;
    case Token::Number: pass_number(); break;
    case Token::String: string(); break;
    default: fail_no_value();
  }
}

void Reader::rewind(const Mark& mark) {
  // Going back after an error would let reading start again, so the cursor stays at the end.
  if (failed()) return;
  QM_CHECK(mark.position >= unreleased_);
  next_ = mark.position;
  budget_ = mark.budget;
  just_opened_ = mark.just_opened;
}

Reader Reader::resumed_at(const Mark& mark) const {
  Reader resumed(std::string_view(begin_, end_), origin_);
  resumed.next_ = mark.position;
  resumed.budget_ = mark.budget;
  resumed.just_opened_ = mark.just_opened;
  QM_CHECK(mark.position >= unreleased_);
  // The constructor starts the line count at the beginning of the text, where breaks may have been
  // given back, so the counts so far are carried over. The permission to release is not.
  resumed.unreleased_ = unreleased_;
  resumed.released_lines_ = released_lines_;
  resumed.line_of_unreleased_ = line_of_unreleased_;
  return resumed;
}

void Reader::fail(std::string_view message) { fail_at(next_, message); }

void Reader::fail_ahead(std::string_view message) { fail_at(next_ == end_ ? end_ : next_ + 1, message); }

void Reader::fail_at(const char* position, std::string_view message) {
  // With nothing left to read, every later call fails too and changes nothing.
  next_ = end_;
  if (failed()) return;
  // What was given back is counted once, as it went.
  const std::string_view before(unreleased_, position);
  const std::size_t last_break = before.rfind('\n');
  // If no break lies in the text still held, the line began earlier and its remembered start is
  // used. With `ab\ncd` and a position after `c`, the break is at 2, the line starts at 3 and the
  // column is 1.
  const char* line = last_break == std::string_view::npos ? line_of_unreleased_ : unreleased_ + last_break + 1;
  error_ = Error{
      .message = std::string(message),
      .line = 1 + released_lines_ + static_cast<std::size_t>(std::ranges::count(before, '\n')),
      .column = static_cast<std::size_t>(position - line),
  };
}

void Reader::fail_no_value() { fail_ahead(next_ == end_ ? kEndInValue : "expected value"); }

void Reader::fail_type(std::string_view expected) {
  std::string found;
  // Scalars are consumed, so the error stands after them, while arrays and objects are left unread
  // and it stands before their bracket. A malformed scalar raises its own error first, and that
  // one is kept.
  switch (peek()) {
    case Token::Null:
      null();
      found = origin_ == Origin::SetAside ? "unit value" : "null";
      break;
    case Token::Boolean: found = fmt::format("boolean `{}`", boolean()); break;
    case Token::Number: found = describe(scan_number()); break;
    case Token::String: found = "string " + quoted_text(string()); break;
    case Token::Array: found = "sequence"; break;
    case Token::Object: found = "map"; break;
    case Token::Invalid: return fail_no_value();
  }
  fail(fmt::format("invalid type: {}, expected {}", found, expected));
}

void Reader::fail_number(std::string_view problem, const Number& found, std::string_view expected) {
  fail(fmt::format("{}: {}, expected {}", problem, describe(found), expected));
}

void Reader::fail_length(std::size_t count, std::string_view expected) {
  fail(fmt::format("invalid length {}, expected {}", count, expected));
}

}  // namespace qm::json
