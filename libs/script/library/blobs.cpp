/*
 * Gives scripts the functions that make, read and edit BLOBs, and that read or write numbers and
 * text inside them. The registered lambdas take the arguments apart, turn a start and length or a
 * range into a Span, and leave most of the byte work to the small helpers above them. A Span comes
 * from clamp_span or range_span, which fit it to the BLOB's present size, so the helpers index by
 * it without checks of their own. Where a lambda casts an integer to a byte, only its lowest eight
 * bits are kept.
 */
#include <cstring>
#include <functional>
#include <optional>

#include "base/text.h"
#include "script/interpreter.h"
#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

// Turns a size asked for by a script into one that may be allocated, or into a DataTooLarge error.
// A limit of 0 switches off the engine's own bound, but 2^32 bytes stays the ceiling: with limit
// 0, 5000000000 is refused.
Result<std::size_t, ScriptError> blob_size(CallContext& context, std::int64_t size) {
  const std::uint64_t limit = context.engine().limits.max_array_items;
  // Negative sizes must become 0 before the cast below, since -1 as an unsigned number would
  // exceed any limit.
  if (size < 0) size = 0;
  if ((limit != 0 && static_cast<std::uint64_t>(size) > limit) || size > (std::int64_t{1} << 32)) {
    return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Size of array/BLOB"});
  }
  return static_cast<std::size_t>(size);
}

// Needs a span that lies inside `bytes`; an empty span at the very end is fine and gives an empty
// BLOB.
Blob part(const Blob& bytes, Span span) {
  return Blob(bytes.begin() + static_cast<std::ptrdiff_t>(span.start),
              bytes.begin() + static_cast<std::ptrdiff_t>(span.start + span.length));
}

// Writes up to eight bytes of `value` at `span`: its lowest bytes first in little-endian order, its highest first in
// big-endian order, so that fewer than eight bytes hold the leading bytes of either form.
void write_number(Blob& bytes, Span span, std::uint64_t value, bool little) {
  // Capping at eight keeps the shifts below 64. In a longer span the bytes after the eighth stay
  // as they were.
  const std::size_t n = std::min<std::size_t>(span.length, 8);
  // The value 0x0102 in a two-byte span is stored as 02 01 in little-endian order, but as 00 00 in
  // big-endian order, whose first bytes are the top ones of the full 64 bits.
  for (std::size_t i = 0; i < n; ++i)
    bytes[span.start + i] = static_cast<std::uint8_t>(value >> (little ? 8 * i : 56 - 8 * i));
}

// Reads up to eight bytes at `span` as the leading bytes of a little- or big-endian number, the rest zeros.
std::uint64_t read_number(const Blob& bytes, Span span, bool little) {
  // Starting from zero is what fills in the bytes that a short span does not supply.
  std::uint64_t value = 0;
  const std::size_t n = std::min<std::size_t>(span.length, 8);
  // The byte is widened to 64 bits before the shift, as shifting a promoted int by 32 or more is
  // undefined. The bytes 01 02 read as 0x0201 in little-endian order and as 0x0102000000000000 in
  // big-endian order.
  for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{bytes[span.start + i]} << (little ? 8 * i : 56 - 8 * i);
  return value;
}

// Copies the bit pattern rather than converting the number; memcpy does so without breaking the
// aliasing rules. A double must be as wide as the integer, 64 bits.
double float_bits(std::uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The inverse of float_bits, so a float written over eight bytes reads back with the same bits.
std::uint64_t bits_of(double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The bytes of `span` taken out, the rest kept.
Blob take_out(Blob& bytes, Span span) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(span.start);
  // The copy has to be made before the erase, which moves the later bytes down over these and ends
  // the validity of `first`.
  Blob taken(first, first + static_cast<std::ptrdiff_t>(span.length));
  bytes.erase(first, first + static_cast<std::ptrdiff_t>(span.length));
  return taken;
}

// Only the bytes of `span` kept; the others are given back, in their order.
Blob keep_only(Blob& bytes, Span span) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(span.start);
  const auto last = first + static_cast<std::ptrdiff_t>(span.length);
  // Both iterators point into `bytes`, so the parts outside the span are copied before `bytes` is
  // replaced. From 1 2 3 4 5 with start 1 and length 2, `bytes` keeps 2 3 and 1 4 5 is given back.
  Blob rest(bytes.begin(), first);
  rest.insert(rest.end(), last, bytes.end());
  bytes = Blob(first, last);
  return rest;
}

// The bytes of `span` replaced by `replacement`, which the BLOB's size limit bounds.
Out splice(CallContext& context, Value& self, Span span, const Blob& replacement) {
  // The subtraction cannot wrap, as the span lies inside the BLOB. Ten bytes with four replaced by
  // six make 10 - 4 + 6 = 12.
  const std::size_t size = self.as_blob().size() - span.length + replacement.size();
  // A result that is too large leaves here with the error, before any byte has changed.
  QM_TRY(blob_size(context, static_cast<std::int64_t>(size)));
  Blob& bytes = self.blob_mut();
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(span.start);
  // erase returns the position just after the removed bytes, which is where the replacement
  // belongs. `replacement` must not be the very BLOB being edited, because insert may not read
  // from the container it changes.
  bytes.insert(bytes.erase(first, first + static_cast<std::ptrdiff_t>(span.length)), replacement.begin(),
               replacement.end());
  return Value();
}

// Writes the ASCII characters of `text` into `span`, one byte each, skipping the others.
void write_ascii(Blob& bytes, Span span, std::string_view text) {
  // The loop ends when either the text or the span runs out, so it relies on take_char shortening
  // `text` at each call.
  std::size_t at = span.start;
  while (!text.empty() && at < span.start + span.length) {
    const char32_t c = take_char(text);
    // The position moves on only when a byte is stored, so skipped characters leave no gap: "aéb"
    // in a three-byte span writes a and b next to each other and leaves the third byte as it was.
    if (c < 0x80) bytes[at++] = static_cast<std::uint8_t>(c);
  }
}

// Writes the UTF-8 bytes of `text` into `span`, as many as it holds.
void write_utf8(Blob& bytes, Span span, std::string_view text) {
  // The count is in bytes, not characters, so a span of one byte receives just the first of the
  // two bytes of "é". If the text is shorter, the rest of the span keeps its old bytes.
  const std::size_t n = std::min(span.length, text.size());
  std::copy_n(text.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(span.start));
}

// The byte that `pop`, `shift` and `remove` give: 0 when there is none.
Value byte_or_zero(std::optional<std::uint8_t> byte) { return Value(std::int64_t{byte.value_or(0)}); }

}  // namespace

// A trailing `true` marks the functions that change their first argument, the same flag that
// with_span calls `writes`. They reach the bytes through blob_mut, while the others read them
// through as_blob.
void register_blobs(Engine& e) {
  e.register_fn(
      "blob", {}, NATIVE { return Value::blob({}); });
  // blob_size runs first, so an excessive size gives a script error instead of an allocation. A
  // negative size makes an empty BLOB.
  e.register_fn(
      "blob", {P::Int}, NATIVE { return Value::blob(Blob(QM_TRY(blob_size(context, int_arg(a, 0))), 0)); });
  // The fill value wraps to a byte: 300 fills with 44 and -1 with 255.
  e.register_fn(
      "blob", {P::Int, P::Int}, NATIVE {
        return Value::blob(Blob(QM_TRY(blob_size(context, int_arg(a, 0))), static_cast<std::uint8_t>(int_arg(a, 1))));
      });
  e.register_fn(
      "len", {P::Blob}, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_blob().size())); });
  e.register_getter(
      "len", P::Blob, NATIVE { return Value(static_cast<std::int64_t>(arg(a, 0).as_blob().size())); });
  e.register_fn(
      "is_empty", {P::Blob}, NATIVE { return Value(arg(a, 0).as_blob().empty()); });
  e.register_getter(
      "is_empty", P::Blob, NATIVE { return Value(arg(a, 0).as_blob().empty()); });
  // The range test on the number is needed besides the search, because the cast would let 256
  // match a stored 0.
  e.register_fn(
      "contains", {P::Blob, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value(std::find(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(int_arg(a, 1))) != bytes.end() &&
                     int_arg(a, 1) >= 0 && int_arg(a, 1) < 256);
      });
  // `push` and each form of `append` add what `+=` adds: a byte, a BLOB, or the UTF-8 bytes of a character or text.
  for (const auto& [name, tail] : {std::pair{"push", P::Int}, std::pair{"append", P::Int}, std::pair{"append", P::Char},
                                   std::pair{"append", P::String}, std::pair{"append", P::Blob}}) {
    e.register_fn(
        name, {P::Blob, tail},
        NATIVE {
          const Value tail = arg(a, 1);  // held apart, for `b.append(b)`
          append_to_blob(a[0]->blob_mut(), tail);
          return Value();
        },
        true);
  }
  // A negative position counts from the end, and one that is still outside is moved to the nearest
  // end. With three bytes, -1 inserts before the last byte, -9 at the front and 7 at the back.
  e.register_fn(
      "insert", {P::Blob, P::Int, P::Int},
      NATIVE {
        Blob& bytes = a[0]->blob_mut();
        const auto size = static_cast<std::int64_t>(bytes.size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at = std::max<std::int64_t>(0, at + size);
        at = std::min(at, size);
        bytes.insert(bytes.begin() + at, static_cast<std::uint8_t>(int_arg(a, 2)));
        return Value();
      },
      true);
  // The empty case is settled before blob_mut is called, since back() and pop_back() need at least
  // one byte. The 0 given for an empty BLOB looks the same as a stored 0, so scripts that care
  // must test the length.
  e.register_fn(
      "pop", {P::Blob},
      NATIVE {
        if (arg(a, 0).as_blob().empty()) return byte_or_zero(std::nullopt);
        Blob& bytes = a[0]->blob_mut();
        const std::uint8_t last = bytes.back();
        bytes.pop_back();
        return byte_or_zero(last);
      },
      true);
  // Like `pop`, but at the front, where the erase moves all the remaining bytes down by one;
  // emptying a long BLOB this way costs quadratic time.
  e.register_fn(
      "shift", {P::Blob},
      NATIVE {
        if (arg(a, 0).as_blob().empty()) return byte_or_zero(std::nullopt);
        Blob& bytes = a[0]->blob_mut();
        const std::uint8_t first = bytes.front();
        bytes.erase(bytes.begin());
        return byte_or_zero(first);
      },
      true);
  // Unlike `insert`, a position outside the BLOB is not moved to the nearest end: with three
  // bytes, -3 removes the first one, while -4 and 3 remove nothing and give 0.
  e.register_fn(
      "remove", {P::Blob, P::Int},
      NATIVE {
        const auto size = static_cast<std::int64_t>(arg(a, 0).as_blob().size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += size;
        if (at < 0 || at >= size) return byte_or_zero(std::nullopt);
        Blob& bytes = a[0]->blob_mut();
        const std::uint8_t removed = bytes[static_cast<std::size_t>(at)];
        bytes.erase(bytes.begin() + at);
        return byte_or_zero(removed);
      },
      true);
  e.register_fn(
      "clear", {P::Blob},
      NATIVE {
        a[0]->blob_mut().clear();
        return Value();
      },
      true);
  // Only ever shortens. A negative length empties the BLOB, and a length at or above the present
  // size leaves it alone.
  e.register_fn(
      "truncate", {P::Blob, P::Int},
      NATIVE {
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        if (static_cast<std::size_t>(keep) < arg(a, 0).as_blob().size())
          a[0]->blob_mut().resize(static_cast<std::size_t>(keep));
        return Value();
      },
      true);
  // Keeps the end of the BLOB where `truncate` keeps the start. With five bytes and 2 to keep, the
  // span {0, 3} is taken out and the bytes that take_out returns are dropped.
  e.register_fn(
      "chop", {P::Blob, P::Int},
      NATIVE {
        const std::size_t size = arg(a, 0).as_blob().size();
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        if (static_cast<std::size_t>(keep) < size)
          take_out(a[0]->blob_mut(), {0, size - static_cast<std::size_t>(keep)});
        return Value();
      },
      true);
  e.register_fn(
      "reverse", {P::Blob},
      NATIVE {
        Blob& bytes = a[0]->blob_mut();
        std::reverse(bytes.begin(), bytes.end());
        return Value();
      },
      true);
  // Gives the byte as a number from 0 to 255. A position outside the BLOB, counted from either
  // end, gives 0 rather than an error.
  e.register_fn(
      "get", {P::Blob, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += static_cast<std::int64_t>(bytes.size());
        if (at < 0 || at >= static_cast<std::int64_t>(bytes.size())) return Value(std::int64_t{0});
        return Value(std::int64_t{bytes[static_cast<std::size_t>(at)]});
      });
  // A write outside the BLOB is ignored without an error and never makes the BLOB longer.
  e.register_fn(
      "set", {P::Blob, P::Int, P::Int},
      NATIVE {
        const auto size = static_cast<std::int64_t>(arg(a, 0).as_blob().size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += size;
        if (at < 0 || at >= size) return Value();
        a[0]->blob_mut()[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(int_arg(a, 2));
        return Value();
      },
      true);
  // The target size is checked even when the BLOB is already longer, so one above the limit fails
  // in that case too. A smaller target changes nothing.
  e.register_fn(
      "pad", {P::Blob, P::Int, P::Int},
      NATIVE {
        const std::size_t want = QM_TRY(blob_size(context, int_arg(a, 1)));
        if (want > arg(a, 0).as_blob().size()) a[0]->blob_mut().resize(want, static_cast<std::uint8_t>(int_arg(a, 2)));
        return Value();
      },
      true);
  // Passing the whole size as the length means "to the end", as clamp_span cuts it down to what is
  // left: for five bytes, a start of -2 gives {3, 2}.
  e.register_fn(
      "extract", {P::Blob, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value::blob(
            part(bytes, clamp_span(int_arg(a, 1), static_cast<std::int64_t>(bytes.size()), bytes.size())));
      });
  e.register_fn(
      "extract", {P::Blob, P::Int, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value::blob(part(bytes, clamp_span(int_arg(a, 1), int_arg(a, 2), bytes.size())));
      });
  // Here a negative start means the first byte, since range_span does not count from the end as
  // the forms with a start position do.
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "extract", {P::Blob, range}, NATIVE {
          const Blob& bytes = arg(a, 0).as_blob();
          return Value::blob(part(bytes, range_span(arg(a, 1), bytes.size())));
        });
  }
  // Each of these takes a start and a length, or a range, of the BLOB.
  const auto with_span = [&e](std::string_view name, std::vector<P> rest, bool writes,
                              std::function<Out(CallContext&, Args, Span, std::size_t)> fn) {
    // Builds one overload: the BLOB, then the span as one or two parameters, then `rest`. `rest`
    // is copied in rather than moved because it is needed again for the next two overloads.
    const auto register_one = [&](std::vector<P> params, bool by_range) {
      params.insert(params.end(), rest.begin(), rest.end());
      // A range takes up argument 1 alone, a start and length take up 1 and 2, so the next
      // argument is at 2 or 3.
      const std::size_t after = by_range ? 2 : 3;  // the index of the first argument after the span
      e.register_fn(
          name, std::move(params),
          [fn, by_range, after](CallContext& context, Args a) -> Out {
            // The size is read at the time of the call, so the span fits the BLOB as it is when
            // `fn` starts.
            const std::size_t size = arg(a, 0).as_blob().size();
            const Span span = by_range ? range_span(arg(a, 1), size) : clamp_span(int_arg(a, 1), int_arg(a, 2), size);
            return fn(context, a, span, after);
          },
          writes);
    };
    register_one({P::Blob, P::Int, P::Int}, false);
    register_one({P::Blob, P::Range}, true);
    register_one({P::Blob, P::RangeInclusive}, true);
  };
  // `drain` and `retain` are opposites: `drain` gives back the span and keeps the rest, `retain`
  // keeps the span and gives back the rest.
  with_span("drain", {}, true, [](CallContext&, Args a, Span span, std::size_t) -> Out {
    return Value::blob(take_out(a[0]->blob_mut(), span));
  });
  with_span("retain", {}, true, [](CallContext&, Args a, Span span, std::size_t) -> Out {
    return Value::blob(keep_only(a[0]->blob_mut(), span));
  });
  // The replacement gets a Value of its own before the BLOB is changed, which matters when a
  // script splices a BLOB into itself.
  with_span("splice", {P::Blob}, true, [](CallContext& context, Args a, Span span, std::size_t after) -> Out {
    const Value replacement = arg(a, after);
    return splice(context, *a[0], span, replacement.as_blob());
  });
  for (const bool little : {true, false}) {
    // There is no sign extension: the two bytes FF FF in little-endian order give 65535, and only
    // a full eight bytes of FF give -1.
    with_span(little ? "parse_le_int" : "parse_be_int", {}, false,
              [little](CallContext&, Args a, Span span, std::size_t) -> Out {
                return Value(static_cast<std::int64_t>(read_number(arg(a, 0).as_blob(), span, little)));
              });
    // The bytes are taken as the bits of a 64-bit float, with zeros for those left out. In
    // big-endian order the two bytes 3F F0 are enough for 1.0, as they hold its sign, exponent and
    // top fraction bits.
    with_span(little ? "parse_le_float" : "parse_be_float", {}, false,
              [little](CallContext&, Args a, Span span, std::size_t) -> Out {
                return Value(float_bits(read_number(arg(a, 0).as_blob(), span, little)));
              });
    // Integers and floats share one name, and the type of the last argument picks the overload. A
    // float is stored by its bits and is not rounded to an integer.
    with_span(little ? "write_le" : "write_be", {P::Int}, true,
              [little](CallContext&, Args a, Span span, std::size_t after) -> Out {
                write_number(a[0]->blob_mut(), span, static_cast<std::uint64_t>(int_arg(a, after)), little);
                return Value();
              });
    with_span(little ? "write_le" : "write_be", {P::Float}, true,
              [little](CallContext&, Args a, Span span, std::size_t after) -> Out {
                write_number(a[0]->blob_mut(), span, bits_of(float_arg(a, after)), little);
                return Value();
              });
  }
  with_span("write_ascii", {P::String}, true, [](CallContext&, Args a, Span span, std::size_t after) -> Out {
    const std::string text = string_arg(a, after);
    write_ascii(a[0]->blob_mut(), span, text);
    return Value();
  });
  with_span("write_utf8", {P::String}, true, [](CallContext&, Args a, Span span, std::size_t after) -> Out {
    const std::string text = string_arg(a, after);
    write_utf8(a[0]->blob_mut(), span, text);
    return Value();
  });
  // Cuts the BLOB in two at a position that may count from the end: five bytes split at -2 keep
  // three and give back two. The tail is copied out before the resize discards it. At or beyond
  // the end, the tail is empty and the BLOB stays whole.
  e.register_fn(
      "split", {P::Blob, P::Int},
      NATIVE {
        const std::size_t size = arg(a, 0).as_blob().size();
        const Span span = clamp_span(int_arg(a, 1), static_cast<std::int64_t>(size), size);
        Blob& bytes = a[0]->blob_mut();
        Blob tail(bytes.begin() + static_cast<std::ptrdiff_t>(span.start), bytes.end());
        bytes.resize(span.start);
        return Value::blob(std::move(tail));
      },
      true);
  e.register_fn(
      "to_array", {P::Blob}, NATIVE {
        Array items;
        for (const std::uint8_t byte : arg(a, 0).as_blob()) items.emplace_back(std::int64_t{byte});
        return Value(std::move(items));
      });
  // The view is given its length explicitly, so a zero byte does not end the text.
  e.register_fn(
      "as_string", {P::Blob}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value(lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      });
}

}  // namespace qm::script::library
