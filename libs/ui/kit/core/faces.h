#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "base/function_ref.h"
#include "ui/kit/painter.h"

namespace qm::ui::kit {

/// All that a widget's face shows but its place, as bytes: its size, state, colours, fonts and texts.
class Look {
 public:
  /// With room for a face and a short text, so that the bytes are not moved as they grow.
  Look() { bytes_.reserve(kRoom); }

  template <class T>
  requires std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T> Look& with(const T& value) {
    bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    return *this;
  }
  Look& with(double value) { return with(std::bit_cast<std::uint64_t>(value)); }
  Look& with(bool value) { return with(static_cast<std::uint8_t>(value)); }
  Look& with(Vec2 value) { return with(value.x).with(value.y); }
  Look& with(const Font& font) { return with(font.size).with(font.face).with(font.hinting); }
  Look& with(std::string_view text) { return with(text.size()).append(text); }

  std::string take() && { return std::move(bytes_); }

 private:
  Look& append(std::string_view text) {
    bytes_.append(text);
    return *this;
  }

  static constexpr std::size_t kRoom = 192;

  std::string bytes_;
};

/// The faces of widgets, kept as the triangles they were painted into, so that a widget that looks as it did in the
/// frame before, in the same place, is painted for the cost of copying them. Their text holds places in the font atlas,
/// so they are all forgotten when it is laid out anew.
class FaceCache {
 public:
  /// Between frames: forgets the faces that were not painted in the frame before.
  void prepare(std::uint64_t atlas_generation);

  /// Paints a face at `rect` with `paint`, or copies the one that it painted there before for the same look.
  void paint(const Painter& painter, const Rect& rect, Look look, FunctionRef<void(const Painter&, const Rect&)> paint);

 private:
  using Faces = std::unordered_map<std::string, PaintedShapes>;

  Faces faces_;
  Faces faces_before_;
  std::uint64_t atlas_generation_ = 0;
};

}  // namespace qm::ui::kit
