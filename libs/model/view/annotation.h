#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/words.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"
#include "model/core/shared_map.h"

namespace qm {

/// The axes as the user placed them: orthonormal and right-handed.
struct DrawingAxes {
  Vec3 origin{0, 0, 0};
  Vec3 x{1, 0, 0};
  Vec3 y{0, 1, 0};
  Vec3 z{0, 0, 1};
  bool operator==(const DrawingAxes&) const = default;
};

/// The mark at the end of a dimension line.
enum class ArrowStyle : std::uint8_t { None, Slash, Dot, Closed, Open };

template <>
struct Words<ArrowStyle> {
  using enum ArrowStyle;
  static constexpr Word<ArrowStyle> table[]{
      {None, "none"}, {Slash, "slash"}, {Dot, "dot"}, {Closed, "closed"}, {Open, "open"}};
};

/// The entity that an annotation was made for.
struct Attachment {
  InstancePath path;  ///< To its container.
  EntityId id;
  bool operator==(const Attachment&) const = default;
};

struct GuideLine {
  Vec3 point{};
  Vec3 direction{};  ///< A unit vector.
  bool operator==(const GuideLine&) const = default;
};

struct GuidePoint {
  Vec3 point{};
  std::optional<Vec3> from{};  ///< Where it was measured from.
  bool operator==(const GuidePoint&) const = default;
};

struct LinearDimension {
  Vec3 start{};
  Vec3 end{};
  Vec3 offset{};                      ///< From the measured points to the dimension line.
  std::optional<std::string> text{};  ///< Shown in place of the value; "<>" in it stands for the value.
  ArrowStyle arrow = ArrowStyle::Closed;
  std::vector<Attachment> attached{};
  bool operator==(const LinearDimension&) const = default;
};

struct RadialDimension {
  Vec3 center{};
  Vec3 normal{};  ///< A unit vector.
  double radius = 0;
  Vec3 at{};      ///< The point of the circle where the leader starts.
  Vec3 leader{};  ///< From `at` to the label.
  bool diameter = false;
  std::optional<std::string> text{};  ///< As in `LinearDimension`.
  ArrowStyle arrow = ArrowStyle::Closed;
  std::vector<Attachment> attached{};
  bool operator==(const RadialDimension&) const = default;
};

/// A text on a leader, or pinned to the screen.
struct Text {
  std::string text;
  Vec3 point{};
  Vec3 leader{};                 ///< From `point` to the label.
  std::optional<Vec2> screen{};  ///< Its place in the viewport, in points; `point` and `leader` then mean nothing.
  std::optional<Attachment> attached{};
  bool operator==(const Text&) const = default;
};

using AnnotationKind = std::variant<GuideLine, GuidePoint, LinearDimension, RadialDimension, Text>;

/// A guide, dimension or text, in world coordinates.
struct Annotation {
  AnnotationKind kind;
  bool hidden = false;
  TagId tag = kUntagged;
  bool operator==(const Annotation&) const = default;
};

/// The annotations of a model. Operations are in annotations.h.
struct Annotations {
  SharedMap<AnnotationId, Annotation> items;
  std::uint64_t next = 0;  ///< The last id handed out.
  bool show_guides = true;
  DrawingAxes axes{};
  bool operator==(const Annotations&) const = default;
};

}  // namespace qm
