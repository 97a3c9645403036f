#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/bytes.h"

// A COLLADA document as the reader gives it and the writer takes it: materials with their effects folded in, meshes
// with flat vertex lists, and node trees. Ids are as the text has them, without "#".
namespace qm {

using DaeVec3 = std::array<double, 3>;
using DaeVec2 = std::array<double, 2>;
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

struct DaePolygon {
  std::vector<DaeVertex> outer;
  std::vector<std::vector<DaeVertex>> holes{};
};

using DaeSegment = std::array<std::uint32_t, 2>;
using DaePolygons = std::vector<DaePolygon>;
using DaeLines = std::vector<DaeSegment>;

struct DaePrimitive {
  /// The symbol that an instance binds to a material.
  std::optional<std::string> material;
  std::variant<DaePolygons, DaeLines> shape;
};

struct DaeGeometry {
  std::string id;
  std::optional<std::string> name{};
  std::vector<DaeVec3> positions{};
  std::vector<DaeVec3> normals{};
  std::vector<DaeVec2> texcoords{};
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
