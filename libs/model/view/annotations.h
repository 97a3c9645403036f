#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "geom/mat.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/model_error.h"
#include "model/core/tag.h"
#include "model/view/annotation.h"
#include "model/view/units.h"

namespace qm {

// An operation that fails changes nothing.

inline constexpr std::size_t kMaxAnnotations = 100'000;

/// At most 4,096 characters, and no control characters but tabs and line feeds.
ModelResult<> check_annotation_text(std::string_view text);
ModelResult<> validate_annotation_kind(const AnnotationKind& kind);

ModelResult<AnnotationId> add_annotation(Annotations& annotations, Annotation annotation);
/// Replaces what the annotation shows; its tag and hidden flag stay.
ModelResult<> update_annotation(Annotations& annotations, AnnotationId id, AnnotationKind kind);
/// Makes the annotations on `tag` Untagged.
void untag_annotations(Annotations& annotations, TagId tag);

/// Checks the axes and then each annotation, skipping those shared with `valid`, an earlier copy whose tags all still
/// exist.
ModelResult<> validate_annotations(const Annotations& annotations, const Tags& tags, const Annotations& valid = {});

/// The text that the annotation shows; none for a guide.
std::optional<std::string> annotation_text(const AnnotationKind& kind, const Units& units);

/// Carries the annotation through `transform`. A screen text stays where it is.
void transform_annotation(AnnotationKind& kind, const Mat4& transform);

/// Reads "a3" or "A3".
std::optional<AnnotationId> parse_annotation_ref(std::string_view text);
std::optional<ArrowStyle> parse_arrow_style(std::string_view text);

/// Axes with x along `x_direction` and y on the side of `second_direction`; none when the two are parallel.
std::optional<DrawingAxes> make_drawing_axes(const Vec3& origin, const Vec3& x_direction, const Vec3& second_direction);
ModelResult<> check_drawing_axes(const DrawingAxes& axes);

}  // namespace qm
