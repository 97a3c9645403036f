#pragma once

#include <optional>
#include <vector>

#include "infer/inference_engine.h"
#include "infer/inference_index.h"
#include "infer/sight.h"

namespace qm {

/// A line that the pointer snaps to although nothing is drawn there.
struct InferenceLine {
  Ray course;  ///< With a unit direction; it runs on both ways.
  InferenceKind kind;
  Axis axis = Axis::X;
  std::optional<Vec3> hint_start{};  ///< When it is not the line's origin.

  /// The result for a point of it, with its hint line.
  InferenceResult result_at(const Vec3& point) const;
};

/// A line with its point under the pointer.
struct LineSnap {
  InferenceLine line;
  Vec3 point;
};

/// The lines that follow from the tool's anchor and from what the pointer has been on lately.
class InferenceLines {
 public:
  InferenceLines(const InferenceEngine& engine, const InferenceIndex& index, std::optional<Vec3> anchor);

  /// The line to which `lock` holds the point; none for a plane, or when the anchor or the edge for it is missing.
  std::optional<InferenceLine> locked(const InferenceLock& lock) const;

  /// Where, under the pointer, an axis through the anchor meets one through a recent point.
  std::optional<InferenceResult> from_point_crossing(const Sight& sight) const;

  /// The line nearest to the pointer, if any is near enough.
  std::optional<LineSnap> best(const Sight& sight) const;

 private:
  InferenceLine along_axis(const Vec3& origin, InferenceKind kind, Axis axis) const;
  std::optional<InferenceLine> from_edge(EdgeLock relation) const;
  bool is_along_an_axis(const Vec3& direction) const;
  void add_edge_lines(const Segment& edge);

  const InferenceIndex& index_;
  std::optional<Vec3> anchor_;
  std::optional<Segment> edge_;
  std::vector<InferenceLine> lines_;
};

}  // namespace qm
