/*
 * Holds render requests to their limits: a bad picture size is refused with an error, while other
 * settings are quietly corrected.
 */
#include "trace/settings.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "trace/constants.h"

namespace qm {

Result<void, TraceError> check_trace_size(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return fail(trace_errors::InvalidSize{width, height});
  // Two sides at their limit would give 268,435,456 pixels, so the product needs its own check;
  // 16384 × 1024 just passes.
  if (width > trace::kMaxTraceSide || height > trace::kMaxTraceSide ||
      std::uint64_t{width} * height > trace::kMaxTracePixels) {
    return fail(trace_errors::TooLarge{width, height});
  }
  return {};
}

TraceSettings sanitize_trace_settings(TraceSettings s) {
  s.samples = std::clamp(s.samples, 1u, trace::kMaxSamples);
  s.max_bounces = std::min(s.max_bounces, trace::kMaxBounces);
  if (!std::isfinite(s.clamp) || s.clamp < 0) s.clamp = 0;
  // `std::clamp` would hand a NaN back, so finiteness is tested first.
  s.aperture = std::isfinite(s.aperture) ? std::clamp(s.aperture, 0.0f, trace::kMaxAperture) : 0.0f;
  // An unusable limit is dropped, not clamped, and then counts as not given.
  if (s.time_limit && !(std::isfinite(*s.time_limit) && *s.time_limit > 0)) s.time_limit.reset();
  if (s.focus_distance && !(std::isfinite(*s.focus_distance) && *s.focus_distance > 0)) s.focus_distance.reset();
  return s;
}

std::optional<TraceQuality> parse_trace_quality(std::string_view word) {
  const std::string folded = ascii_lower(trim(word));
  if (folded == "draft") return TraceQuality::Draft;
  if (folded == "good") return TraceQuality::Good;
  if (folded == "best") return TraceQuality::Best;
  return std::nullopt;
}

}  // namespace qm
