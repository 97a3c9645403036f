#include <bit>
#include <cmath>
#include <numbers>

#include "base/check.h"
#include "base/number_text.h"
#include "base/numeric.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/touch_pages.h"
#include "geom/vec.h"
#include "io/dxf/dxf_import.h"

namespace qm {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
/// Squared; corners nearer than this are one.
constexpr double kSameCorner = 1e-24;
constexpr double kMinBulge = 1e-9;
constexpr double kMinChord = 1e-12;
constexpr double kMinInsertScale = 1e-9;
constexpr double kMaxInsertScale = 1e9;

Vec3 carry(const Mat4& transform, const Vec3& point) { return mat4_transform_point(transform, point); }

/// Whether `transform` only scales along the axes, by finite factors, with a translation of positive zeros: the
/// drawing's own entities are carried so into inches.
bool only_scales(const Mat4& transform) {
  const std::array<double, 16>& m = transform.m;
  const auto zero = [&](std::size_t i) { return m[i] == 0; };
  const auto positive_zero = [&](std::size_t i) { return std::bit_cast<std::uint64_t>(m[i]) == 0; };
  return zero(1) && zero(2) && zero(4) && zero(6) && zero(8) && zero(9) && zero(12) && zero(13) && zero(14) &&
         positive_zero(3) && positive_zero(7) && positive_zero(11) && m[15] == 1 && std::isfinite(m[0]) &&
         std::isfinite(m[5]) && std::isfinite(m[10]);
}

/// What `carry` makes of a finite point under a transform that only scales: its terms of zero leave each product as
/// it is, but for a negative zero, which the translation's positive zero makes positive, and w is 1.
Vec3 carry_scaled(const Mat4& transform, const Vec3& point) {
  const std::array<double, 16>& m = transform.m;
  return {m[0] * point.x + 0.0, m[5] * point.y + 0.0, m[10] * point.z + 0.0};
}

/// The corners of one face of a drawing, which has at most four.
class FaceCorners {
 public:
  void push_back(const Vec3& corner) {
    QM_CHECK(size_ < corners_.size());
    corners_[size_++] = corner;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Vec3& operator[](std::size_t i) const { return corners_[i]; }
  const Vec3& front() const { return corners_[0]; }
  const Vec3& back() const { return corners_[size_ - 1]; }
  const Vec3* begin() const { return corners_.data(); }
  const Vec3* end() const { return corners_.data() + size_; }

 private:
  std::array<Vec3, 4> corners_{};
  std::size_t size_ = 0;
};

/// The corners of a face without repeats: each apart from the one before it, and the last apart from the first.
FaceCorners distinct_corners(const FaceCorners& corners) {
  FaceCorners kept;
  for (const Vec3& corner : corners) {
    if (kept.empty() || length_squared(corner - kept.back()) > kSameCorner) kept.push_back(corner);
  }
  while (kept.size() >= 4 && length_squared(kept.back() - kept.front()) <= kSameCorner) kept.pop_back();
  return kept;
}

/// The entities that their own points make whole: faces and lines, most of a drawing's numbers.
bool is_made_of_points(std::string_view type) {
  return type == "3DFACE" || type == "LINE" || type == "SOLID" || type == "TRACE";
}

/// The distinct corners of a face, or the two ends of a line, in the owner's coordinates, from the entity alone: so
/// worked out ahead, side by side with other entities, into `corners`. `scales` tells that the transform only scales.
void points_ahead(const DxfEntity& entity, const Mat4& transform, bool scales, DxfRecentNumbers& recent,
                  FaceCorners& corners) {
  corners.clear();
  if (entity.face != nullptr) {
    // The corners are kept as `distinct_corners` keeps them, as they are carried.
    const Vec3* previous = nullptr;
    for (const Vec3& corner : entity.face->corners) {
      // A corner at the one before it would be left out: it is as near to the corner kept before it.
      if (std::isnan(corner.x) || (previous != nullptr && corner == *previous)) continue;
      previous = &corner;
      const Vec3 carried = scales ? carry_scaled(transform, corner) : carry(transform, corner);
      if (corners.empty() || length_squared(carried - corners.back()) > kSameCorner) corners.push_back(carried);
    }
    while (corners.size() >= 4 && length_squared(corners.back() - corners.front()) <= kSameCorner) corners.pop_back();
    return;
  }
  if (!is_made_of_points(entity.type)) return;
  // A mesh's faces share their corners; lines are as often apart, and a number then costs less read afresh.
  const bool is_line = entity.type == "LINE";
  const std::array<std::optional<Vec3>, 4> points = is_line ? entity.points() : entity.points(recent);
  if (is_line) {
    if (points[0] && points[1]) {
      corners.push_back(carry(transform, *points[0]));
      corners.push_back(carry(transform, *points[1]));
    }
    return;
  }
  const bool flat = entity.type != "3DFACE";
  const Mat4 to_owner = flat ? transform * ocs_matrix(entity.extrusion()) : transform;
  // A flat face runs round its corners 0, 1, 3, 2.
  for (const std::size_t index :
       flat ? std::array<std::size_t, 4>{0, 1, 3, 2} : std::array<std::size_t, 4>{0, 1, 2, 3}) {
    if (points[index]) corners.push_back(carry(to_owner, *points[index]));
  }
  corners = distinct_corners(corners);
}

/// The entities of one container, read into its primitives.
class EntityReader {
 public:
  EntityReader(DxfImport& state, const Mat4& transform, DxfPrimitives& out)
      : state_(state), transform_(transform), out_(out) {}

  /// `ahead` is what `points_ahead` gives for the entity.
  IoResult<> read(const DxfEntity& entity, const FaceCorners& ahead) {
    const TagId tag = state_.layer_tag(entity);
    if (entity.face != nullptr) return distinct_face(ahead, tag);
    const std::string_view type = entity.type;
    if (type == "LINE") return ahead.size() == 2 ? segment(ahead[0], ahead[1], tag) : IoResult<>{};
    if (is_made_of_points(type)) return distinct_face(ahead, tag);
    if (type == "ARC" || type == "CIRCLE") return arc(entity, tag, type == "CIRCLE");
    if (type == "ELLIPSE") return ellipse(entity, tag);
    if (type == "POLYLINE") return polyline(entity, tag);
    if (type == "LWPOLYLINE") return lightweight_polyline(entity, tag);
    if (type == "INSERT") {
      insert(entity, tag);
      return {};
    }
    constexpr std::string_view kIgnored[]{"POINT", "BLOCK", "ENDBLK", "ATTDEF", "ATTRIB", "SEQEND", "VERTEX"};
    if (std::ranges::find(kIgnored, type) == std::end(kIgnored)) state_.count_unsupported(first_chars(type, 32));
    return {};
  }

 private:
  struct PolylineVertex {
    Vec3 point;
    double bulge = 0;
  };

  IoResult<> segment(const Vec3& start, const Vec3& end, TagId tag) {
    QM_TRY(state_.charge(1));
    out_.segments.push_back({start, end, tag});
    return {};
  }

  IoResult<> arc(const DxfEntity& entity, TagId tag, bool is_circle) {
    const std::optional<Vec3> center = entity.point(0);
    const std::optional<double> radius = entity.real(40);
    if (!center || !radius) return {};
    const Mat4 ocs = ocs_matrix(entity.extrusion());
    double start = 0;
    double end = kTwoPi;
    if (!is_circle) {
      const auto wrap = [](double angle) {
        angle = std::fmod(angle, kTwoPi);
        return angle < 0 ? angle + kTwoPi : angle;
      };
      start = wrap(to_radians(entity.real_or(50, 0)));
      end = entity.real(51) ? wrap(to_radians(*entity.real(51))) : kTwoPi;
      if (start + 1e-12 >= end) end += kTwoPi;
    }
    const std::optional<ArcData> flat = arc_data_new(*center, {0, 0, 1}, {1, 0, 0}, *radius, start, end);
    const std::optional<ArcData> carried = flat ? arc_data_transform(*flat, transform_ * ocs) : std::nullopt;
    if (!carried) {
      ++state_.counters.degenerate_edges;
      return {};
    }
    QM_TRY(state_.charge(dxf_arc_segments(carried->sweep())));
    out_.arcs.push_back({*carried, tag});
    return {};
  }

  IoResult<> ellipse(const DxfEntity& entity, TagId tag) {
    const std::optional<Vec3> center = entity.point(0);
    const std::optional<Vec3> major = entity.point(1);
    if (!center || !major) return {};
    const Vec3 minor = cross(entity.extrusion(), *major) * entity.real_or(40, 1);
    const double start = entity.real_or(41, 0);
    const double end = entity.real_or(42, kTwoPi);
    const double sweep = (start >= end ? end + kTwoPi : end) - start;
    const std::uint32_t count = dxf_arc_segments(sweep);
    QM_TRY(state_.charge(count));
    const auto at = [&](std::uint32_t j) {
      const double t = start + j * sweep / count;
      return carry(transform_, *center + *major * std::cos(t) + minor * std::sin(t));
    };
    for (std::uint32_t j = 0; j < count; ++j) out_.segments.push_back({at(j), at(j + 1), tag});
    return {};
  }

  IoResult<> face(const FaceCorners& corners, TagId tag) { return distinct_face(distinct_corners(corners), tag); }

  /// A face of three or four corners without repeats, as one or two triangles.
  IoResult<> distinct_face(const FaceCorners& kept, TagId tag) {
    if (kept.size() != 3 && kept.size() != 4) {
      ++state_.counters.degenerate_faces;
      return {};
    }
    QM_TRY(state_.charge(kept.size() - 2));
    out_.triangles.push_back({{kept[0], kept[1], kept[2]}, tag});
    if (kept.size() == 4) out_.triangles.push_back({{kept[0], kept[2], kept[3]}, tag});
    return {};
  }

  IoResult<> polyline(const DxfEntity& entity, TagId tag) {
    const std::int64_t flags = entity.integer(70).value_or(0);
    if (flags & 64) return polyface_mesh(entity, tag);
    if (flags & 16) return polygon_mesh(entity, tag, flags);
    std::vector<PolylineVertex> vertices;
    Mat4 to_owner = transform_;
    if (flags & 8) {
      for (const DxfEntity& vertex : entity.children) {
        if (const auto point = vertex.point(0)) vertices.push_back({*point, 0});
      }
    } else {
      const double elevation = entity.point(0) ? entity.point(0)->z : 0;
      for (const DxfEntity& vertex : entity.children) {
        if (const auto point = vertex.point(0))
          vertices.push_back({{point->x, point->y, elevation}, vertex.real_or(42, 0)});
      }
      to_owner = transform_ * ocs_matrix(entity.extrusion());
    }
    return polyline_segments(vertices, (flags & 1) != 0, to_owner, tag);
  }

  IoResult<> polyface_mesh(const DxfEntity& entity, TagId tag) {
    std::vector<Vec3> positions;
    for (const DxfEntity& vertex : entity.children) {
      const std::int64_t flags = vertex.integer(70).value_or(0);
      if ((flags & 128) == 0) continue;
      if (flags & 64) {
        if (const auto point = vertex.point(0)) positions.push_back(carry(transform_, *point));
        continue;
      }
      FaceCorners corners;
      for (const std::int32_t code : {71, 72, 73, 74}) {
        const std::optional<std::int64_t> index = vertex.integer(code);
        if (!index || *index == 0 || *index == INT64_MIN) continue;
        const std::uint64_t at = static_cast<std::uint64_t>(std::abs(*index)) - 1;
        if (at < positions.size()) corners.push_back(positions[at]);
      }
      QM_TRY(face(corners, tag));
    }
    return {};
  }

  IoResult<> polygon_mesh(const DxfEntity& entity, TagId tag, std::int64_t flags) {
    const std::int64_t m = entity.integer(71).value_or(0);
    const std::int64_t n = entity.integer(72).value_or(0);
    if (m < 0 || n < 0) return {};
    std::vector<Vec3> points;
    for (const DxfEntity& vertex : entity.children) {
      if (const auto point = vertex.point(0)) points.push_back(carry(transform_, *point));
    }
    std::int64_t cells = 0;
    if (m < 2 || n < 2 || __builtin_mul_overflow(m, n, &cells) || static_cast<std::uint64_t>(cells) > points.size()) {
      ++state_.counters.degenerate_faces;
      return {};
    }
    const std::int64_t rows = m - 1 + ((flags & 1) ? 1 : 0);
    const std::int64_t columns = n - 1 + ((flags & 32) ? 1 : 0);
    for (std::int64_t i = 0; i < rows; ++i) {
      for (std::int64_t j = 0; j < columns; ++j) {
        FaceCorners quad;
        for (const auto& [di, dj] : {std::pair{0, 0}, {0, 1}, {1, 1}, {1, 0}}) {
          const auto index = static_cast<std::size_t>(((i + di) % m) * n + (j + dj) % n);
          if (index < points.size()) quad.push_back(points[index]);
        }
        QM_TRY(face(quad, tag));
      }
    }
    return {};
  }

  IoResult<> lightweight_polyline(const DxfEntity& entity, TagId tag) {
    const double elevation = entity.real_or(38, 0);
    std::vector<PolylineVertex> vertices;
    for (const DxfGroup& group : entity.groups) {
      if (group.code != 10 && group.code != 20 && group.code != 42) continue;
      const std::optional<double> value = parse_double(group.value());
      if (!value || !std::isfinite(*value)) continue;
      if (group.code == 10) {
        vertices.push_back({{*value, 0, elevation}, 0});
      } else if (!vertices.empty()) {
        (group.code == 20 ? vertices.back().point.y : vertices.back().bulge) = *value;
      }
    }
    const bool closed = entity.integer(70).value_or(0) % 2 != 0;
    return polyline_segments(vertices, closed, transform_ * ocs_matrix(entity.extrusion()), tag);
  }

  IoResult<> polyline_segments(std::span<const PolylineVertex> vertices, bool closed, const Mat4& to_owner, TagId tag) {
    if (vertices.size() < 2) return {};
    const std::size_t spans = closed ? vertices.size() : vertices.size() - 1;
    for (std::size_t i = 0; i < spans; ++i) {
      const PolylineVertex& from = vertices[i];
      const Vec3& to = vertices[(i + 1) % vertices.size()].point;
      std::vector<Vec2> points = span_points(from, to);
      Vec3 previous = carry(to_owner, from.point);
      for (const Vec2 point : points) {
        const double z = point.x == to.x && point.y == to.y ? to.z : from.point.z;
        const Vec3 next = carry(to_owner, {point.x, point.y, z});
        QM_TRY(segment(previous, next, tag));
        previous = next;
      }
    }
    return {};
  }

  /// The points after the start of a span, along its bulge's arc or straight to its end.
  static std::vector<Vec2> span_points(const PolylineVertex& from, const Vec3& to) {
    const Vec2 start = from.point.xy();
    const Vec2 end = to.xy();
    const double chord = length(end - start);
    const double bulge = from.bulge;
    if (!std::isfinite(bulge) || std::abs(bulge) < kMinBulge || !(chord >= kMinChord)) return {end};
    const double angle = 4 * std::atan(bulge);
    const double pieces = std::clamp(std::ceil(std::abs(angle) * 24 / kTwoPi), 1.0, 1024.0);
    const Vec2 d = end - start;
    const double offset = (chord / 2) / std::tan(angle / 2);
    const Vec2 center = (start + end) / 2 + Vec2{-d.y, d.x} * (offset / chord);
    const double radius = length(start - center);
    if (!std::isfinite(pieces) || !std::isfinite(radius)) return {end};
    const double a0 = std::atan2(start.y - center.y, start.x - center.x);
    const auto count = static_cast<std::uint32_t>(pieces);
    std::vector<Vec2> points;
    for (std::uint32_t j = 1; j < count; ++j) {
      const double a = a0 + j * angle / count;
      points.push_back(center + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    points.push_back(end);
    return points;
  }

  void insert(const DxfEntity& entity, TagId tag) {
    const std::optional<std::string_view> block = entity.text(2);
    if (!block) return;
    // Rows and columns would place the block many times; one placement of them would be wrong.
    if (entity.integer(70).value_or(1) > 1 || entity.integer(71).value_or(1) > 1) {
      state_.count_unsupported("INSERT (rows and columns)");
      return;
    }
    const Vec3 at = entity.point(0).value_or(Vec3{});
    const Mat4 ocs = ocs_matrix(entity.extrusion());
    const Vec3 scale{entity.real_or(41, 1), entity.real_or(42, 1), entity.real_or(43, 1)};
    for (const double factor : {scale.x, scale.y, scale.z}) {
      if (std::abs(factor) < kMinInsertScale || std::abs(factor) > kMaxInsertScale) {
        state_.count_unsupported("INSERT (zero or huge scale)");
        return;
      }
    }
    const Mat4 rotation = *mat4_rotation({0, 0, 1}, to_radians(entity.real_or(50, 0)));
    const double s = state_.unit_scale;
    const Mat4 placement = transform_ * mat4_scale(Vec3{1, 1, 1} / s) * mat4_translation(carry(ocs, at) * s) * ocs *
                           rotation * mat4_scale(scale);
    out_.inserts.push_back({*block, placement, tag});
  }

  DxfImport& state_;
  const Mat4& transform_;
  DxfPrimitives& out_;
};

}  // namespace

IoResult<> DxfImport::too_many_primitives() { return fail(IoError::limit("DXF", "entity count", kMaxDxfPrimitives)); }

Mat4 ocs_matrix(const Vec3& normal) {
  const Vec3 n = vec3_normalize_checked(normal).value_or(Vec3{0, 0, 1});
  const bool near_z = std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64;
  const Vec3 ax = vec3_normalize_checked(cross(near_z ? Vec3{0, 1, 0} : Vec3{0, 0, 1}, n)).value_or(Vec3{1, 0, 0});
  const Vec3 ay = vec3_normalize_checked(cross(n, ax)).value_or(Vec3{0, 1, 0});
  return mat4_from_axes({}, ax, ay, n);
}

std::uint32_t dxf_arc_segments(double sweep) {
  const double count = std::ceil(std::abs(sweep) * 24 / kTwoPi);
  if (!std::isfinite(count)) return 1;
  return static_cast<std::uint32_t>(std::clamp(count, 1.0, 1024.0));
}

IoResult<> collect_dxf_primitives(DxfImport& state, std::span<const DxfEntity> entities, const Mat4& transform,
                                  DxfPrimitives& out) {
  // A drawing of a million faces or lines fills its lists without moving them.
  std::size_t faces = 0;
  std::size_t lines = 0;
  for (const DxfEntity& entity : entities) {
    if (entity.face != nullptr) {
      ++faces;
      continue;
    }
    faces += entity.type == "3DFACE" || entity.type == "SOLID" || entity.type == "TRACE";
    lines += entity.type == "LINE";
  }
  const auto make_room = [](auto& list, std::size_t more) {
    list.reserve(list.size() + more);
    // On all cores: filled in order, the room's pages would each stop the one thread that fills them.
    touch_pages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(list[0]));
  };
  make_room(out.triangles, faces);
  make_room(out.segments, lines);
  EntityReader reader(state, transform, out);
  // The points are read side by side, a block of entities at a time, and the entities then in order.
  constexpr std::size_t kBlock = 8192;
  // A run of a mesh's faces that spans a few of its rows reads most shared corners once.
  constexpr std::size_t kRun = 1024;
  std::vector<FaceCorners> ahead(std::min(entities.size(), kBlock));
  const bool scales = only_scales(transform);
  for (std::size_t first = 0; first < entities.size(); first += kBlock) {
    const std::span<const DxfEntity> block = entities.subspan(first, std::min(kBlock, entities.size() - first));
    parallel_runs(block.size(), kRun, [&](std::size_t begin, std::size_t end) {
      // Neighbouring faces share corners, so a run reads most of its numbers once.
      DxfRecentNumbers recent;
      for (std::size_t i = begin; i < end; ++i) points_ahead(block[i], transform, scales, recent, ahead[i]);
    });
    for (std::size_t i = 0; i < block.size(); ++i) QM_TRY(reader.read(block[i], ahead[i]));
  }
  return {};
}

}  // namespace qm
