#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "geom/vec.h"
#include "io/io_error.h"

// A DXF drawing is a text of two-line groups: a code line, then a value line.
namespace qm {

/// Whether two values are the same text. Most values are numbers or names of a few bytes, told apart here by a few
/// loads instead of a call for each: a drawing compares millions of them.
inline bool same_dxf_text(std::string_view a, std::string_view b) {
  const std::size_t size = a.size();
  if (size != b.size()) return false;
  const auto word = [](const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  const auto half = [](const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
  };
  const char* const x = a.data();
  const char* const y = b.data();
  if (size > 24) return a == b;
  if (size > 16) return word(x) == word(y) && word(x + 8) == word(y + 8) && word(x + size - 8) == word(y + size - 8);
  if (size >= 8) return word(x) == word(y) && word(x + size - 8) == word(y + size - 8);
  if (size >= 4) return half(x) == half(y) && half(x + size - 4) == half(y + size - 4);
  for (std::size_t i = 0; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

/// The largest drawing read.
inline constexpr std::uint64_t kMaxDxfBytes = std::uint64_t{512} << 20;
inline constexpr std::uint64_t kMaxDxfGroups = 40'000'000;

/// Sixteen bytes, for a drawing holds millions of them; left unset until it is read into.
struct DxfGroup {
  std::int32_t code;
  std::uint32_t size;
  const char* data;

  /// Trimmed; borrows from the drawing's text.
  std::string_view value() const { return {data, size}; }
};

/// A 3DFACE read straight from the text as it was framed, without its groups: its corners as `DxfEntity::points`
/// reads them from a face's groups, in the drawing's units, a corner whose x is NaN being none.
struct DxfFace {
  /// Its code 0 group among the drawing's groups, which keep of the face only that and its first code 8 group.
  const DxfGroup* start;
  std::array<Vec3, 4> corners;
};

/// The groups of a drawing. They borrow from the bytes of a UTF-8 file, and from `decoded` for a file in the Western
/// code page: a place of its own, which moving the groups leaves where it is.
struct DxfGroups {
  std::unique_ptr<const std::string> decoded;
  std::unique_ptr<DxfGroup[]> storage;
  std::span<const DxfGroup> groups;
  /// The places of the groups with code 0, where entities start, in order.
  std::vector<std::uint32_t> starts;
  /// The faces read from the text, held where they were read, and in order.
  std::vector<std::vector<DxfFace>> face_runs;
  std::vector<const DxfFace*> faces;
};

/// The groups up to the end of the file or its 0/EOF group. They may borrow from `bytes`.
IoResult<DxfGroups> read_dxf_groups(ByteView bytes);

/// The groups inside one section, and where its entities start: the places of its code 0 groups among them.
struct DxfSection {
  std::span<const DxfGroup> groups;
  std::vector<std::uint32_t> starts;
  /// The faces read from the text among its entities, in order.
  std::span<const DxfFace* const> faces;
};

/// The sections by name; the first of a name counts.
using DxfSections = std::map<std::string_view, DxfSection>;

IoResult<DxfSections> index_dxf_sections(const DxfGroups& drawing);

/// A value text of up to `kMaxText` bytes as the words that cover it, which with its size tell it apart: its first,
/// middle and last eight bytes, or in the first word its first and last four bytes, or its bytes when it is shorter
/// than four. A longer text is told apart by its bytes.
struct DxfTextKey {
  static constexpr std::size_t kMaxText = 24;

  std::string_view text;
  std::uint64_t head;
  std::uint64_t middle;
  std::uint64_t tail;

  /// Unset, for a list of keys that are set before they are read.
  DxfTextKey() {}
  explicit DxfTextKey(std::string_view value) : text(value), head(0), middle(0), tail(0) {
    const std::size_t size = value.size();
    const char* const at = value.data();
    if (size > kMaxText) return;
    if (size >= 8) {
      std::memcpy(&head, at, 8);
      if (size > 16) std::memcpy(&middle, at + 8, 8);
      std::memcpy(&tail, at + size - 8, 8);
    } else if (size >= 4) {
      std::uint32_t first = 0;
      std::uint32_t last = 0;
      std::memcpy(&first, at, 4);
      std::memcpy(&last, at + size - 4, 4);
      head = std::uint64_t{first} << 32 | last;
    } else {
      for (const char c : value) head = head << 8 | static_cast<unsigned char>(c);
    }
  }

  bool same_text(const DxfTextKey& other) const {
    if (text.size() != other.text.size()) return false;
    if (text.size() > kMaxText) return text == other.text;
    return head == other.head && middle == other.middle && tail == other.tail;
  }
};

/// The numbers of the texts read last, by text: a mesh's faces name each corner several times over. A text reads as
/// the same number however it was found.
class DxfRecentNumbers {
 public:
  DxfRecentNumbers() = default;
  /// For texts that lie in one drawing's text, which ends at `text_end`: a number is then read in words, the bytes
  /// after it being there to look at.
  explicit DxfRecentNumbers(const char* text_end) : text_end_(text_end) {}

  /// The finite real that the text reads as, as `DxfEntity::real` reads it; NaN for none.
  [[gnu::always_inline]] double real(const DxfTextKey& key) {
    const std::size_t size = key.text.size();
    if (size == 0 || size > DxfTextKey::kMaxText) return read(key.text);
    const std::size_t index =
        ((key.head * 0x9E3779B97F4A7C15 ^ key.tail * 0xC2B2AE3D27D4EB4F) + size) >> (64 - kSlotBits);
    Slot& slot = slots_[index];
    if (sizes_[index] != size || slot.head != key.head || slot.middle != key.middle || slot.tail != key.tail) {
      remember(key, index);
    }
    return slot.value;
  }

 private:
  static constexpr std::size_t kSlotBits = 13;
  /// Left unset until its size is set.
  struct Slot {
    std::uint64_t head;
    std::uint64_t middle;
    std::uint64_t tail;
    double value;
  };

  double read(std::string_view text) const;
  void remember(const DxfTextKey& key, std::size_t index);

  /// Of each slot's text; 0 for an empty slot. Only these are cleared when a memory is made.
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> sizes_{};
  std::array<Slot, std::size_t{1} << kSlotBits> slots_;
  const char* text_end_ = nullptr;
};

/// The groups from one code 0 group to the next. Values that are missing or unusable read as none.
struct DxfEntity {
  std::string_view type;
  std::span<const DxfGroup> groups;
  /// The vertices of a polyline or an insert's attributes.
  std::vector<DxfEntity> children{};
  /// A face read from the text, whose groups are then only its first code 8 group.
  const DxfFace* face = nullptr;

  /// The value of the first group with `code`.
  std::optional<std::string_view> text(std::int32_t code) const;
  /// An integer, or a real below 1e15 cut towards zero.
  std::optional<std::int64_t> integer(std::int32_t code) const;
  /// A finite real.
  std::optional<double> real(std::int32_t code) const;
  double real_or(std::int32_t code, double fallback) const { return real(code).value_or(fallback); }
  /// x, y and z from `base` + 10, 20, 30. x and y must be there; z is 0 when it is not.
  std::optional<Vec3> point(std::int32_t base) const;
  /// The points of bases 0 to 3, as `point` reads them, in one walk over the groups.
  std::array<std::optional<Vec3>, 4> points() const;
  /// The same, the numbers of texts that `recent` holds taken from it.
  std::array<std::optional<Vec3>, 4> points(DxfRecentNumbers& recent) const;
  /// The unit extrusion direction (210, 220, 230), +z when there is none.
  Vec3 extrusion() const;
};

/// The entities of a section. A POLYLINE, and an INSERT with attributes, take the VERTEX entities that follow.
std::vector<DxfEntity> split_dxf_entities(const DxfSection& section);

}  // namespace qm
