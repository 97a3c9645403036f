/*
 * Reads attribute containers, their named dictionaries and the model's option sets. Every
 * dictionary passes through one loop that reads each value to its end, wanted or not, because the
 * next key starts right behind it. Entity dictionaries are counted and dropped, and a container
 * keeps only the slot of its texture coordinates. Option sets are kept for three names, whose
 * entries are then copied into the shared options.
 */
#include <fmt/format.h>

#include "skp/record_readers.h"

namespace qm {
namespace {

constexpr std::uint64_t kMaxDictionaryEntries = 67'108'864;
constexpr std::uint64_t kMaxContainerObjects = 67'108'864;
// The outermost value has depth 0, so a value inside 16 nested arrays still passes and one inside
// 17 is refused. This bounds the recursion.
constexpr std::uint64_t kMaxArrayNesting = 16;

// Marks a value that was read past but not kept, such as a string or an array. Lookups by type
// find nothing in it, so no option is set from it.
struct DictNothing {};
using DictValue = std::variant<DictNothing, std::int64_t, bool, double>;
using Dictionary = std::vector<std::pair<std::string, DictValue>>;

SkpStep<DictValue> read_dictionary_value(SkpObjectReader& state, std::uint64_t depth) {
  SkpReader& r = state.reader;
  const std::uint64_t at = r.pos();
  if (depth > kMaxArrayNesting) return state.reader.over_limit(at, "dictionary array nesting", kMaxArrayNesting);
  const std::uint8_t type = QM_TRY(r.u8());
  switch (type) {
    case 0: return DictValue{DictNothing{}};
    case 4:
    case 8: return DictValue{std::int64_t{QM_TRY(r.i32())}};
    // Widened without a sign: the bytes FF FF FF FF give 4294967295 here, but -1 for types 4 and
    // 8.
    case 9: return DictValue{std::int64_t{QM_TRY(r.u32())}};
    case 5: QM_TRY(r.skip(4)); return DictValue{DictNothing{}};
    case 6:
    case 12: return DictValue{QM_TRY(r.f64())};
    case 7: return DictValue{QM_TRY(r.u8()) != 0};
    case 10: QM_TRY(read_skp_string(r)); return DictValue{DictNothing{}};
    case 11: {
      // An element may be a lone type byte (type 0), hence the minimum of 1.
      const std::uint64_t count = QM_TRY(read_count(r, "array elements", kMaxSkpListCount, 1));
      for (std::uint64_t i = 0; i < count; ++i) QM_TRY(read_dictionary_value(state, depth + 1));
      return DictValue{DictNothing{}};
    }
    case 17:
    case 18: QM_TRY(r.skip(24)); return DictValue{DictNothing{}};
    // The size of an unknown type is unknown too, so nothing behind it could be read.
    default: return state.reader.unsupported(at, fmt::format("dictionary value type 0x{:02X}", type));
  }
}

SkpStep<Dictionary> read_dictionary(SkpObjectReader& state, bool keep) {
  Dictionary entries;
  std::uint64_t read = 0;
  while (true) {
    std::string key = QM_TRY(read_skp_string(state.reader));
    // An empty key ends the dictionary and has no value behind it. It is tested before the limit,
    // so a dictionary of exactly the maximum size still passes.
    if (key.empty()) break;
    // Counted apart from `entries`, which stays empty when `keep` is false.
    if (read == kMaxDictionaryEntries)
      return state.reader.over_limit(state.reader.pos(), "dictionary entries", kMaxDictionaryEntries);
    ++read;
    DictValue value = QM_TRY(read_dictionary_value(state, 0));
    if (keep) entries.emplace_back(std::move(key), value);
  }
  return entries;
}

template <class T>
const T* value_of(const DictValue& value) {
  return std::get_if<T>(&value);
}

// Entries with another key or value type are passed over and leave the option as it was. Of two
// usable entries with the same key, the later one wins.
void apply_option_set(SkpOptions& options, std::string_view set, const Dictionary& entries) {
  if (set == "PageOptions") {
    for (const auto& [key, value] : entries) {
      if (const bool* b = value_of<bool>(value); b && key == "ShowTransition") options.show_transition = *b;
      if (const double* d = value_of<double>(value); d && key == "TransitionTime") options.transition_time = *d;
    }
  } else if (set == "SlideshowOptions") {
    for (const auto& [key, value] : entries) {
      if (const double* d = value_of<double>(value); d && key == "SlideTime") options.slide_time = *d;
      if (const bool* b = value_of<bool>(value); b && key == "LoopSlideshow") options.loop_slideshow = *b;
    }
  } else if (set == "UnitsOptions") {
    // Both unit values start empty and are stored after the loop, so a units set without these
    // keys clears what an earlier one set.
    std::uint8_t unit = kSkpNoUnit;
    std::optional<std::int32_t> precision;
    for (const auto& [key, value] : entries) {
      const std::int64_t* n = value_of<std::int64_t>(value);
      if (!n) continue;
      if (key == "LengthUnit") unit = *n >= 0 && *n <= 4 ? static_cast<std::uint8_t>(*n) : kSkpNoUnit;
      if (key == "LengthPrecision") {
        // Checked before narrowing: 4294967295 from an unsigned entry becomes no precision instead
        // of wrapping to -1.
        precision = *n >= INT32_MIN && *n <= INT32_MAX ? std::optional(static_cast<std::int32_t>(*n)) : std::nullopt;
      }
    }
    options.length_unit = unit;
    options.length_precision = precision;
  }
}

}  // namespace

SkpStep<> read_attribute_container(SkpObjectReader& state, std::uint32_t slot) {
  QM_TRY(read_entity_base(state));
  SkpSlot coords;
  std::uint64_t held = 0;
  while (true) {
    const std::uint64_t at = state.reader.pos();
    const std::optional<SkpRef> ref = QM_TRY(read_object(state));
    if (!ref) break;
    if (held == kMaxContainerObjects)
      return state.reader.over_limit(at, "attribute dictionaries", kMaxContainerObjects);
    ++held;
    if (ref->kind == SkpClass::FaceTextureCoords) {
      // With several texture coordinates in one container, the last one is kept.
      coords = ref->slot;
    } else if (ref->kind != SkpClass::AttributeNamed) {
      return state.reader.damaged(at, fmt::format("{} in an attribute container", skp_class_name(ref->kind)));
    }
  }
  state.objects.attribute_containers[slot] = coords;
  return {};
}

SkpStep<> read_attribute_named(SkpObjectReader& state, std::uint32_t version) {
  QM_TRY(read_entity_base(state));
  QM_TRY(state.reader.skip(4));
  QM_TRY(read_skp_string(state.reader));
  QM_TRY(read_dictionary(state, false));
  if (version == 1) QM_TRY(state.reader.skip(4));
  ++state.objects.counters.dictionaries_read;
  return {};
}

SkpStep<> read_option_sets(SkpObjectReader& state) {
  // A set takes at least 8 bytes, an empty name and an empty key of 4 bytes each, so a minimum of
  // 5 refuses no count that could fit.
  const std::uint64_t count = QM_TRY(read_count(state.reader, "option sets", kMaxSkpListCount, 5));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::string name = QM_TRY(read_skp_string(state.reader));
    // The set that holds "DisplayAxes" is not known by name, so nothing reads it.
    const bool keep = name == "PageOptions" || name == "SlideshowOptions" || name == "UnitsOptions";
    const Dictionary entries = QM_TRY(read_dictionary(state, keep));
    if (keep) apply_option_set(state.objects.options, name, entries);
  }
  return {};
}

}  // namespace qm
