#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/function_ref.h"
#include "ui/kit/core/id_table.h"
#include "ui/kit/painter.h"

namespace qm::ui::kit {

/// Which kind of widget a face belongs to, so that two kinds never share one.
enum class FaceKind : std::uint8_t {
  Button,
  Frame,
  Label,
  CheckBox,
  Radio,
  Combo,
  TextField,
  DragValue,
  Window,
  CloseButton,
  Header,
  ScrollThumb,
};

/// All that a widget's face shows but its place, as bytes: its kind, size, state, colours, fonts and texts.
class Look {
 public:
  explicit Look(FaceKind kind) { with(kind); }

  template <class T>
  requires std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T> Look& with(const T& value) {
    return append({reinterpret_cast<const char*>(&value), sizeof value});
  }
  Look& with(double value) { return with(std::bit_cast<std::uint64_t>(value)); }
  Look& with(bool value) { return with(static_cast<std::uint8_t>(value)); }
  Look& with(Vec2 value) { return with(value.x).with(value.y); }
  Look& with(const Font& font) { return with(font.size).with(font.face).with(font.hinting); }
  Look& with(std::string_view text) { return with(text.size()).append(text); }

  /// Puts the bytes into `key` in place of what it held.
  void write_to(std::string& key) const { key.assign(bytes_.data(), size_).append(beyond_); }

 private:
  /// A face and a short text fit in the room kept at hand; the rest goes beyond it.
  Look& append(std::string_view bytes) {
    if (beyond_.empty() && bytes.size() <= bytes_.size() - size_) {
      // An empty text may have no bytes at all, which memcpy must not be given.
      if (!bytes.empty()) std::memcpy(bytes_.data() + size_, bytes.data(), bytes.size());
      size_ += bytes.size();
    } else {
      beyond_.append(bytes);
    }
    return *this;
  }

  std::array<char, 192> bytes_;
  std::size_t size_ = 0;
  std::string beyond_;
};

/// The faces of widgets, cached as the triangles they were painted into, so that a widget that looks as it did in the
/// frames before, in the same place, is painted for the cost of copying them. Their text holds places in the font
/// atlas, so they are all forgotten when it is laid out anew.
class FaceCache {
 public:
  /// Between frames: forgets faces that were not painted in the frame before, once there are many of them.
  void prepare(std::uint64_t atlas_generation);

  /// Paints a face at `rect` with `paint`, or copies the one that it painted there before for the same look.
  void paint(const Painter& painter, const Rect& rect, const Look& look,
             FunctionRef<void(const Painter&, const Rect&)> paint);

  /// How many faces were painted without being cached, which look a little different once they are.
  std::uint64_t uncached_paints() const { return uncached_paints_; }

 private:
  /// A face, with its key as a part of `keys_`.
  struct Face {
    PaintedShapes shapes;
    std::size_t hash = 0;
    std::uint32_t key_at = 0;
    std::uint32_t key_size = 0;
    std::uint64_t painted_frame = 0;
  };

  /// Keeps the faces painted in the last frame, in their order, and lets the rest go.
  void sweep();

  /// The faces in the order they were first cached, and where each is by the hash of its key: one past its place.
  std::vector<Face> faces_;
  IdTable<std::uint32_t> faces_by_hash_;
  std::string keys_;
  /// The hashes of the looks that were painted without a cached face in the frame before, and in this one: a face is
  /// cached from the second frame in a row that paints it in one place, so that what moves in every frame is only
  /// painted.
  std::unordered_set<std::size_t> uncached_before_;
  std::unordered_set<std::size_t> uncached_;
  /// The key being looked up, kept so that its room is made once.
  std::string key_;
  std::uint64_t frame_ = 0;
  std::uint64_t uncached_paints_ = 0;
  /// Of the frame before.
  std::size_t painted_ = 0;
  std::uint64_t atlas_generation_ = 0;
};

}  // namespace qm::ui::kit
