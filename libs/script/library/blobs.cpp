#include <cstring>

#include "base/text.h"
#include "script/library/arguments.h"

namespace qm::script::library {

namespace {

Result<std::size_t, ScriptError> blob_size(CallContext& context, std::int64_t size) {
  const std::uint64_t limit = context.engine().limits.max_array_items;
  if (size < 0) size = 0;
  if ((limit != 0 && static_cast<std::uint64_t>(size) > limit) || size > (std::int64_t{1} << 32)) {
    return std::unexpected(ScriptError{.kind = ErrorKind::DataTooLarge, .message = "Size of array/BLOB"});
  }
  return static_cast<std::size_t>(size);
}

Blob part(const Blob& bytes, Span span) {
  return Blob(bytes.begin() + static_cast<std::ptrdiff_t>(span.start),
              bytes.begin() + static_cast<std::ptrdiff_t>(span.start + span.length));
}

// Writes `count` bytes of `value` at `span`, little or big endian.
void write_number(Blob& bytes, Span span, std::uint64_t value, bool little) {
  const std::size_t n = std::min<std::size_t>(span.length, 8);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value >> (8 * i));
    bytes[span.start + (little ? i : n - 1 - i)] = byte;
  }
}

std::uint64_t read_number(const Blob& bytes, Span span, bool little) {
  std::uint64_t value = 0;
  const std::size_t n = std::min<std::size_t>(span.length, 8);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t byte = bytes[span.start + (little ? i : n - 1 - i)];
    value |= byte << (8 * i);
  }
  return value;
}

}  // namespace

void register_blobs(Engine& e) {
  e.register_fn(
      "blob", {}, NATIVE { return Value::blob({}); });
  e.register_fn(
      "blob", {P::Int}, NATIVE { return Value::blob(Blob(QM_TRY(blob_size(context, int_arg(a, 0))), 0)); });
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
  e.register_fn(
      "contains", {P::Blob, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value(std::find(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(int_arg(a, 1))) != bytes.end() &&
                     int_arg(a, 1) >= 0 && int_arg(a, 1) < 256);
      });
  e.register_fn(
      "push", {P::Blob, P::Int},
      NATIVE {
        a[0]->blob_mut().push_back(static_cast<std::uint8_t>(int_arg(a, 1)));
        return Value();
      },
      true);
  e.register_fn(
      "append", {P::Blob, P::Blob},
      NATIVE {
        const Value tail = arg(a, 1);
        Blob& bytes = a[0]->blob_mut();
        bytes.insert(bytes.end(), tail.as_blob().begin(), tail.as_blob().end());
        return Value();
      },
      true);
  e.register_fn(
      "append", {P::Blob, P::String},
      NATIVE {
        const std::string text = string_arg(a, 1);
        Blob& bytes = a[0]->blob_mut();
        bytes.insert(bytes.end(), text.begin(), text.end());
        return Value();
      },
      true);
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
  e.register_fn(
      "pop", {P::Blob},
      NATIVE {
        if (arg(a, 0).as_blob().empty()) return Value();
        Blob& bytes = a[0]->blob_mut();
        const std::int64_t last = bytes.back();
        bytes.pop_back();
        return Value(last);
      },
      true);
  e.register_fn(
      "shift", {P::Blob},
      NATIVE {
        if (arg(a, 0).as_blob().empty()) return Value();
        Blob& bytes = a[0]->blob_mut();
        const std::int64_t first = bytes.front();
        bytes.erase(bytes.begin());
        return Value(first);
      },
      true);
  e.register_fn(
      "remove", {P::Blob, P::Int},
      NATIVE {
        const auto size = static_cast<std::int64_t>(arg(a, 0).as_blob().size());
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += size;
        if (at < 0 || at >= size) return Value();
        Blob& bytes = a[0]->blob_mut();
        const std::int64_t removed = bytes[static_cast<std::size_t>(at)];
        bytes.erase(bytes.begin() + at);
        return Value(removed);
      },
      true);
  e.register_fn(
      "clear", {P::Blob},
      NATIVE {
        a[0]->blob_mut().clear();
        return Value();
      },
      true);
  e.register_fn(
      "truncate", {P::Blob, P::Int},
      NATIVE {
        const std::int64_t keep = std::max<std::int64_t>(int_arg(a, 1), 0);
        if (static_cast<std::size_t>(keep) < arg(a, 0).as_blob().size())
          a[0]->blob_mut().resize(static_cast<std::size_t>(keep));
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
  e.register_fn(
      "get", {P::Blob, P::Int}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        std::int64_t at = int_arg(a, 1);
        if (at < 0) at += static_cast<std::int64_t>(bytes.size());
        if (at < 0 || at >= static_cast<std::int64_t>(bytes.size())) return Value(std::int64_t{0});
        return Value(std::int64_t{bytes[static_cast<std::size_t>(at)]});
      });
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
  e.register_fn(
      "pad", {P::Blob, P::Int, P::Int},
      NATIVE {
        const std::size_t want = QM_TRY(blob_size(context, int_arg(a, 1)));
        if (want > arg(a, 0).as_blob().size()) a[0]->blob_mut().resize(want, static_cast<std::uint8_t>(int_arg(a, 2)));
        return Value();
      },
      true);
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
  for (const P range : {P::Range, P::RangeInclusive}) {
    e.register_fn(
        "extract", {P::Blob, range}, NATIVE {
          const Blob& bytes = arg(a, 0).as_blob();
          return Value::blob(part(bytes, range_span(arg(a, 1), bytes.size())));
        });
  }
  e.register_fn(
      "drain", {P::Blob, P::Int, P::Int},
      NATIVE {
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_blob().size());
        Blob& bytes = a[0]->blob_mut();
        Blob taken = part(bytes, span);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(span.start),
                    bytes.begin() + static_cast<std::ptrdiff_t>(span.start + span.length));
        return Value::blob(std::move(taken));
      },
      true);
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
  e.register_fn(
      "as_string", {P::Blob}, NATIVE {
        const Blob& bytes = arg(a, 0).as_blob();
        return Value(lossy_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
      });
  for (const bool little : {true, false}) {
    e.register_fn(little ? "parse_le_int" : "parse_be_int", {P::Blob, P::Int, P::Int},
                  [little](CallContext&, Args a) -> Out {
                    const Blob& bytes = arg(a, 0).as_blob();
                    const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), bytes.size());
                    return Value(static_cast<std::int64_t>(read_number(bytes, span, little)));
                  });
    e.register_fn(little ? "parse_le_float" : "parse_be_float", {P::Blob, P::Int, P::Int},
                  [little](CallContext&, Args a) -> Out {
                    const Blob& bytes = arg(a, 0).as_blob();
                    const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), bytes.size());
                    const std::uint64_t bits = read_number(bytes, span, little);
                    double value = 0;
                    std::memcpy(&value, &bits, sizeof value);
                    return Value(span.length >= 8 ? value : 0.0);
                  });
    e.register_fn(
        little ? "write_le" : "write_be", {P::Blob, P::Int, P::Int, P::Int},
        [little](CallContext&, Args a) -> Out {
          const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_blob().size());
          write_number(a[0]->blob_mut(), span, static_cast<std::uint64_t>(int_arg(a, 3)), little);
          return Value();
        },
        true);
    e.register_fn(
        little ? "write_le" : "write_be", {P::Blob, P::Int, P::Int, P::Float},
        [little](CallContext&, Args a) -> Out {
          const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_blob().size());
          const double value = float_arg(a, 3);
          std::uint64_t bits = 0;
          std::memcpy(&bits, &value, sizeof bits);
          write_number(a[0]->blob_mut(), span, bits, little);
          return Value();
        },
        true);
  }
  e.register_fn(
      "write_utf8", {P::Blob, P::Int, P::Int, P::String},
      NATIVE {
        const Span span = clamp_span(int_arg(a, 1), int_arg(a, 2), arg(a, 0).as_blob().size());
        const std::string text = string_arg(a, 3);
        Blob& bytes = a[0]->blob_mut();
        for (std::size_t i = 0; i < span.length && i < text.size(); ++i)
          bytes[span.start + i] = static_cast<std::uint8_t>(text[i]);
        return Value();
      },
      true);
}

}  // namespace qm::script::library
