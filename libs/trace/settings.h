#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "trace/trace_error.h"

// What a path-traced render is asked for, and the limits that every render holds it to.
namespace qm {

enum class LightStrategy : std::uint8_t {
  Mis,        ///< Light and BSDF samples, weighted by multiple importance.
  LightOnly,  ///< Next-event estimation alone.
  BsdfOnly,   ///< Lights are found only where a path happens to meet them.
};

struct TraceSettings {
  std::optional<double> time_limit{};     ///< Seconds of wall time; kept only when finite and above 0.
  std::optional<float> focus_distance{};  ///< Inches along the view; kept only when finite and above 0.
  std::uint64_t seed = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t samples = 1;  ///< Per pixel.
  std::uint32_t max_bounces = 8;
  float clamp = 0;     ///< The most luminance an indirect sample carries; 0 is off.
  float aperture = 0;  ///< Lens radius in inches; 0 is a pinhole.
  bool denoise = false;
  LightStrategy strategy = LightStrategy::Mis;
  bool operator==(const TraceSettings&) const = default;
};

/// Fails on a side of 0, or above 16384, or on more than 16,777,216 pixels.
Result<void, TraceError> check_trace_size(std::uint32_t width, std::uint32_t height);

/// The settings with their counts and numbers brought within the limits; never fails.
[[nodiscard]] TraceSettings sanitize_trace_settings(TraceSettings settings);

enum class TraceQuality : std::uint8_t { Draft, Good, Best };

/// Reads "draft", "good" or "best", trimmed and in any ASCII case.
std::optional<TraceQuality> parse_trace_quality(std::string_view word);

struct TraceSceneOptions {
  float turbidity = 2.5f;  ///< The haze of the physical sky.
  bool ground = true;      ///< A ground plane is added under a model that brings none.
  bool operator==(const TraceSceneOptions&) const = default;
};

struct TraceSceneStats {
  std::uint64_t triangles = 0;  ///< In the hierarchy.
  std::uint64_t bvh_nodes = 0;
  std::uint64_t emissive_triangles = 0;  ///< Lit sides of emitting triangles.
  std::uint64_t materials = 0;
  bool operator==(const TraceSceneStats&) const = default;
};

}  // namespace qm
