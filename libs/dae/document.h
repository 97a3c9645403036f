#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "geom/vec.h"

// A COLLADA document as the reader gives it and the writer takes it: materials with their effects folded in, meshes
// with flat vertex lists, and node trees. Ids are as the text has them, without "#".
namespace qm {

/// A vector of a geometry's lists as the numbers of an array, in the order in which the array lists them.
template <class Vector>
struct DaeComponents;
template <>
struct DaeComponents<Vec3> {
  static constexpr std::size_t count = 3;
  static constexpr Vec3 from(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }
  static constexpr std::array<double, 3> of(const Vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct DaeComponents<Vec2> {
  static constexpr std::size_t count = 2;
  static constexpr Vec2 from(const std::array<double, 2>& v) { return {v[0], v[1]}; }
  static constexpr std::array<double, 2> of(const Vec2& v) { return {v.x, v.y}; }
};
/// Column by column: elements 12, 13 and 14 are the translation.
using DaeMatrix = std::array<double, 16>;

inline constexpr DaeMatrix kDaeIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

enum class DaeUpAxis : std::uint8_t { X, Y, Z };
enum class DaeShading : std::uint8_t { Constant, Lambert, Phong, Blinn };
/// How the transparent slot is read.
enum class DaeOpaque : std::uint8_t { AOne, RgbZero, AZero, RgbOne };

struct DaeImage {
  std::string id;
  /// Decoded from its percent escapes.
  std::string path;
  std::optional<std::string> name{};
  /// The file, once an import has fetched it.
  std::optional<Bytes> data{};
};

struct DaeColor {
  double r = 1, g = 1, b = 1, a = 1;
  bool operator==(const DaeColor&) const = default;
};
/// The id of an image.
struct DaeTexture {
  std::string image;
  bool operator==(const DaeTexture&) const = default;
};
using DaeColorOrTexture = std::variant<DaeColor, DaeTexture>;

struct DaeMaterial {
  std::string id;
  std::optional<std::string> name{};
  DaeShading shading = DaeShading::Lambert;
  /// The emission for constant shading.
  DaeColorOrTexture diffuse = DaeColor{};
  std::optional<DaeColorOrTexture> transparent{};
  DaeOpaque opaque = DaeOpaque::AOne;
  std::optional<double> transparency{};
};

/// Indices into the geometry's lists.
struct DaeVertex {
  std::uint32_t position = 0;
  std::optional<std::uint32_t> normal{};
  std::optional<std::uint32_t> texcoord{};
  bool operator==(const DaeVertex&) const = default;
};

/// Polygons whose loops lie one after another in one list of corners, each boundary followed by its holes, so that a
/// mesh of many small polygons holds no list of its own for each.
class DaePolygons {
 public:
  using Loop = std::span<const DaeVertex>;

  /// Walks a list by its indices.
  template <class List>
  class Iterator {
   public:
    using value_type = decltype(std::declval<const List&>()[0]);
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const List* list, std::size_t index) : list_(list), index_(index) {}
    value_type operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const List* list_ = nullptr;
    std::size_t index_ = 0;
  };

  /// The holes of one polygon.
  class Holes {
   public:
    Holes(const DaeVertex* corners, std::uint32_t first, std::span<const std::uint32_t> ends)
        : corners_(corners), first_(first), ends_(ends) {}
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    Loop operator[](std::size_t k) const {
      const std::uint32_t start = k == 0 ? first_ : ends_[k - 1];
      return {corners_ + start, ends_[k] - start};
    }
    Iterator<Holes> begin() const { return {this, 0}; }
    Iterator<Holes> end() const { return {this, size()}; }

   private:
    const DaeVertex* corners_;
    std::uint32_t first_;
    std::span<const std::uint32_t> ends_;
  };

  struct Polygon {
    Loop outer;
    Holes holes;
  };

  DaePolygons() = default;
  /// Every three corners a triangle.
  static DaePolygons triangles(std::vector<DaeVertex> corners);
  /// Runs of `counts` corners one after another, each a polygon; runs of fewer than three corners are dropped. The
  /// counts add up to the number of corners.
  static DaePolygons runs(std::vector<DaeVertex> corners, std::span<const std::uint64_t> counts);

  std::size_t size() const { return polygon_ends_.size(); }
  bool empty() const { return polygon_ends_.empty(); }
  /// The corners of every loop.
  std::size_t corner_count() const { return corners_.size(); }
  Polygon operator[](std::size_t polygon) const {
    const std::uint32_t first_loop = polygon == 0 ? 0 : polygon_ends_[polygon - 1];
    const std::uint32_t start = first_loop == 0 ? 0 : loop_ends_[first_loop - 1];
    const std::uint32_t outer_end = loop_ends_[first_loop];
    const std::span<const std::uint32_t> hole_ends =
        std::span(loop_ends_).subspan(first_loop + 1, polygon_ends_[polygon] - first_loop - 1);
    return {{corners_.data() + start, outer_end - start}, {corners_.data(), outer_end, hole_ends}};
  }
  Iterator<DaePolygons> begin() const { return {this, 0}; }
  Iterator<DaePolygons> end() const { return {this, size()}; }

  /// Adds a polygon; its holes follow with `add_hole`.
  void add(Loop outer);
  /// A hole of the last polygon.
  void add_hole(Loop hole);
  /// Turns every loop from polygon `first` on the other way round.
  void reverse_loops_from(std::size_t first);

  bool operator==(const DaePolygons&) const = default;

 private:
  void add_loop(Loop loop);

  std::vector<DaeVertex> corners_;
  /// Where each loop ends in `corners_`.
  std::vector<std::uint32_t> loop_ends_;
  /// Where each polygon's loops end in `loop_ends_`.
  std::vector<std::uint32_t> polygon_ends_;
};

using DaeSegment = std::array<std::uint32_t, 2>;
using DaeLines = std::vector<DaeSegment>;

struct DaePrimitive {
  /// The symbol that an instance binds to a material.
  std::optional<std::string> material;
  std::variant<DaePolygons, DaeLines> shape;
};

struct DaeGeometry {
  std::string id;
  std::optional<std::string> name{};
  std::vector<Vec3> positions{};
  std::vector<Vec3> normals{};
  std::vector<Vec2> texcoords{};
  std::vector<DaePrimitive> primitives{};
};

struct DaeMaterialBinding {
  std::string symbol;
  std::string material;
};

struct DaeInstanceGeometry {
  std::string geometry;
  std::vector<DaeMaterialBinding> bindings{};
};

struct DaeInstanceNode {
  std::string node;
  std::optional<std::string> name{};
};

/// What this program keeps of a component that COLLADA has no word for.
struct DaeExtraParam {
  std::string name;
  std::string value;
};

struct DaeNode {
  std::optional<std::string> id{};
  std::optional<std::string> name{};
  DaeMatrix matrix = kDaeIdentity;
  std::vector<DaeInstanceGeometry> instance_geometries{};
  std::vector<DaeInstanceNode> instance_nodes{};
  std::vector<DaeNode> children{};
  std::vector<DaeExtraParam> extra_params{};
};

struct DaeDocument {
  std::string unit_name = "meter";
  /// Metres per unit.
  double unit_meter = 1;
  DaeUpAxis up_axis = DaeUpAxis::Y;
  std::vector<DaeImage> images{};
  std::vector<DaeMaterial> materials{};
  std::vector<DaeGeometry> geometries{};
  std::vector<DaeNode> scene_nodes{};
  /// What `instance_node` may place.
  std::vector<DaeNode> library_nodes{};
};

}  // namespace qm
