#pragma once

#include <cstddef>
#include <cstdint>

// Every tolerance and limit of the path tracer, in one place: the graphics-card port walks the same hierarchy and
// draws the same samples, and its shaders are held to these values.
namespace qm::trace {

// The hierarchy.
inline constexpr std::size_t kMaxBvhTriangles = 20'000'000;
inline constexpr int kBvhBins = 12;
inline constexpr int kBvhMaxDepth = 48;                ///< Below it, runs are split at their middle.
inline constexpr std::size_t kBvhDeepLeafSize = 64;    ///< The largest leaf below `kBvhMaxDepth`.
inline constexpr std::size_t kBvhLeafSize = 4;         ///< The largest leaf that the surface-area heuristic makes.
inline constexpr std::size_t kBvhParallelRun = 8'192;  ///< The shortest run whose halves are built side by side.
inline constexpr std::size_t kBvhStackSize = 128;
inline constexpr double kSliverRatio = 1e-14;  ///< |e1 × e2|² against max(|e1|², |e2|²)².
inline constexpr float kMinBoxArea = 1e-30f;
inline constexpr float kMinDirection = 1e-30f;   ///< A smaller direction component is taken as this.
inline constexpr float kSlabSlack = 1.0000004f;  ///< A box is entered when t_far × this ≥ t_near.
inline constexpr float kBarycentricSlack = 1e-7f;

}  // namespace qm::trace
