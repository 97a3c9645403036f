#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skp/byte_reader.h"
#include "skp/objects.h"

// The machinery of the object stream: class and object tags, the object table, references and the two base parts that
// most records begin with.
namespace qm {

inline constexpr std::uint64_t kMaxSkpObjectDepth = 160;
inline constexpr std::uint64_t kMaxSkpClasses = 512;
inline constexpr std::uint64_t kMaxSkpObjects = 134'217'728;
inline constexpr std::uint64_t kMaxSkpVersionMapEntries = 1'024;

/// The set bits of a byte, counted inline: without the instruction in the target, std::popcount is a library call.
constexpr std::uint64_t set_bits(std::uint8_t x) {
  unsigned n = x - ((x >> 1) & 0x55u);
  n = (n & 0x33u) + ((n >> 2) & 0x33u);
  return (n + (n >> 4)) & 0x0Fu;
}
static_assert(set_bits(0) == 0 && set_bits(0x80) == 1 && set_bits(0xA5) == 4 && set_bits(0xFF) == 8);

/// The name a class is stored under.
std::string_view skp_class_name(SkpClass kind);
std::optional<SkpClass> class_from_name(std::string_view name);
bool class_version_supported(SkpClass kind, std::uint32_t version);

using SkpVersionMap = std::vector<std::pair<std::string, std::uint32_t>>;

std::optional<std::uint32_t> find_class_version(const SkpVersionMap& map, std::string_view name);
/// The class's version when the map has it and it is one of `allowed`; else `Unsupported` at `at`.
SkpStep<std::uint32_t> require_class_version(SkpReader& reader, const SkpVersionMap& map, std::string_view name,
                                             std::span<const std::uint32_t> allowed, std::uint64_t at);

/// The versions of the model-level classes that records depend on.
struct ModelClassVersions {
  std::uint32_t model = 0;
  std::uint32_t rendering_options = 0;
  std::uint32_t entity = 0;
  std::uint32_t texture = 0;
  std::uint32_t component_behavior = 0;
  std::uint32_t component_instance = 0;
  std::optional<std::uint32_t> text_style;
  bool has_style_manager = false;
};

struct SkpTableEntry {
  enum class Type : std::uint8_t { Null, Class, Object };
  Type type = Type::Null;
  SkpClass kind{};
  /// The class's resolved version, or the object's slot.
  std::uint32_t value = 0;
};

struct SkpTagNull {};
struct SkpTagExisting {
  SkpRef ref;
};
struct SkpTagNew {
  SkpClass kind{};
  std::uint32_t version = 0;
  std::size_t entry = 0;
  std::uint64_t at = 0;
};
using SkpTag = std::variant<SkpTagNull, SkpTagExisting, SkpTagNew>;

/// The state of one read of the object stream.
struct SkpObjectReader {
  explicit SkpObjectReader(ByteView bytes, bool with_images) : reader(bytes), with_images(with_images) {}

  SkpReader reader;
  std::vector<SkpTableEntry> table{SkpTableEntry{}};
  std::uint64_t classes = 0;
  std::uint64_t depth = 0;
  SkpVersionMap version_map;
  ModelClassVersions versions;
  bool with_images = false;
  SkpObjects objects;
  /// The slots of the lists being read (a loop's edge uses, a face's loops), each moved into `objects.listed` as one
  /// run when its record is done; a list read inside another's record stacks above it.
  std::vector<std::uint32_t> open_lists;

  /// Moves the list opened at `open` (the length of `open_lists` when it began) into `objects.listed`.
  SkpRange close_list(std::size_t open) {
    std::vector<std::uint32_t>& listed = objects.listed;
    // Every slot listed took at least two bytes of a file of at most 1 GiB, so the run fits 32 bits.
    const SkpRange run{static_cast<std::uint32_t>(listed.size()), static_cast<std::uint32_t>(open_lists.size() - open)};
    // Most runs are a few slots long, which one push each appends faster than a range insertion.
    for (std::size_t i = open; i < open_lists.size(); ++i) listed.push_back(open_lists[i]);
    open_lists.resize(open);
    return run;
  }
};

SkpStep<SkpVersionMap> read_version_map(SkpObjectReader& state);
SkpStep<SkpTag> read_object_tag(SkpObjectReader& state);
/// `read_object` for a tag that neither is null nor names an object already read.
SkpStep<std::optional<SkpRef>> read_tagged_object(SkpObjectReader& state);
/// `read_ref` for every tag but a null one and a reference to an object of the class expected.
SkpStep<SkpSlot> read_tagged_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also);

// The tags that most records are made of, null ones and references to objects already read, are taken here without a
// detour through `SkpTag`, in plain values that stay in registers.

/// Passes over a null tag in the short form.
[[gnu::always_inline]] inline bool take_null(SkpReader& r) {
  if (r.remaining() < 2 || r.peek<std::uint16_t>() != 0) return false;
  r.advance(2);
  return true;
}

/// The table entry of the object that the next tag names, when it refers to an object already read in the short or
/// the long form, and the size of that tag; null for every other tag.
[[gnu::always_inline]] inline const SkpTableEntry* peek_known_object(const SkpObjectReader& state,
                                                                     std::uint64_t& size) {
  const SkpReader& r = state.reader;
  if (r.remaining() < 2) return nullptr;
  const std::uint16_t tag = r.peek<std::uint16_t>();
  std::uint64_t index = tag;
  size = 2;
  if (tag >= 0x7FFF) {
    // In the long form an index with its top bit set names a class, so lies beyond any table.
    if (tag > 0x7FFF || r.remaining() < 6) return nullptr;
    index = r.peek<std::uint32_t>(2);
    size = 6;
  }
  if (index >= state.table.size() || state.table[index].type != SkpTableEntry::Type::Object) return nullptr;
  return &state.table[index];
}

/// One object, read in full when it is new; none for a null tag.
[[gnu::always_inline]] inline SkpStep<std::optional<SkpRef>> read_object(SkpObjectReader& state) {
  if (take_null(state.reader)) return std::optional<SkpRef>{};
  std::uint64_t size = 0;
  if (const SkpTableEntry* known = peek_known_object(state, size)) {
    state.reader.advance(size);
    return std::optional(SkpRef{known->kind, known->value});
  }
  return read_tagged_object(state);
}

/// An object of `expected` (or `also`), as its slot, into `slot`; false when the read stopped.
[[gnu::always_inline]] inline bool take_ref(SkpObjectReader& state, SkpClass expected, std::optional<SkpClass> also,
                                            SkpSlot& slot) {
  if (take_null(state.reader)) {
    slot.reset();
    return true;
  }
  std::uint64_t size = 0;
  if (const SkpTableEntry* known = peek_known_object(state, size);
      known && (known->kind == expected || (also && known->kind == *also))) {
    state.reader.advance(size);
    slot = known->value;
    return true;
  }
  const SkpStep<SkpSlot> read = read_tagged_ref(state, expected, also);
  if (!read) return false;
  slot = *read;
  return true;
}
[[gnu::always_inline]] inline bool take_ref(SkpObjectReader& state, SkpClass expected, SkpSlot& slot) {
  return take_ref(state, expected, std::nullopt, slot);
}

/// An object of `expected` (or `also`), as its slot.
[[gnu::always_inline]] inline SkpStep<SkpSlot> read_ref(SkpObjectReader& state, SkpClass expected,
                                                        std::optional<SkpClass> also = std::nullopt) {
  SkpSlot slot;
  if (!take_ref(state, expected, also, slot)) return skp_stopped();
  return slot;
}

/// The entity base, its attribute container into `attributes`; false when the read stopped.
[[gnu::always_inline]] inline bool take_entity_base(SkpObjectReader& state, std::optional<SkpRef>& attributes) {
  SkpSlot slot;
  if (!take_ref(state, SkpClass::AttributeContainer, slot)) return false;
  attributes.reset();
  if (slot) attributes = SkpRef{SkpClass::AttributeContainer, *slot};
  if (state.versions.entity < 5) return true;
  // One byte follows for each flag that is set.
  std::uint8_t flags = 0;
  return state.reader.read_into(flags) && state.reader.skip(set_bits(flags));
}

[[gnu::always_inline]] inline bool take_drawing_base(SkpObjectReader& state, SkpDrawingBase& base) {
  if (!take_entity_base(state, base.attributes) || !take_ref(state, SkpClass::Material, base.material)) return false;
  return state.reader.read_into(base.display_flags) && state.reader.read_into(base.display_flags2) &&
         take_ref(state, SkpClass::Layer, base.layer);
}

/// The attribute container of an entity.
inline SkpStep<std::optional<SkpRef>> read_entity_base(SkpObjectReader& state) {
  std::optional<SkpRef> attributes;
  if (!take_entity_base(state, attributes)) return skp_stopped();
  return attributes;
}

inline SkpStep<SkpDrawingBase> read_drawing_base(SkpObjectReader& state) {
  SkpDrawingBase base;
  if (!take_drawing_base(state, base)) return skp_stopped();
  return base;
}

void push_skp_warning(SkpObjectReader& state, std::uint64_t at, std::string_view message);

}  // namespace qm
