#pragma once

#include <optional>

#include "engine/input_events.h"
#include "model/core/ids.h"

// The shown annotation under the pointer. The nearest wins, and of equally near ones the oldest.
namespace qm {

struct Session;

/// A text or a dimension, by its label.
std::optional<AnnotationId> label_at_pointer(const Session& session, const PointerEvent& event);

/// A guide line or a guide point.
std::optional<AnnotationId> guide_at_pointer(const Session& session, const PointerEvent& event);

}  // namespace qm
