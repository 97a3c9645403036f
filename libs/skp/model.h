#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "skp/objects.h"
#include "skp/skp_error.h"

// A .skp file assembled: each container (the root and every component) holds its own copies of the elements it lists,
// faces as loops of positions in the container's vertex list. It owns all its data.
namespace qm {

/// The root, or the component of this index.
struct SkpOwner {
  std::optional<std::uint64_t> component;
  auto operator<=>(const SkpOwner&) const = default;
};

// The placed records keep indices in 32 bits: a container holds fewer elements than the file's 2^27 objects.

struct SkpPlacedBase {
  SkpSlot material;
  /// Into `SkpModel::layers`.
  SkpSlot layer;
  bool hidden = false;
  bool flag_1 = false;
  bool flag_2 = false;
};

struct SkpPlacedEdge {
  /// Into the container's `curves`.
  SkpSlot curve;
  SkpPlacedBase base;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool soft = false;
  bool smooth = false;
};

struct SkpPlacedFace {
  SkpSlot back_material;
  SkpPlacedBase base;
  /// Into the container's `face_loops`: the outer loop, then the holes in stored order.
  SkpRange loops;
  std::array<double, 4> plane{};
  /// Into `SkpModel::texture_coords`, shared by every face that reaches the same record.
  SkpSlot texture_coords;
};

struct SkpPlacedCurve {
  SkpCurve curve;
  /// Positions in the container's `edges`, in the order they were placed.
  std::vector<std::uint64_t> edges;
};

struct SkpPlacedInstance {
  SkpPlacedBase base;
  std::string name;
  /// Into `SkpModel::components`; not checked.
  std::uint64_t definition = 0;
  /// Column-major.
  std::array<double, 16> transform{};
  SkpInstanceKind kind = SkpInstanceKind::Instance;
};

struct SkpPlacedText {
  SkpPlacedBase base;
  std::string text;
  Vec3 point;
  Vec3 offset;
};

struct SkpContents {
  std::vector<Vec3> vertices;
  std::vector<SkpPlacedEdge> edges;
  std::vector<SkpPlacedFace> faces;
  std::vector<SkpPlacedCurve> curves;
  std::vector<SkpPlacedInstance> instances;
  std::vector<SkpPlacedText> texts;
  std::vector<SkpGuideLine> guide_lines;
  std::vector<SkpGuidePoint> guide_points;
  std::vector<SkpSectionPlane> section_planes;
  /// The loops of the faces, each a run of `corners`: positions in `vertices`, in loop order.
  std::vector<SkpRange> face_loops;
  std::vector<std::uint32_t> corners;

  /// The outer loop first.
  std::span<const SkpRange> loops_of(const SkpPlacedFace& face) const {
    return std::span(face_loops).subspan(face.loops.first, face.loops.count);
  }
  std::span<const std::uint32_t> corners_of(SkpRange loop) const {
    return std::span(corners).subspan(loop.first, loop.count);
  }
};

struct SkpComponent {
  std::string name;
  std::string description;
  Bytes behavior;
  std::uint32_t behavior_tail = 0;
  std::uint8_t behavior_head = 0;
  SkpContents contents;
  std::array<std::uint8_t, 16> id{};
  bool is_group = false;
  bool is_image = false;
};

enum class SkpPlacementKind : std::uint8_t { Edge = 0, Face = 1, Instance = 2, SectionPlane = 3 };

/// The first container and position where a stored element was placed.
struct SkpPlacement {
  SkpOwner owner;
  std::uint64_t position = 0;
  SkpPlacementKind kind = SkpPlacementKind::Edge;
  auto operator<=>(const SkpPlacement&) const = default;
};

struct SkpModelSceneProperties {
  /// Into `SkpModel::styles`.
  std::optional<std::uint32_t> style;
  SkpShadowInfo shadow_info;
  std::uint8_t byte_after_shadow = 0;
  bool flag_after_axes = false;
  SkpAxes axes;
  std::vector<SkpPlacement> hidden_entities;
  /// Into `SkpModel::layers`.
  std::vector<std::uint64_t> hidden_layers;
  std::vector<SkpPlacement> active_section_planes;
  /// References of the three lists that name nothing placed.
  std::uint64_t unmapped = 0;
};

struct SkpModelScene {
  std::optional<SkpModelSceneProperties> properties;
  std::string name;
  std::string description;
  std::optional<SkpImage> image;
  std::optional<SkpCamera> camera;
  double transition_time = 0;
  double delay = 0;
  std::uint32_t property_flags = 0;
  bool complete = false;
  bool include_in_animation = false;
};

struct SkpModel {
  std::optional<std::uint64_t> declared_scenes;
  /// Into `scenes`.
  std::optional<std::uint64_t> active_scene;
  std::optional<SkpAxes> axes;
  std::optional<std::uint32_t> style_ref_1;
  std::optional<std::uint32_t> style_ref_2;
  std::optional<double> transition_time;
  std::optional<double> slide_time;
  bool show_transition = false;
  bool loop_slideshow = false;
  bool display_axes = false;
  std::optional<SkpPlacement> active_section_plane;
  std::string version;
  std::vector<std::pair<std::string, std::uint32_t>> version_map;
  /// Every stored material in slot order, its image slot an index into `images`.
  std::vector<SkpMaterial> materials;
  std::vector<SkpLayer> layers;
  std::vector<SkpImage> images;
  /// The faces' texture coordinates.
  std::vector<SkpFaceTextureCoords> texture_coords;
  std::vector<SkpComponent> components;
  SkpContents root;
  std::vector<SkpModelScene> scenes;
  std::vector<SkpStyle> styles;
  std::vector<std::uint64_t> style_list;
  std::vector<std::string> notes;
  std::optional<SkpImage> thumbnail;
  std::optional<SkpShadowInfo> shadow_info;
  std::optional<SkpCamera> camera;
  std::array<std::uint8_t, 16> header_bytes{};
  std::uint64_t root_object_count = 0;
  std::uint64_t root_end = 0;
  SkpCounters counters;
  std::uint64_t end_position = 0;
  std::optional<std::int32_t> length_precision;
  std::uint8_t length_unit = kSkpNoUnit;
  std::uint32_t version_major = 0;
  std::uint32_t header_value = 0;
  bool tail_complete = false;
};

/// How much the assembly places in all containers and scenes together, so that a small file cannot fill memory by
/// listing its elements many times.
struct SkpPlacementLimits {
  std::uint64_t faces = 20'000'000;
  std::uint64_t edges = 20'000'000;
  std::uint64_t loop_corners = 80'000'000;
  /// Raised for a file to the vertices it stores (`skp_placement_limits`).
  std::uint64_t vertices = 20'000'000;
  /// Raised for a file to the curves it stores, of which only an edge places one (`skp_placement_limits`).
  std::uint64_t curves = 4'000'000;
  std::uint64_t instances = 2'000'000;
  /// Of the placed instances' names.
  std::uint64_t name_bytes = 67'108'864;
  /// Texts, guide lines, guide points and section planes together.
  std::uint64_t annotations = 1'000'000;
  /// Of the placed texts' strings.
  std::uint64_t text_bytes = 67'108'864;
  /// What the scenes hold beyond what they take over from the pages they are made of: the placements of each
  /// scene's lists, and all of a scene that repeats a page the page list names before.
  std::uint64_t scene_bytes = 268'435'456;
  /// All that the assembly makes, together: its lists as they are allocated, with the room they grow into, the placed
  /// names and texts, and the scenes' bytes. Each limit above bounds one kind; this one bounds them all at once.
  /// Raised for a file to what its lists can take when it places each of its elements once (`skp_placement_limits`).
  std::uint64_t bytes = 1'073'741'824;
};
inline constexpr std::uint64_t kMaxSkpComponentNesting = 64;

/// `limits` for the file the objects were read from: the placed vertices, curves and bytes raised to what placing each
/// stored element once can take, so that a file meets those three only by listing its elements over and over.
SkpPlacementLimits skp_placement_limits(const SkpObjects& objects, SkpPlacementLimits limits = {});

/// Checks the component graph and builds the model from the objects, which it consumes.
SkpResult<SkpModel> assemble_skp_model(SkpObjects objects, const SkpPlacementLimits& limits = {});

/// Reads a whole file. `with_images` keeps the bytes of embedded images.
SkpResult<SkpModel> skp_read_model(ByteView bytes, bool with_images);

}  // namespace qm
