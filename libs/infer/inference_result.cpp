/*
 * Pairs each inference kind with its tooltip text and colour and builds the bare result that
 * picking code then fills in. The pairs stand in one switch, while the axis colours have a table
 * of their own, which callers can read too. Nothing here keeps state, so a result depends only on
 * the arguments.
 */
#include "infer/inference_result.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/check.h"

namespace qm {
namespace {

struct Hint {
  std::string text;
  Rgba8 color;
};

// With no default case, a compiler can warn when a new kind has no hint; a value outside the enum
// ends at QM_UNREACHABLE.
Hint hint_of(InferenceKind kind, Axis axis) {
  constexpr std::array<std::string_view, 3> kAxisNames{"Red", "Green", "Blue"};
  using enum InferenceKind;
  switch (kind) {
    case Endpoint: return {"Endpoint", Rgba8::from_rgb(0x16a34a)};
    case Midpoint: return {"Midpoint", Rgba8::from_rgb(0x06b6d4)};
    case OnEdge: return {"On Edge", Rgba8::from_rgb(0xdc2626)};
    case OnFace: return {"On Face", Rgba8::from_rgb(0x2563eb)};
    case Intersection: return {"Intersection", Rgba8::from_rgb(0x111111)};
    case Center: return {"Center", Rgba8::from_rgb(0x16a34a)};
    case Origin: return {"Origin", Rgba8::from_rgb(0xeab308)};
    // The axis value indexes both three-entry tables, here and in axis_hint_color, so it must be
    // 0, 1 or 2 and their order must agree.
    case OnAxis: return {fmt::format("On {} Axis", kAxisNames[std::to_underlying(axis)]), axis_hint_color(axis)};
    case Parallel: return {"Parallel to Edge", Rgba8::from_rgb(0x9333ea)};
    case Perpendicular: return {"Perpendicular to Edge", Rgba8::from_rgb(0x9333ea)};
    case ExtendEdge: return {"On Line", Rgba8::from_rgb(0x6b7280)};
    case FromPoint: return {"From Point", axis_hint_color(axis)};
    case GroundPlane: return {"On Ground", Rgba8::from_rgb(0x787878)};
    case Free: return {"", Rgba8::from_rgb(0x000000)};
    case OnGuide: return {"On Guide", Rgba8::from_rgb(0x475569)};
    case GuidePoint: return {"Guide Point", Rgba8::from_rgb(0x475569)};
  }
  QM_UNREACHABLE();
}

}  // namespace

InferenceResult new_inference_result(const Vec3& point, InferenceKind kind, Axis axis) {
  Hint hint = hint_of(kind, axis);
  // Only the text is moved from, so hint.color is still whole.
  return {.point = point, .kind = kind, .axis = axis, .tooltip = std::move(hint.text), .color = hint.color};
}

bool is_point_snap(InferenceKind kind) {
  using enum InferenceKind;
  return kind == Endpoint || kind == Midpoint || kind == Intersection || kind == Center || kind == Origin ||
         kind == GuidePoint;
}

Rgba8 axis_hint_color(Axis axis) {
  constexpr std::array kColors{Rgba8::from_rgb(0xcc4640), Rgba8::from_rgb(0x3a9852), Rgba8::from_rgb(0x3c68c8)};
  return kColors[std::to_underlying(axis)];
}

}  // namespace qm
