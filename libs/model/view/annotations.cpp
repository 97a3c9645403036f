/*
 * Annotations are checked before they are stored, and the store as a whole can be checked again
 * against an earlier state known to be valid. Checking and transforming go through `std::visit`,
 * which picks the `check_kind` or `carry` overload for the kind held, so a new kind needs one of
 * each to compile. Ids come from a counter in the store that must never fall below an id in use.
 * The rest turns annotations into display text, reads references and arrow names from text, and
 * builds or checks the drawing axes.
 */
#include "model/view/annotations.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/core/id_counter.h"
#include "model/core/tolerances.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

constexpr std::size_t kMaxTextChars = 4096;
constexpr double kUnitTolerance = 1e-6;
constexpr double kMaxScreenCoordinate = 100'000;
constexpr std::size_t kMaxRefBytes = 21;

// A length of 1.0000005 still counts as a unit vector; 1.00001 does not.
bool is_unit(const Vec3& v) { return std::abs(length(v) - 1) <= kUnitTolerance; }

ModelResult<> check_coordinates(std::initializer_list<Vec3> points) {
  for (const Vec3& point : points) {
    // Tested before the range, so that NaN and infinity are reported as what they are and not as
    // too large.
    if (!is_finite(point)) return fail(ModelError::non_finite());
    if (!is_in_range(point)) return fail(ModelError::out_of_range());
  }
  return {};
}

ModelResult<> check_axis(const Vec3& point, const Vec3& direction) {
  QM_TRY(check_coordinates({point, direction}));
  if (!is_unit(direction)) return fail(ModelError::degenerate("direction must be a unit vector"));
  return {};
}

ModelResult<> check_kind(const GuideLine& line) { return check_axis(line.point, line.direction); }

ModelResult<> check_kind(const GuidePoint& guide) {
  // A missing `from` is checked as the origin, which passes.
  return check_coordinates({guide.point, guide.from.value_or(Vec3{})});
}

ModelResult<> check_kind(const LinearDimension& dimension) {
  QM_TRY(check_coordinates({dimension.start, dimension.end, dimension.offset}));
  if (dimension.text) QM_TRY(check_annotation_text(*dimension.text));
  if (distance(dimension.start, dimension.end) <= kTolerance) return fail(ModelError::zero_length_edge());
  return {};
}

ModelResult<> check_kind(const RadialDimension& dimension) {
  QM_TRY(check_axis(dimension.center, dimension.normal));
  QM_TRY(check_coordinates({dimension.at, dimension.leader}));
  if (dimension.text) QM_TRY(check_annotation_text(*dimension.text));
  // The accepted range is stated and then negated because a NaN fails both comparisons; testing
  // for `radius <= kTolerance` instead would let it through.
  if (!(dimension.radius > kTolerance && dimension.radius <= kMaxCoordinate)) return fail(ModelError::out_of_range());
  return {};
}

ModelResult<> check_kind(const Text& text) {
  QM_TRY(check_coordinates({text.point, text.leader}));
  QM_TRY(check_annotation_text(text.text));
  const Vec2 screen = text.screen.value_or(Vec2{});
  // Acceptance is the branch that has to be earned, so a NaN coordinate falls through to the
  // error. Text that is not pinned to the screen is tested as (0, 0) and passes.
  if (std::abs(screen.x) <= kMaxScreenCoordinate && std::abs(screen.y) <= kMaxScreenCoordinate) return {};
  return fail(ModelError::out_of_range());
}

/// What is wrong with a stored annotation.
std::optional<std::string> fault_of(AnnotationId id, const Annotation& annotation, const Annotations& annotations,
                                    const Tags& tags) {
  // The counter holds the last id handed out, so with `next` at 5 an annotation 5 is fine, but 6
  // would be handed out a second time.
  if (id.value > annotations.next) return fmt::format("{} above the annotation id counter", id);
  if (const auto checked = validate_annotation_kind(annotation.kind); !checked) {
    return fmt::format("{}: {}", id, checked.error().message());
  }
  if (!tags.tags.contains(annotation.tag)) return fmt::format("{}: unknown tag", id);
  return std::nullopt;
}

std::string dimension_text(const std::optional<std::string>& pattern, const std::string& value) {
  // With the value "2 m", the pattern "about <>" gives "about 2 m". A pattern without "<>" hides
  // the value, and an empty one gives an empty text.
  return pattern ? replace_all(*pattern, "<>", value) : value;
}

void carry(GuideLine& line, const Mat4& m) {
  line.point = mat4_transform_point(m, line.point);
  // Scaling changes the length of the direction, which must stay a unit vector to pass
  // `check_kind`. Where the transform leaves nothing to normalize, the old direction stays.
  line.direction = vec3_normalize_checked(mat4_transform_vector(m, line.direction)).value_or(line.direction);
}

void carry(GuidePoint& guide, const Mat4& m) {
  guide.point = mat4_transform_point(m, guide.point);
  if (guide.from) guide.from = mat4_transform_point(m, *guide.from);
}

void carry(LinearDimension& dimension, const Mat4& m) {
  dimension.start = mat4_transform_point(m, dimension.start);
  dimension.end = mat4_transform_point(m, dimension.end);
  dimension.offset = mat4_transform_vector(m, dimension.offset);
}

void carry(RadialDimension& dimension, const Mat4& m) {
  // The rim point has to be taken before the centre and normal are overwritten. The new radius is
  // the distance between the two carried points: radius 2 under a uniform scale of 3 becomes 6.
  // Under an uneven scale the result follows the one perpendicular direction picked here, since
  // the dimension can only describe a circle.
  const Vec3 rim = dimension.center + any_perpendicular(dimension.normal) * dimension.radius;
  dimension.center = mat4_transform_point(m, dimension.center);
  dimension.radius = distance(dimension.center, mat4_transform_point(m, rim));
  dimension.normal = mat4_transform_normal(m, dimension.normal).value_or(dimension.normal);
  dimension.at = mat4_transform_point(m, dimension.at);
  dimension.leader = mat4_transform_vector(m, dimension.leader);
}

void carry(Text& text, const Mat4& m) {
  // Pinned text has its place in the viewport, so moving the model does not concern it.
  if (text.screen) return;
  text.point = mat4_transform_point(m, text.point);
  text.leader = mat4_transform_vector(m, text.leader);
}

}  // namespace

ModelResult<> check_annotation_text(std::string_view text) {
  // The limit counts characters, not bytes, so accented text is not cut short. An empty text
  // passes.
  if (char_count(text) > kMaxTextChars) return fail(ModelError::limit_exceeded("annotation text"));
  while (!text.empty()) {
    // Takes the character off the front of `text`, which is what ends the loop.
    const char32_t c = take_char(text);
    if (is_control(c) && c != '\t' && c != '\n') {
      return fail(ModelError::invalid_name("annotation text has control characters"));
    }
  }
  return {};
}

ModelResult<> validate_annotation_kind(const AnnotationKind& kind) {
  return std::visit([](const auto& each) { return check_kind(each); }, kind);
}

ModelResult<AnnotationId> add_annotation(Annotations& annotations, Annotation annotation) {
  // Validation and the limit come before the id is taken, so a refused annotation does not advance
  // the counter. The tag is not looked at here but in `fault_of`.
  QM_TRY(validate_annotation_kind(annotation.kind));
  if (annotations.items.size() >= kMaxAnnotations) return fail(ModelError::limit_exceeded("annotations"));
  const AnnotationId id = QM_TRY(take_next_id<AnnotationId>(annotations.next, "annotation ids"));
  annotations.items.insert(id, std::move(annotation));
  return id;
}

ModelResult<> update_annotation(Annotations& annotations, AnnotationId id, AnnotationKind kind) {
  // Only the kind is replaced; the tag and the hidden flag stay. An invalid kind is reported even
  // if the id does not exist.
  QM_TRY(validate_annotation_kind(kind));
  Annotation* annotation = annotations.items.get_mut(id);
  if (!annotation) return fail(ModelError::missing(id));
  annotation->kind = std::move(kind);
  return {};
}

void untag_annotations(Annotations& annotations, TagId tag) {
  // Walks a copy of the map, because `get_mut` on the original during the loop could disturb an
  // iteration over it.
  for (const auto& [id, annotation] : SharedMap(annotations.items)) {
    if (annotation.tag == tag) annotations.items.get_mut(id)->tag = kUntagged;
  }
}

// Past the counter and the axes, only annotations that differ from `valid` are looked at. The
// answer therefore holds only if `valid` passed this check itself, with tags that `tags` still
// contains.
ModelResult<> validate_annotations(const Annotations& annotations, const Tags& tags, const Annotations& valid) {
  // Under a lower counter even an unchanged annotation may have too high an id.
  if (annotations.next < valid.next) return validate_annotations(annotations, tags);
  QM_TRY(check_drawing_axes(annotations.axes));
  std::optional<std::string> fault;
  annotations.items.all_changes_since(valid.items, [&](AnnotationId id, const Annotation*, const Annotation* now) {
    // A removed annotation arrives as null and needs no check. Returning false at the first fault
    // keeps a later, sound annotation from overwriting it.
    if (now) fault = fault_of(id, *now, annotations, tags);
    return !fault;
  });
  if (fault) return fail(ModelError::invalid_model(*fault));
  return {};
}

std::optional<std::string> annotation_text(const AnnotationKind& kind, const Units& units) {
  if (const auto* linear = std::get_if<LinearDimension>(&kind)) {
    return dimension_text(linear->text, format_length_with_units(units, distance(linear->start, linear->end)));
  }
  if (const auto* radial = std::get_if<RadialDimension>(&kind)) {
    const std::string value = format_length_with_units(units, radial->diameter ? 2 * radial->radius : radial->radius);
    // The prefix belongs to the value, so it also appears where a pattern has "<>". A radius of
    // 1.5 shown as a diameter is formatted as the length 3 with "Ø" in front.
    return dimension_text(radial->text, (radial->diameter ? "Ø" : "R") + value);
  }
  if (const auto* text = std::get_if<Text>(&kind)) return text->text;
  return std::nullopt;
}

void transform_annotation(AnnotationKind& kind, const Mat4& transform) {
  std::visit([&](auto& each) { carry(each, transform); }, kind);
}

std::optional<AnnotationId> parse_annotation_ref(std::string_view text) {
  text = trim(text);
  // The upper limit is one letter and the 20 digits of the largest 64-bit number; the lower one
  // makes `text[0]` and `text[1]` valid to read.
  if (text.size() < 2 || text.size() > kMaxRefBytes) return std::nullopt;
  // "A12" and "a12" both give 12. Requiring a digit straight after the letter refuses forms such
  // as "a+5" before the number is parsed. Whether the annotation exists is left to the caller.
  if ((text[0] != 'a' && text[0] != 'A') || !is_ascii_digit(text[1])) return std::nullopt;
  const auto number = parse_u64(text.substr(1));
  return number ? std::optional(AnnotationId{*number}) : std::nullopt;
}

std::optional<ArrowStyle> parse_arrow_style(std::string_view text) {
  return parse_word<ArrowStyle>(ascii_lower(trim(text)));
}

std::optional<DrawingAxes> make_drawing_axes(const Vec3& origin, const Vec3& x_direction,
                                             const Vec3& second_direction) {
  // Directions that differ by rounding alone would give a plane at random, and axes out of square.
  if (vectors_parallel(x_direction, second_direction, 1e-9)) return std::nullopt;
  // `x` keeps its given direction, while the second one only fixes the plane and the side on which
  // `y` lies. From (2, 0, 0) and (1, 1, 0) come x = (1, 0, 0), z = (0, 0, 1) and y = z × x = (0,
  // 1, 0). A failed step leaves the following ones empty, so testing `y` covers all three.
  const auto x = vec3_normalize_checked(x_direction);
  const auto z = x ? vec3_normalize_checked(cross(*x, second_direction)) : std::nullopt;
  const auto y = z ? vec3_normalize_checked(cross(*z, *x)) : std::nullopt;
  if (!y || !is_in_range(origin)) return std::nullopt;
  return DrawingAxes{origin, *x, *y, *z};
}

ModelResult<> check_drawing_axes(const DrawingAxes& axes) {
  const auto& [origin, x, y, z] = axes;
  if (!is_finite(origin) || !is_finite(x) || !is_finite(y) || !is_finite(z)) return fail(ModelError::non_finite());
  const double skew = std::max({std::abs(dot(x, y)), std::abs(dot(x, z)), std::abs(dot(y, z))});
  // For unit vectors at right angles the triple product is close to 1 or -1, so its sign alone
  // tells right-handed from left-handed axes and needs no tolerance.
  if (is_unit(x) && is_unit(y) && is_unit(z) && skew <= kUnitTolerance && dot(cross(x, y), z) >= 0) return {};
  return fail(ModelError::degenerate("drawing axes must be orthonormal and right-handed"));
}

}  // namespace qm
