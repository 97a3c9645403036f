/*
 * Chooses the one point that the pointer snaps to. best_snap_point gathers the segments and guide
 * lines near the pointer, then offers points, recent centres and crossings to a Contest, which
 * keeps the lowest score of pixel distance plus handicap. A tie goes to the earlier offer, so the
 * order of the offers is part of the outcome. The winner becomes a result through result_in.
 */
#include "infer/snap_points.h"

#include <cstddef>
#include <vector>

#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Only the first so many segments, and guide lines, near the pointer are crossed with each other.
constexpr std::size_t kMaxCrossed = 32;

/// Segments that meet within this fraction of an end do not cross there.
constexpr double kEndFraction = 1e-9;

/// Pixels that are added to a candidate's distance, so that the more telling kinds win when it is close.
double handicap(InferenceKind kind) {
  // An endpoint 3 pixels away scores 3 and beats a midpoint 2.5 pixels away, which scores 3.5. The
  // handicap does not count against the aperture.
  switch (kind) {
    case InferenceKind::Endpoint: return 0;
    case InferenceKind::GuidePoint: return 0.25;
    case InferenceKind::Intersection: return 0.5;
    case InferenceKind::Midpoint: return 1;
    case InferenceKind::Center: return 1.5;
    default: return 2;
  }
}

// Segments that share an end meet there and do not cross, so offer_crossing skips them; ends
// within kTolerance of each other count as shared.
bool share_an_end(const Segment& p, const Segment& q) {
  const auto ends_at = [&](const Vec3& point) {
    return distance(q.a, point) <= kTolerance || distance(q.b, point) <= kTolerance;
  };
  return ends_at(p.a) || ends_at(p.b);
}

bool is_inner(double parameter) { return parameter > kEndFraction && parameter < 1 - kEndFraction; }

struct Candidate {
  Vec3 point;
  InferenceKind kind;
  PlacementId placement{};
  std::optional<EdgeId> edge{};
  std::optional<AnnotationId> annotation{};
};

/// Keeps the first of the best candidates that it is offered.
class Contest {
 public:
  // Only a reference to the sight is kept, so it must outlive the contest.
  explicit Contest(const Sight& sight) : sight_(sight) {}

  const std::optional<Candidate>& winner() const { return winner_; }

  void offer(const Candidate& candidate) {
    const auto approach = sight_.to_point(candidate.point, kPointAperture);
    if (!approach || !sight_.sees(*approach)) return;
    const double score = approach->pixels + handicap(candidate.kind);
    if (score >= best_score_) return;
    best_score_ = score;
    winner_ = candidate;
  }

  void offer_crossing(const IndexSegment& first, const IndexSegment& second) {
    const Segment& p = first.ends;
    const Segment& q = second.ends;
    if (share_an_end(p, q) || vectors_parallel(p.b - p.a, q.b - q.a, kCrossingSine)) return;
    const SegmentApproach closest = segment_segment_closest(p.a, p.b, q.a, q.b);
    if (!is_inner(closest.s) || !is_inner(closest.t) || !sight_.seem_to_cross(closest.on_first, closest.distance))
      return;
    // The crossing lies on the first segment and names that segment's edge, so the order of the
    // pair matters when the two pass at a small gap.
    offer({closest.on_first, InferenceKind::Intersection, first.placement, first.edge});
  }

  void offer_crossing(const IndexGuide& first, const IndexGuide& second) {
    if (const auto crossing = sight_.crossing(first.line(), second.line())) offer_on_guide(crossing->point, first);
  }

  void offer_crossing(const IndexGuide& guide, const IndexSegment& segment) {
    // The direction is left unnormalised, so the parameter runs from 0 to 1 over the segment and
    // is_inner can refuse crossings beyond its ends: on a segment 10 long, a crossing 4 from its
    // start gives 0.4.
    const auto crossing = sight_.crossing({segment.ends.a, segment.ends.b - segment.ends.a}, guide.line());
    if (crossing && is_inner(crossing->t)) offer_on_guide(crossing->point, guide);
  }

  template <class Item>
  void offer_crossings(const std::vector<Item>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Starting at i + 1 takes each pair once and no item with itself: 32 items make 496 pairs.
      for (std::size_t j = i + 1; j < items.size(); ++j) offer_crossing(items[i], items[j]);
    }
  }

 private:
  void offer_on_guide(const Vec3& point, const IndexGuide& guide) {
    offer({.point = point, .kind = InferenceKind::Intersection, .annotation = guide.annotation});
  }

  const Sight& sight_;
  std::optional<Candidate> winner_;
  double best_score_ = kInfinity;
};

template <class Item, class Test>
std::vector<Item> first_to_cross(std::span<const Item> items, Test is_near) {
  std::vector<Item> kept;
  for (const Item& item : items) {
    if (kept.size() == kMaxCrossed) break;
    if (is_near(item)) kept.push_back(item);
  }
  return kept;
}

}  // namespace

InferenceResult result_in(const InferenceIndex& index, PlacementId placement, std::optional<EntityId> entity,
                          const Vec3& point, InferenceKind kind) {
  InferenceResult result = new_inference_result(point, kind);
  if (entity) result.entity = index.source(placement, *entity);
  const ContextClass context = index.context(placement);
  if (context == ContextClass::InGroup || context == ContextClass::InComponent) {
    result.in_instance = true;
    // This replaces the kind's own colour, while the text is only extended, for example to
    // "Endpoint in Group".
    result.color = Rgba8::from_rgb(0xec4899);
    result.tooltip += context == ContextClass::InGroup ? " in Group" : " in Component";
  }
  return result;
}

std::optional<InferenceResult> best_snap_point(const InferenceIndex& index, const Sight& sight, const NearRay& near,
                                               std::span<const RecentCentre> recent_centres) {
  // The reach is the 8 pixels for points and not the 5 for edges, because a crossing that may win
  // can be up to 8 pixels away.
  const auto segments = first_to_cross(std::span(near.segments), [&](const IndexSegment& segment) {
    return sight.to_segment(segment.ends, kPointAperture).has_value();
  });
  const auto guide_lines = first_to_cross(index.guides(), [&](const IndexGuide& guide) {
    // A guide without a direction is a point, so this is tested before its line is asked for.
    return guide.direction && sight.to_line(guide.line(), kPointAperture);
  });

  Contest contest(sight);
  for (const IndexPoint& point : near.points) contest.offer({point.position, point.kind, point.placement, point.edge});
  for (const auto& [centre, arc_point] : recent_centres) {
    // A remembered centre counts only while the index has an endpoint at its arc point, so it
    // lapses when nothing ends there any more.
    if (sight.to_point(centre, kPointAperture) && index.has_endpoint_at(arc_point))
      contest.offer({centre, InferenceKind::Center});
  }
  contest.offer_crossings(segments);
  for (const IndexGuide& guide : index.guides()) {
    if (!guide.direction)
      contest.offer({.point = guide.point, .kind = InferenceKind::GuidePoint, .annotation = guide.annotation});
  }
  contest.offer_crossings(guide_lines);
  for (const IndexGuide& guide : guide_lines) {
    for (const IndexSegment& segment : segments) contest.offer_crossing(guide, segment);
  }

  const auto& winner = contest.winner();
  if (!winner) return std::nullopt;
  InferenceResult result = result_in(index, winner->placement, winner->edge, winner->point, winner->kind);
  // result_in takes no guide, so the annotation is added here; it stays empty unless the winner
  // came from one.
  result.annotation = winner->annotation;
  return result;
}

}  // namespace qm
