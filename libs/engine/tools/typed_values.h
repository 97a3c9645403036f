#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/typed_entry.h"
#include "geom/segment.h"

// Taking, and refusing, what is typed into the measurements box.
namespace qm {

/// "can't use that value now: " and the reason.
std::string unusable_value_text(std::string_view reason);

/// Refuses a value with that text. The reason for an entry of the wrong kind is the entry itself.
CommandFailure unusable_value(std::string_view reason);

/// The length, when the entry is exactly one.
std::optional<double> single_length(const TypedEntry& entry);

/// The same, or a radius such as "2r".
std::optional<double> length_or_radius(const TypedEntry& entry);

/// The one length of `text`, for a tool that takes nothing else. Any other kind of entry fails with `wrong_kind`.
EngineResult<double> parse_typed_distance(const Model& model, std::string_view text, std::string_view wrong_kind);

/// The point at a typed length along `aim`, which runs from a placed point to the pointer. More lengths than one are
/// refused with the reason `several`.
EngineResult<Vec3> typed_end_point(const Model& model, std::string_view text, const Segment& aim,
                                   std::string_view several);

/// A typed size grows towards the side that the pointer is on: -1 when `offset` is clearly negative, and otherwise 1.
double side_of(double offset);

}  // namespace qm
