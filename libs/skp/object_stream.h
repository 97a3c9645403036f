#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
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
/// The room that the geometry lists may take ahead of their entries, all together, per byte of the file.
inline constexpr std::uint64_t kSkpGeometryRoomPerByte = 4;

/// The set bits of each byte, looked up: without the instruction in the target, std::popcount is a library call.
inline constexpr std::array<std::uint8_t, 256> kSkpSetBits = [] {
  std::array<std::uint8_t, 256> bits{};
  for (unsigned byte = 0; byte < bits.size(); ++byte) bits[byte] = static_cast<std::uint8_t>(std::popcount(byte));
  return bits;
}();
constexpr std::uint64_t set_bits(std::uint8_t x) { return kSkpSetBits[x]; }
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

/// The object table: one entry per class definition and object, in order of appearance, entry 0 the null one. It is
/// appended to for every object of a file, so the append stays inline and only growing is a call.
class SkpObjectTable {
 public:
  SkpObjectTable() { push_back(SkpTableEntry{}); }
  SkpObjectTable(const SkpObjectTable&) = delete;
  SkpObjectTable& operator=(const SkpObjectTable&) = delete;
  ~SkpObjectTable() { std::allocator<SkpTableEntry>().deallocate(entries_, capacity_); }

  std::size_t size() const { return size_; }
  const SkpTableEntry& operator[](std::size_t index) const { return entries_[index]; }
  SkpTableEntry& operator[](std::size_t index) { return entries_[index]; }
  void reserve(std::size_t count) {
    if (count > capacity_) reallocate(count);
  }

  [[gnu::always_inline]] void push_back(SkpTableEntry entry) {
    if (size_ == capacity_) [[unlikely]]
      reallocate(std::max<std::size_t>(16, 2 * capacity_));
    std::construct_at(entries_ + size_, entry);
    ++size_;
  }

 private:
  [[gnu::noinline]] void reallocate(std::size_t capacity) {
    std::allocator<SkpTableEntry> allocator;
    SkpTableEntry* grown = allocator.allocate(capacity);
    std::uninitialized_copy_n(entries_, size_, grown);
    allocator.deallocate(entries_, capacity_);
    entries_ = grown;
    capacity_ = capacity;
  }

  SkpTableEntry* entries_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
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
  explicit SkpObjectReader(ByteView bytes, bool with_images)
      : reader(bytes), with_images(with_images), geometry_room(kSkpGeometryRoomPerByte * bytes.size()) {}

  SkpReader reader;
  SkpObjectTable table;
  std::uint64_t classes = 0;
  std::uint64_t depth = 0;
  SkpVersionMap version_map;
  ModelClassVersions versions;
  bool with_images = false;
  SkpObjects objects;
  /// Bytes that the geometry lists may still take ahead of their entries, from the rate at which a file brings them.
  std::uint64_t geometry_room = 0;
  /// The slots of lists that a record read inside them interrupted, stacked in the order they were opened.
  std::vector<std::uint32_t> open_lists;
  /// By class, the short tag that opens a new object of it through its first class entry, when that entry's index
  /// fits one; 0 when there is none.
  std::array<std::uint16_t, kSkpClassCount> short_class_tags{};
};

/// A list of slots being read (a loop's edge uses, a face's loops), written straight to the end of `list`, where it
/// closes as one run. Should a record read inside it write a list of its own there (lists of one kind nest only in a
/// damaged file), what it has moves onto `open_lists`, where the rest follows until it is appended at its close.
class SkpSlotList {
 public:
  SkpSlotList(std::vector<std::uint32_t>& list, std::vector<std::uint32_t>& open_lists)
      : list_(list), open_lists_(open_lists), first_(list.size()) {}

  std::size_t size() const { return count_; }

  [[gnu::always_inline]] void push(std::uint32_t slot) {
    if (!in_place()) return push_stacked(slot);
    list_.push_back(slot);
    ++count_;
  }

  [[gnu::always_inline]] SkpRange close() {
    // Every slot listed took at least two bytes of a file of at most 1 GiB, so the run fits 32 bits.
    if (in_place()) return {static_cast<std::uint32_t>(first_), static_cast<std::uint32_t>(count_)};
    return close_stacked();
  }

 private:
  /// Whether the list is still being written at the end of `list`, unbroken.
  bool in_place() const { return !stacked_ && list_.size() == first_ + count_; }

  void move_to_stack() {
    open_ = open_lists_.size();
    const auto first = list_.begin() + static_cast<std::ptrdiff_t>(first_);
    open_lists_.insert(open_lists_.end(), first, first + static_cast<std::ptrdiff_t>(count_));
    stacked_ = true;
  }

  [[gnu::cold, gnu::noinline]] void push_stacked(std::uint32_t slot) {
    if (!stacked_) move_to_stack();
    open_lists_.push_back(slot);
    ++count_;
  }

  [[gnu::cold, gnu::noinline]] SkpRange close_stacked() {
    if (!stacked_) move_to_stack();
    first_ = list_.size();
    list_.insert(list_.end(), open_lists_.begin() + static_cast<std::ptrdiff_t>(open_), open_lists_.end());
    open_lists_.resize(open_);
    return {static_cast<std::uint32_t>(first_), static_cast<std::uint32_t>(count_)};
  }

  std::vector<std::uint32_t>& list_;
  std::vector<std::uint32_t>& open_lists_;
  std::size_t first_;
  std::size_t count_ = 0;
  std::size_t open_ = 0;
  bool stacked_ = false;
};

/// Reserves a new object's slot in `list` (for the table entry `entry`), with the placeholder that its record keeps
/// until the body is read, so that references from inside the body resolve to it.
template <class T>
[[gnu::always_inline]] inline std::uint32_t reserve_slot(SkpObjectReader& state, std::vector<T>& list, T placeholder,
                                                         std::size_t entry) {
  list.push_back(std::move(placeholder));
  const auto slot = static_cast<std::uint32_t>(list.size() - 1);
  state.table[entry].value = slot;
  return slot;
}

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
[[gnu::always_inline]] inline bool take_entity_base(SkpObjectReader& state, SkpSlot& attributes) {
  if (!take_ref(state, SkpClass::AttributeContainer, attributes)) return false;
  if (state.versions.entity < 5) return true;
  // One byte follows for each flag that is set; most entities set none.
  std::uint8_t flags = 0;
  return state.reader.read_into(flags) && (flags == 0 || state.reader.skip(set_bits(flags)));
}

[[gnu::always_inline]] inline bool take_drawing_base(SkpObjectReader& state, SkpDrawingBase& base) {
  if (!take_entity_base(state, base.attributes) || !take_ref(state, SkpClass::Material, base.material)) return false;
  return state.reader.read_into(base.display_flags) && state.reader.read_into(base.display_flags2) &&
         take_ref(state, SkpClass::Layer, base.layer);
}

/// The attribute container of an entity.
inline SkpStep<SkpSlot> read_entity_base(SkpObjectReader& state) {
  SkpSlot attributes;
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
