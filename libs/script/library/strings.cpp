/*
 * Gives scripts their text functions: measuring, searching, cutting, splitting, padding and
 * changing case. Texts are held as UTF-8 bytes while scripts count in characters, so bodies that
 * take positions either decode to char32_t and join the result back, or convert with char_index
 * and byte_offset. The helpers in the anonymous namespace do the shared work, and register_strings
 * binds them to names and parameter types. Functions that change a string build the new text first
 * and hand it to set_text, so one that fails on a size limit leaves the string as it was.
 */
#include <functional>

#include "base/text.h"
#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

// Encodes the chosen characters back to UTF-8. It stops at the end of `chars` when `length` runs
// past it, and a `start` at or past the end gives an empty text.
std::string join(const std::u32string& chars, std::size_t start, std::size_t length) {
  std::string text;
  for (std::size_t i = start; i < start + length && i < chars.size(); ++i) append_char(text, chars[i]);
  return text;
}

// Lets one registered body serve both a string and a character argument, by turning the character
// into its UTF-8 text. Anything else goes to as_string, so the parameter types have to rule it out
// first.
std::string needle(const Value& v) { return v.is(Type::Char) ? char_text(v.as_char()) : v.as_string(); }

// The character index at byte offset `offset` of `text`.
std::int64_t char_index(std::string_view text, std::size_t offset) {
  // The inverse of byte_offset when the offset is at a character boundary. In "héllo" the first
  // "l" is at byte 3, since "é" takes two bytes; the bytes before it hold 2 characters, so the
  // index is 2.
  return static_cast<std::int64_t>(char_count(text.substr(0, offset)));
}

// The byte offset of character `index`, or the size when the text is shorter.
std::size_t byte_offset(std::string_view text, std::size_t index) {
  std::string_view rest = text;
  // take_char cuts one character off the front of `rest`, so the bytes gone from it are the
  // offset. For "héllo" and index 2, 3 of the 6 bytes are left, which gives 6 - 3 = 3.
  for (std::size_t i = 0; i < index && !rest.empty(); ++i) take_char(rest);
  return text.size() - rest.size();
}

// The characters of `text` that `pick` chooses, given how many there are, as an array.
Out chars_in(CallContext& context, std::string_view text, const std::function<Span(std::size_t)>& pick) {
  // The callers can't place their span before the character count is known, so they pass a
  // function. It runs only here, before this function returns, which is why they may capture their
  // locals by reference.
  const Span span = pick(char_count(text));
  // A limit of 0 means no limit. The test comes before the reserve, so a span that is too long
  // fails before any room is taken for it.
  const std::uint64_t limit = context.engine().limits.max_array_items;
  if (limit != 0 && span.length > limit) {
    return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Size of array/BLOB"});
  }
  // The span counts characters while substr needs bytes. byte_offset never goes past the size, so
  // substr can't throw here.
  std::string_view rest = text.substr(byte_offset(text, span.start));
  Array chars;
  chars.reserve(span.length);
  for (std::size_t i = 0; i < span.length && !rest.empty(); ++i) chars.emplace_back(take_char(rest));
  return Value(std::move(chars));
}

// Searches in bytes but takes and returns character indexes, with -1 for not found. For "l" in
// "héllo" from 0, the match is at byte 3 and the result is 2.
Out index_from(const std::string& text, const std::string& find, std::int64_t start) {
  const std::u32string chars = decode_utf8(text);
  const Span span = clamp_span(start, static_cast<std::int64_t>(chars.size()), chars.size());
  // Without this, an empty needle would be found at the very end of the text. An empty text goes
  // on to the search, so that an empty needle is still found in it at 0.
  if (start >= static_cast<std::int64_t>(chars.size()) && !chars.empty()) return Value(std::int64_t{-1});
  const std::size_t from = byte_offset(text, span.start);
  // A byte search is enough for valid UTF-8: the first byte of a character never looks like a
  // later one, so a match can't begin inside a character.
  const std::size_t found = text.find(find, from);
  if (found == std::string::npos) return Value(std::int64_t{-1});
  return Value(char_index(text, found));
}

// Stands for no limit on the pieces: no array grows large enough to make the `more` test in the
// split functions fail.
constexpr std::int64_t kAllSegments = std::numeric_limits<std::int64_t>::max();

// At most `segments` pieces (one when it is below 1), the last one holding the rest of the text.
Array split_on(const std::string& text, const std::string& separator, std::int64_t segments) {
  if (segments <= 1) return Array{Value(text)};
  // The added 1 keeps a place for the rest of the text, which is pushed after the loop. Splitting
  // "a,b,c" into 2 takes "a" and then stops, as 1 + 1 is not below 2, and "b,c" becomes the last
  // piece.
  const auto more = [&](const Array& pieces) { return static_cast<std::int64_t>(pieces.size()) + 1 < segments; };
  // An empty separator is found before each character and at the end: an empty piece, then one for each character.
  Array pieces;
  if (separator.empty()) {
    // This piece counts towards `segments` as well: "abc" in 3 pieces gives "", "a" and "bc".
    pieces.emplace_back(std::string());
    std::string_view rest = text;
    while (more(pieces) && !rest.empty()) pieces.emplace_back(char_text(take_char(rest)));
    // Holds what the limit left over. When all characters were taken it is empty, so "ab" without
    // a limit gives "", "a", "b" and "".
    pieces.emplace_back(std::string(rest));
    return pieces;
  }
  std::size_t from = 0;
  while (more(pieces)) {
    const std::size_t found = text.find(separator, from);
    if (found == std::string::npos) break;
    pieces.emplace_back(text.substr(from, found - from));
    // Going on after the whole separator keeps matches from overlapping: "aaa" split on "aa" gives
    // "" and "a".
    from = found + separator.size();
  }
  // Pushed even when nothing is left, so a text that ends in a separator gets an empty last piece,
  // and a text without one comes back whole.
  pieces.emplace_back(text.substr(from));
  return pieces;
}

// The same from the end: the last piece first, and the last one holding the start of the text.
Array split_from_end(const std::string& text, const std::string& separator, std::int64_t segments) {
  if (segments <= 1) return Array{Value(text)};
  const auto more = [&](const Array& pieces) { return static_cast<std::int64_t>(pieces.size()) + 1 < segments; };
  Array pieces;
  // `end` is the byte just past the part not yet split. It only moves down, and everything from it
  // on is already in `pieces` or was a separator.
  std::size_t end = text.size();
  if (separator.empty()) {
    pieces.emplace_back(std::string());
    while (more(pieces) && end > 0) {
      // Steps back over UTF-8 continuation bytes, which have the form 10xxxxxx, to the first byte
      // of the character. For "é", the bytes C3 A9, it starts at A9 and moves to C3, so the
      // character stays in one piece.
      std::size_t start = end - 1;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
      pieces.emplace_back(text.substr(start, end - start));
      end = start;
    }
    pieces.emplace_back(text.substr(0, end));
    return pieces;
  }
  // The size test keeps the unsigned subtraction below from wrapping round once the part left is
  // shorter than the separator.
  while (more(pieces) && end >= separator.size()) {
    // rfind takes the last place where a match may start, so the separator's size is taken off to
    // make the match end by `end`. For "a,b,c" in 2 pieces, end is 5 and the search from 4 finds
    // 3: the piece is "c", end becomes 3, and "a,b" is left.
    const std::size_t found = text.rfind(separator, end - separator.size());
    if (found == std::string::npos) break;
    pieces.emplace_back(text.substr(found + separator.size(), end - found - separator.size()));
    end = found;
  }
  pieces.emplace_back(text.substr(0, end));
  return pieces;
}

// Stores the new text in the script's own variable through the first argument and returns an empty
// value. `text` is taken by value, so it no longer depends on the string being replaced.
Out set_text(Args a, std::string text) {
  *a[0] = Value(std::move(text));
  return Value();
}

}  // namespace

// Each body gets the call's `context` and its arguments `a`. The registrations that end in `true`
// are those whose body writes to a[0]; keep the two in step when adding a function.
void register_strings(Engine& e) {
  // `len` counts characters and `bytes` counts UTF-8 bytes, so "é" has a len of 1 and 2 bytes.
  // Each is registered as a function and as a getter with the same result.
  e.register_fn(
      "len", {P::String}, NATIVE { return Value(static_cast<std::int64_t>(char_count(string_arg(a, 0)))); });
  e.register_getter(
      "len", P::String, NATIVE { return Value(static_cast<std::int64_t>(char_count(string_arg(a, 0)))); });
  e.register_fn(
      "bytes", {P::String}, NATIVE { return Value(static_cast<std::int64_t>(string_arg(a, 0).size())); });
  e.register_getter(
      "bytes", P::String, NATIVE { return Value(static_cast<std::int64_t>(string_arg(a, 0).size())); });
  e.register_fn(
      "is_empty", {P::String}, NATIVE { return Value(string_arg(a, 0).empty()); });
  e.register_getter(
      "is_empty", P::String, NATIVE { return Value(string_arg(a, 0).empty()); });
  // Registers each search once for a string and once for a character; needle turns either into
  // text, so the bodies are the same.
  for (const P kind : {P::String, P::Char}) {
    e.register_fn(
        "contains", {P::String, kind},
        NATIVE { return Value(string_arg(a, 0).find(needle(arg(a, 1))) != std::string::npos); });
    e.register_fn(
        "index_of", {P::String, kind}, NATIVE { return index_from(string_arg(a, 0), needle(arg(a, 1)), 0); });
    e.register_fn(
        "index_of", {P::String, kind, P::Int},
        NATIVE { return index_from(string_arg(a, 0), needle(arg(a, 1)), int_arg(a, 2)); });
    // An empty needle is skipped, because it would be found again and again without the text
    // getting shorter.
    e.register_fn(
        "remove", {P::String, kind},
        NATIVE {
          std::string text = string_arg(a, 0);
          const std::string find = needle(arg(a, 1));
          if (!find.empty()) {
            // The search goes on at the cut, not from the start, so a match that begins before the
            // cut is not seen: removing "ab" from "aabb" leaves "ab". The `-` operator on two
            // strings starts over each time and leaves "".
            for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at))
              text.erase(at, find.size());
          }
          return set_text(a, std::move(text));
        },
        true);
    for (const P with : {P::String, P::Char}) {
      e.register_fn(
          "replace", {P::String, kind, with},
          NATIVE {
            std::string text = string_arg(a, 0);
            const std::string find = needle(arg(a, 1)), by = needle(arg(a, 2));
            if (!find.empty()) {
              // The result is built in a second string and the search goes on after each match in
              // the old one, so replacement text is never searched. Replacing "a" with "aa" in
              // "a-b" therefore ends, with "aa-b". An empty needle is skipped, as `from` would
              // never move.
              std::string out;
              std::size_t from = 0;
              for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
                out.append(text, from, at - from);
                out += by;
                from = at + find.size();
              }
              out.append(text, from);
              text = std::move(out);
            }
            return set_text(a, std::move(text));
          },
          true);
    }
  }
  e.register_fn(
      "starts_with", {P::String, P::String}, NATIVE { return Value(string_arg(a, 0).starts_with(string_arg(a, 1))); });
  e.register_fn(
      "ends_with", {P::String, P::String}, NATIVE { return Value(string_arg(a, 0).ends_with(string_arg(a, 1))); });
  // Decodes first, so that the start and length count characters and a cut can't fall inside one.
  e.register_fn(
      "sub_string", {P::String, P::Int, P::Int}, NATIVE {
        const std::u32string chars = decode_utf8(string_arg(a, 0));
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), chars.size());
        return Value(join(chars, span.start, span.length));
      });
  // Without a length, the whole character count is passed: no part of the text can be longer, so
  // the span reaches to the end.
  e.register_fn(
      "sub_string", {P::String, P::Int}, NATIVE {
        const std::u32string chars = decode_utf8(string_arg(a, 0));
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(chars.size()), chars.size());
        return Value(join(chars, span.start, span.length));
      });
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "sub_string", {P::String, range}, NATIVE {
          const std::u32string chars = decode_utf8(string_arg(a, 0));
          const Span span = range_span(arg(a, 1), chars.size());
          return Value(join(chars, span.start, span.length));
        });
    // Chooses the same span as sub_string does, but keeps it as the variable's new text instead of
    // returning it.
    e.register_fn(
        "crop", {P::String, range},
        NATIVE {
          const std::u32string chars = decode_utf8(string_arg(a, 0));
          const Span span = range_span(arg(a, 1), chars.size());
          return set_text(a, join(chars, span.start, span.length));
        },
        true);
  }
  e.register_fn(
      "crop", {P::String, P::Int, P::Int},
      NATIVE {
        const std::u32string chars = decode_utf8(string_arg(a, 0));
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), chars.size());
        return set_text(a, join(chars, span.start, span.length));
      },
      true);
  e.register_fn(
      "crop", {P::String, P::Int},
      NATIVE {
        const std::u32string chars = decode_utf8(string_arg(a, 0));
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(chars.size()), chars.size());
        return set_text(a, join(chars, span.start, span.length));
      },
      true);
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size and keep everything. A count beyond the text makes byte_offset return the size, so the
  // text stays whole.
  e.register_fn(
      "truncate", {P::String, P::Int},
      NATIVE {
        const std::string& text = string_arg(a, 0);
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        return set_text(a, text.substr(0, byte_offset(text, static_cast<std::size_t>(keep))));
      },
      true);
  e.register_fn(
      "trim", {P::String}, NATIVE { return set_text(a, std::string(qm::trim(string_arg(a, 0)))); }, true);
  e.register_fn(
      "clear", {P::String}, NATIVE { return set_text(a, std::string()); }, true);
  e.register_fn(
      "to_upper", {P::String}, NATIVE { return Value(qm::to_upper(string_arg(a, 0))); });
  e.register_fn(
      "to_lower", {P::String}, NATIVE { return Value(qm::to_lower(string_arg(a, 0))); });
  e.register_fn(
      "make_upper", {P::String}, NATIVE { return set_text(a, qm::to_upper(string_arg(a, 0))); }, true);
  e.register_fn(
      "make_lower", {P::String}, NATIVE { return set_text(a, qm::to_lower(string_arg(a, 0))); }, true);
  for (const bool upper : {true, false}) {
    const auto changed = [upper](const Value& c) {
      // The case functions work on strings, so the character goes through one. Only the first
      // character of the result is kept, as a character value can't hold more, and an empty result
      // gives back the old character.
      const std::string text = upper ? qm::to_upper(char_text(c.as_char())) : qm::to_lower(char_text(c.as_char()));
      std::string_view rest = text;
      return rest.empty() ? c : Value(take_char(rest));
    };
    e.register_fn(upper ? "to_upper" : "to_lower", {P::Char},
                  [changed](CallContext&, Args a) -> Out { return changed(arg(a, 0)); });
    e.register_fn(
        upper ? "make_upper" : "make_lower", {P::Char},
        [changed](CallContext&, Args a) -> Out {
          a[0]->cell() = changed(arg(a, 0));
          return Value();
        },
        true);
  }
  // Pads at the end up to `want` characters, so "ab" to 5 with '-' is "ab---". A text that is
  // already long enough, or a negative `want`, changes nothing.
  e.register_fn(
      "pad", {P::String, P::Int, P::Char},
      NATIVE {
        std::string text = string_arg(a, 0);
        const std::int64_t want = int_arg(a, 1);
        const std::uint64_t limit = context.engine().limits.max_string_bytes;
        std::int64_t have = static_cast<std::int64_t>(char_count(text));
        const std::string piece = char_text(arg(a, 2).as_char());
        while (have < want) {
          // `want` counts characters but the limit counts bytes, so the size is tested before each
          // addition. This also stops a huge `want` early, and the variable keeps its old text
          // because only a copy has grown.
          if (limit != 0 && text.size() + piece.size() > limit) {
            return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Length of string"});
          }
          text += piece;
          ++have;
        }
        return set_text(a, std::move(text));
      },
      true);
  // Repeats the piece and may cut its last copy short: "ab" padded to 5 with "xy" is "abxyx". An
  // empty piece would never reach the length, so the loop is not entered and the text stays as it
  // is.
  e.register_fn(
      "pad", {P::String, P::Int, P::String},
      NATIVE {
        std::string text = string_arg(a, 0);
        const std::int64_t want = int_arg(a, 1);
        const std::string& piece = string_arg(a, 2);
        const std::uint64_t limit = context.engine().limits.max_string_bytes;
        std::int64_t have = static_cast<std::int64_t>(char_count(text));
        const std::u32string chars = decode_utf8(piece);
        while (have < want && !chars.empty()) {
          for (const char32_t c : chars) {
            if (have >= want) break;
            append_char(text, c);
            ++have;
          }
          // Tested once after each copy of the piece, so the local text may pass the limit by up
          // to one copy before the call fails.
          if (limit != 0 && text.size() > limit) {
            return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Length of string"});
          }
        }
        return set_text(a, std::move(text));
      },
      true);
  e.register_fn(
      "split", {P::String}, NATIVE {
        Array pieces;
        for (const std::string_view word : split_words(string_arg(a, 0))) pieces.emplace_back(std::string(word));
        return Value(std::move(pieces));
      });
  for (const P kind : {P::String, P::Char}) {
    e.register_fn(
        "split", {P::String, kind},
        NATIVE { return Value(split_on(string_arg(a, 0), needle(arg(a, 1)), kAllSegments)); });
    e.register_fn(
        "split", {P::String, kind, P::Int},
        NATIVE { return Value(split_on(string_arg(a, 0), needle(arg(a, 1)), int_arg(a, 2))); });
    e.register_fn(
        "split_rev", {P::String, kind},
        NATIVE { return Value(split_from_end(string_arg(a, 0), needle(arg(a, 1)), kAllSegments)); });
    e.register_fn(
        "split_rev", {P::String, kind, P::Int},
        NATIVE { return Value(split_from_end(string_arg(a, 0), needle(arg(a, 1)), int_arg(a, 2))); });
  }
  // Cuts at a character index instead of a separator. There are always two pieces, either of which
  // may be empty, and joined they give the text again.
  e.register_fn(
      "split", {P::String, P::Int}, NATIVE {
        const std::string& text = string_arg(a, 0);
        const std::u32string chars = decode_utf8(text);
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(chars.size()), chars.size());
        const std::size_t at = byte_offset(text, span.start);
        return Value(Array{Value(text.substr(0, at)), Value(text.substr(at))});
      });
  auto chars_of = NATIVE {
    return chars_in(context, string_arg(a, 0), [](std::size_t n) { return Span{0, n}; });
  };
  e.register_fn("chars", {P::String}, chars_of);
  e.register_getter("chars", P::String, chars_of);
  e.register_fn("to_chars", {P::String}, chars_of);
  // INT64_MAX stands for "to the end"; clamp_span cuts it down to the characters there are.
  e.register_fn(
      "chars", {P::String, P::Int}, NATIVE {
        const std::int64_t from = int_arg(a, 1);
        return chars_in(context, string_arg(a, 0), [&](std::size_t n) { return clamp_span(from, INT64_MAX, n); });
      });
  e.register_fn(
      "chars", {P::String, P::Int, P::Int}, NATIVE {
        const std::int64_t from = int_arg(a, 1), length = int_arg(a, 2);
        return chars_in(context, string_arg(a, 0), [&](std::size_t n) { return clamp_span(from, length, n); });
      });
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "chars", {P::String, range}, NATIVE {
          const Value& picked = arg(a, 1);
          return chars_in(context, string_arg(a, 0), [&](std::size_t n) { return range_span(picked, n); });
        });
  }
  // A negative index counts from the end: in "abc", -1 becomes 2 and gives 'c', while -4 becomes
  // -1 and gives an empty value instead of an error.
  e.register_fn(
      "get", {P::String, P::Int}, NATIVE {
        const std::u32string chars = decode_utf8(string_arg(a, 0));
        std::int64_t index = int_arg(a, 1);
        if (index < 0) index += static_cast<std::int64_t>(chars.size());
        if (index < 0 || index >= static_cast<std::int64_t>(chars.size())) return Value();
        return Value(chars[static_cast<std::size_t>(index)]);
      });
  // Indexes work as in `get`, and one outside the text changes nothing. The text is decoded and
  // joined again because the new character may take a different number of bytes.
  e.register_fn(
      "set", {P::String, P::Int, P::Char},
      NATIVE {
        std::u32string chars = decode_utf8(string_arg(a, 0));
        std::int64_t index = int_arg(a, 1);
        if (index < 0) index += static_cast<std::int64_t>(chars.size());
        if (index < 0 || index >= static_cast<std::int64_t>(chars.size())) return Value();
        chars[static_cast<std::size_t>(index)] = arg(a, 2).as_char();
        return set_text(a, join(chars, 0, chars.size()));
      },
      true);
  e.register_fn(
      "pop", {P::String},
      NATIVE {
        std::u32string chars = decode_utf8(string_arg(a, 0));
        if (chars.empty()) return Value();
        const char32_t last = chars.back();
        chars.pop_back();
        set_text(a, join(chars, 0, chars.size()));
        return Value(last);
      },
      true);
  // Takes the last n characters off and returns them in their order: 2 from "abcde" returns "de"
  // and leaves "abc". The count is held between 0 and the length, so the subtraction below can't
  // wrap.
  e.register_fn(
      "pop", {P::String, P::Int},
      NATIVE {
        std::u32string chars = decode_utf8(string_arg(a, 0));
        const std::size_t n = static_cast<std::size_t>(
            std::clamp<std::int64_t>(int_arg(a, 1), 0, static_cast<std::int64_t>(chars.size())));
        std::string tail = join(chars, chars.size() - n, n);
        set_text(a, join(chars, 0, chars.size() - n));
        return Value(std::move(tail));
      },
      true);
  // Strings are added as they are, blobs are read as UTF-8 text, and other values use their
  // display form, which is empty when it would pass the limit.
  e.register_fn(
      "append", {P::String, P::Any},
      NATIVE {
        const Value& tail = arg(a, 1);
        const std::uint64_t limit = context.engine().limits.max_string_bytes;
        const std::optional<std::string> shown =
            tail.is(Type::String) ? tail.as_string()
            : tail.is(Type::Blob) ? lossy_utf8(std::string_view(reinterpret_cast<const char*>(tail.as_blob().data()),
                                                                tail.as_blob().size()))
                                  : tail.display(limit);
        if (!shown) return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Length of string"});
        std::string text = string_arg(a, 0) + *shown;
        if (limit != 0 && text.size() > limit) {
          // Tests the joined size too, since two parts can each be within the limit and still pass
          // it together.
          return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Length of string"});
        }
        return set_text(a, std::move(text));
      },
      true);
  e.register_fn(
      "to_blob", {P::String}, NATIVE {
        const std::string& text = string_arg(a, 0);
        return Value::blob(Blob(text.begin(), text.end()));
      });
}

}  // namespace qm::script::library
