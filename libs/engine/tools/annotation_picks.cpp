/*
 * Finds the annotation under the pointer, with one search for labels and one for guides. Each
 * hands `nearest_annotation` a function that measures how the sight line passes an annotation, and
 * the walk over the model, the visibility tests and the choice of the nearest are shared there.
 * Kinds that a search is not about count as missed.
 */
#include "engine/tools/annotation_picks.h"

#include <algorithm>

#include "base/function_ref.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "geom/aabb.h"
#include "infer/sight.h"
#include "model/core/tags.h"

namespace qm {
namespace {

// Pixels.
constexpr double kLabelAperture = 14;
constexpr double kGuideAperture = 6;
// The text is not measured here. These sizes only estimate it, so they have to follow the size at
// which it is drawn.
constexpr double kCharacterWidth = 7;
constexpr double kLineHeight = 16;
constexpr double kScreenTextMargin = 4;

/// How a sight line passes an annotation; none when it misses.
using Passing = std::optional<Approach>;

std::optional<AnnotationId> nearest_annotation(const Session& session, const PointerEvent& event,
                                               FunctionRef<Passing(const Sight&, const AnnotationKind&)> approach) {
  const Sight sight(*inference_index(session), event.ray, effective_pick_scale(event));
  std::optional<AnnotationId> nearest;
  double least = kInfinity;
  for (const auto& [id, annotation] : session.model.annotations.items) {
    if (annotation.hidden || !tag_visible(session.model.tags, annotation.tag)) continue;
    // The comparison must stay strict: of two that pass at 3 pixels, the one met first is kept.
    if (const Passing passing = approach(sight, annotation.kind); passing && passing->pixels < least) {
      least = passing->pixels;
      nearest = id;
    }
  }
  return nearest;
}

/// About where a screen text is drawn.
Aabb2 screen_text_box(std::string_view text, Vec2 corner) {
  const std::vector<std::string_view> lines = split_lines(text);
  // At least two columns and one row, 14 by 16 pixels, leave something to hit when the text is
  // empty or a single character. Lines of 3 and 5 characters give 5 columns and 2 rows, so 35 by
  // 32 before the margin.
  std::size_t columns = 2;
  for (const std::string_view line : lines) columns = std::max(columns, char_count(line));
  const std::size_t rows = std::max<std::size_t>(lines.size(), 1);
  const Vec2 size{kCharacterWidth * static_cast<double>(columns), kLineHeight * static_cast<double>(rows)};
  return Aabb2{corner, corner + size}.grown(kScreenTextMargin);
}

}  // namespace

std::optional<AnnotationId> label_at_pointer(const Session& session, const PointerEvent& event) {
  return nearest_annotation(session, event, [&](const Sight& sight, const AnnotationKind& kind) {
    const auto label_at = [&](const Vec3& place) { return sight.to_point(place, kLabelAperture); };
    return match(
        kind,
        [&](const Text& text) {
          // The label sits where the leader ends, not at the point that it tells about.
          if (!text.screen) return label_at(text.point + text.leader);
          // A screen text is tested in window pixels, without the sight line. Inside the box there
          // is no distance to measure, so a hit is a default `Approach`.
          return screen_text_box(text.text, *text.screen).contains({event.x, event.y}) ? Passing(Approach{})
                                                                                       : Passing();
        },
        [&](const LinearDimension& line) { return label_at(midpoint(line.start, line.end) + line.offset); },
        [&](const RadialDimension& circle) { return label_at(circle.at + circle.leader); },
        [](const auto&) { return Passing(); });
  });
}

std::optional<AnnotationId> guide_at_pointer(const Session& session, const PointerEvent& event) {
  // With guides switched off none can be picked, whatever their own flags and tags say.
  if (!session.model.annotations.show_guides) return std::nullopt;
  return nearest_annotation(session, event, [](const Sight& sight, const AnnotationKind& kind) {
    return match(
        kind,
        [&](const GuideLine& guide) {
          return sight.to_line({guide.point, guide.direction}, kGuideAperture);
        },
        [&](const GuidePoint& guide) { return sight.to_point(guide.point, kGuideAperture); },
        [](const auto&) { return Passing(); });
  });
}

}  // namespace qm
