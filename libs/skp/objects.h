#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/bytes.h"
#include "geom/vec.h"
#include "skp/sniff_image.h"

// The objects of a .skp file as they are stored: one list for each class, the records referring to each other by
// their index ("slot") in those lists. Nothing here is checked beyond what reading it needed.
namespace qm {

/// The classes that a file may store, in the order of the reader's class table.
enum class SkpClass : std::uint8_t {
  VersionMap,
  Dib,
  Camera,
  Thumbnail,
  AttributeContainer,
  AttributeNamed,
  FaceTextureCoords,
  Material,
  Layer,
  Vertex,
  Edge,
  EdgeUse,
  Loop,
  Face,
  Curve,
  ArcCurve,
  ComponentDefinition,
  ComponentInstance,
  Group,
  Image,
  Relationship,
  Text,
  DimensionLinear,
  DimensionRadial,
  ConstructionLine,
  ConstructionPoint,
  SectionPlane,
  Font,
  ViewPage,
  Style,
  Watermark,
  SchemaZipFile,
};
inline constexpr std::size_t kSkpClassCount = 32;

/// A read object: its class and its slot in that class's list (0 for classes that keep no list).
struct SkpRef {
  SkpClass kind{};
  std::uint32_t slot = 0;
  bool operator==(const SkpRef&) const = default;
};

/// A slot or position in a list, or none, in four bytes, where `std::optional` takes eight: the records that carry
/// them are read and placed by the hundred thousand. The lists of a file stay far below 2^32 entries, so the largest
/// value says none; it is beyond every list, so that one comparison with a list's size tells both absent and out of
/// range.
class SkpSlot {
 public:
  constexpr SkpSlot() = default;
  constexpr SkpSlot(std::nullopt_t) {}
  constexpr SkpSlot(std::uint32_t value) : value_(value) {}

  constexpr bool has_value() const { return value_ != kNone; }
  constexpr explicit operator bool() const { return has_value(); }
  /// The slot; beyond every list when there is none.
  constexpr std::uint32_t operator*() const { return value_; }
  constexpr void reset() { value_ = kNone; }

  constexpr bool operator==(const SkpSlot&) const = default;
  constexpr bool operator==(std::uint32_t value) const { return has_value() && value_ == value; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t value_ = kNone;
};

struct SkpDrawingBase {
  /// The attribute container.
  SkpSlot attributes;
  SkpSlot material;
  SkpSlot layer;
  std::uint32_t display_flags = 0;
  std::uint16_t display_flags2 = 0;
};

struct SkpEdge {
  SkpSlot start;
  SkpSlot end;
  SkpSlot curve;
  SkpDrawingBase base;
};

struct SkpEdgeUse {
  SkpSlot edge;
  SkpSlot loop_slot;
  /// The loop runs from the edge's end to its start.
  bool reversed = false;
};

/// `count` entries of a shared list, from `first` on.
struct SkpRange {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  bool operator==(const SkpRange&) const = default;
};

struct SkpLoop {
  /// Into `SkpObjects::loop_uses`: the slots of its edge uses, in stored order.
  SkpRange edge_uses;
};

struct SkpFace {
  /// Into `SkpObjects::face_loops`: the slots of its loops, in stored order.
  SkpRange loops;
  SkpSlot back_material;
  SkpDrawingBase base;
  /// a, b, c, d of a·x + b·y + c·z + d = 0.
  std::array<double, 4> plane{};
};

struct SkpCurve {
  bool is_arc = false;
  Vec3 center;
  Vec3 normal;
  /// Its length is the radius.
  Vec3 xaxis;
  Vec3 vector4;
  /// Radians.
  double start_angle = 0;
  double end_angle = 0;
};

struct SkpTextureSide {
  /// At most 64.
  std::vector<std::array<double, 4>> pins;
  std::array<double, 12> coords{};
  std::int32_t kind = 0;
};

struct SkpFaceTextureCoords {
  SkpTextureSide front;
  SkpTextureSide back;
};

struct SkpEntities {
  std::vector<std::pair<std::uint32_t, SkpClass>> entities;
};

struct SkpDefinition {
  SkpEntities entities;
  std::array<std::uint8_t, 16> id{};
  std::string name;
  std::string description;
  Bytes behavior;
};

enum class SkpInstanceKind : std::uint8_t { Instance = 0, Group = 1, Image = 2 };

struct SkpInstance {
  SkpInstanceKind kind = SkpInstanceKind::Instance;
  SkpDrawingBase base;
  SkpSlot definition;
  std::array<double, 13> transform{};
  std::string name;
};

struct SkpImage {
  /// Never null. Every part of the model that shows the same stored image holds the same bytes.
  std::shared_ptr<Bytes> bytes = std::make_shared<Bytes>();
  ImageKind kind = ImageKind::Unknown;
  std::uint32_t type_code = 0;
  bool has_size = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  /// By content.
  bool operator==(const SkpImage& other) const {
    return *bytes == *other.bytes && kind == other.kind && type_code == other.type_code && has_size == other.has_size &&
           width == other.width && height == other.height;
  }
};

struct SkpTextureNone {};
struct SkpTextureNoImage {};
struct SkpTextureImage {
  std::uint32_t slot = 0;
};
using SkpTextureRef = std::variant<SkpTextureNone, SkpTextureNoImage, SkpTextureImage>;

struct SkpMaterial {
  SkpTextureRef texture;
  std::string texture_file;
  double texture_width = 0;
  double texture_height = 0;
  std::string name;
  double opacity = 1;
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
};

struct SkpLayer {
  std::string name;
  std::array<std::uint8_t, 4> color{255, 255, 255, 255};
  bool visible = true;
};

struct SkpCamera {
  Vec3 eye;
  Vec3 target;
  Vec3 up{0, 0, 1};
  bool perspective = true;
  double fov = 35;
  double ortho_height = 1.0;
};

struct SkpShadowInfo {
  /// Seconds since 1970-01-01 00:00.
  std::uint32_t time = 0;
  std::uint8_t byte_after_time = 0;
  std::string city;
  std::string country;
  double longitude = 0;
  double latitude = 0;
  double time_zone = 0;
  /// Points north.
  Vec3 north;
  /// The first four are stored before `light` and `dark`, the fifth after them.
  std::array<bool, 5> flags{};
  std::int32_t light = 0;
  std::int32_t dark = 0;
};

struct SkpAxes {
  Vec3 origin;
  Vec3 xaxis;
  Vec3 yaxis;
  Vec3 zaxis;
};

struct SkpSceneProperties {
  SkpSlot style;
  SkpShadowInfo shadow;
  std::uint8_t byte_after_shadow = 0;
  SkpAxes axes;
  bool flag_after_axes = false;
  std::vector<std::pair<std::uint32_t, SkpClass>> hidden_entities;
  std::vector<std::uint32_t> hidden_layers;
  std::vector<std::uint32_t> active_section_planes;
};

/// Scene property flags of a scene that saves only its camera, and of one that saves all.
inline constexpr std::uint32_t kSkpCameraOnly = 1;
inline constexpr std::uint32_t kSkpAllProperties = 0xFFFF;

struct SkpScene {
  std::string name;
  std::string description;
  std::uint32_t property_flags = 0;
  SkpSlot camera;
  bool header_read = false;
  std::optional<SkpSceneProperties> properties;
  bool include_in_animation = false;
  /// −1 when the model's settings apply.
  double transition_time = 0;
  double delay_time = 0;
  std::optional<SkpImage> image;
  bool complete = false;
};

struct SkpStyleNone {};
struct SkpStyleInt {
  std::int32_t type = 0;
  std::int32_t value = 0;
};
struct SkpStyleStrokes {
  std::uint64_t count = 0;
};
struct SkpStyleWatermarks {
  std::uint64_t count = 0;
};
using SkpStyleValue =
    std::variant<SkpStyleNone, bool, std::string, SkpStyleInt, double, SkpStyleStrokes, SkpStyleWatermarks>;

struct SkpStyle {
  std::array<std::uint8_t, 16> id{};
  std::string name;
  std::string description;
  /// At most 4,096.
  std::vector<std::pair<std::uint32_t, SkpStyleValue>> entries;
};

struct SkpText {
  std::string text;
  SkpDrawingBase base;
  Vec3 point;
  Vec3 offset;
};

struct SkpGuideLine {
  Vec3 point;
  Vec3 direction;
  double value1 = 0;
  double value2 = 0;
};

struct SkpGuidePoint {
  Vec3 point;
};

struct SkpSectionPlane {
  std::array<double, 4> plane{};
};

/// The unit numbers 0 to 4; kSkpNoUnit when the file gives none.
inline constexpr std::uint8_t kSkpNoUnit = 255;

/// What the reader counts of the objects it reads but does not keep.
struct SkpCounters {
  /// Edge uses listed by a loop that they do not name.
  std::uint64_t loop_mismatches = 0;
  std::uint64_t dictionaries_read = 0;
  std::uint64_t texture_coords_read = 0;
  std::uint64_t relationships_read = 0;
  std::uint64_t dimensions_read = 0;
  std::uint64_t styles_read = 0;
  std::uint64_t stroke_values_read = 0;
  std::uint64_t watermarks_read = 0;
  std::uint64_t schema_files_read = 0;
  std::uint64_t fonts_read = 0;
};

/// The model's options, as the option sets give them.
struct SkpOptions {
  bool show_transition = false;
  std::optional<double> transition_time;
  bool display_axes = false;
  std::optional<double> slide_time;
  bool loop_slideshow = false;
  std::uint8_t length_unit = kSkpNoUnit;
  std::optional<std::int32_t> length_precision;
};

/// The whole object stream of a file.
struct SkpObjects {
  std::string version_text;
  std::array<std::uint8_t, 16> header_bytes{};
  std::uint32_t header_value = 0;
  std::vector<std::pair<std::string, std::uint32_t>> version_map;

  std::vector<std::optional<SkpImage>> images;
  std::vector<SkpCamera> cameras;
  /// The face texture coordinates that each attribute container names.
  std::vector<SkpSlot> attribute_containers;
  std::vector<std::optional<SkpFaceTextureCoords>> texture_coords;
  std::vector<SkpMaterial> materials;
  std::vector<SkpLayer> layers;
  std::vector<Vec3> vertices;
  std::vector<SkpEdge> edges;
  std::vector<SkpEdgeUse> edge_uses;
  std::vector<SkpLoop> loops;
  std::vector<SkpFace> faces;
  std::vector<SkpCurve> curves;
  std::vector<SkpDefinition> definitions;
  std::vector<SkpInstance> instances;
  std::vector<SkpText> texts;
  std::vector<SkpGuideLine> guide_lines;
  std::vector<SkpGuidePoint> guide_points;
  std::vector<SkpSectionPlane> section_planes;
  std::vector<SkpScene> scenes;
  std::vector<SkpStyle> styles;
  /// The slot lists of loops and of faces, each a run.
  std::vector<std::uint32_t> loop_uses;
  std::vector<std::uint32_t> face_loops;

  SkpEntities root;
  std::vector<std::uint32_t> model_layers;
  SkpSlot thumbnail;
  SkpSlot camera;
  SkpSlot active_section_plane;
  std::optional<SkpShadowInfo> shadow;
  std::optional<SkpAxes> axes;
  std::optional<std::uint64_t> declared_scenes;
  std::vector<std::uint32_t> scene_list;
  SkpSlot selected_scene;
  bool scenes_read = false;
  std::vector<std::uint32_t> style_list;
  SkpSlot active_style;
  SkpSlot second_style;
  SkpOptions options;
  bool tail_complete = false;
  std::optional<std::string> tail_error;
  /// At most kMaxSkpWarnings.
  std::vector<std::string> warnings;
  /// Entries of the object table, less the first, after the root entities and at the end.
  std::uint64_t root_object_count = 0;
  std::uint64_t object_count = 0;
  std::uint64_t root_end = 0;
  std::uint64_t end_position = 0;
  SkpCounters counters;

  std::span<const std::uint32_t> uses_of(const SkpLoop& loop) const {
    return std::span(loop_uses).subspan(loop.edge_uses.first, loop.edge_uses.count);
  }
  std::span<const std::uint32_t> loops_of(const SkpFace& face) const {
    return std::span(face_loops).subspan(face.loops.first, face.loops.count);
  }
};

inline constexpr std::size_t kMaxSkpWarnings = 64;

}  // namespace qm
