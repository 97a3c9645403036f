#pragma once

#include <cstddef>
#include <cstdint>

// Every tolerance and limit of the path tracer, in one place: the graphics-card port walks the same hierarchy and
// draws the same samples, and its shaders take these values from here (ui/gpu/trace/shader_constants.cpp writes them
// ahead of the shaders' text).
//
// The processor's tracer and the card's are twins, file by file; a change to one side must be made to the other:
//
//   processor (libs/trace, libs/render/light)   card (libs/ui/gpu)                what they share
//   trace/integrator.cpp                         trace/trace.comp.glsl             the path: next-event estimation,
//                                                                                  weights, roulette, transparency,
//                                                                                  ray offsets, the ground plane
//   trace/bvh.h (the two-way walk)               trace/trace_hierarchy.glsl        box and triangle tests, the walk
//   trace/bsdf.h, trace/bsdf.cpp                 trace/trace_bsdf.glsl             the lobes, their shares, the energy
//                                                                                  tables' lookup, sampling
//   trace/material_shade.h                       trace/trace_materials.glsl        a hit's material and texel values
//   trace/env_map.cpp                            trace/trace_sky.glsl              the environment's map and its draws
//   render/light/sky.cpp (`sky_radiance`)        trace/trace_sky.glsl (`sky_seen`) the sky's ground below the horizon
//   render/light/ground_patchwork.cpp            trace/trace_ground.glsl           the fields of the default grass
//   trace/denoise.cpp                            trace/trace_post.comp.glsl        the à-trous denoiser
//   render/light/tone_map.cpp                    trace/trace_post.comp.glsl,       exposure and the tone curves
//                                                shaders/environment.glsl
//   render/light/prefilter.cpp                   shaders/environment.glsl          the panorama's harmonics and mirror
//   trace/gpu_scene.cpp, trace/scene.h           the readers in trace/*.glsl       the buffers' words and bits
//   ui/gpu/trace/gpu_tracer.cpp (`trace_params`) trace/trace.comp.glsl (`P`)       the parameter block
//
// The random sequences are not twins: each side draws its own, and the two agree only in the mean. The constants of
// the pairs in libs/render stand in render/light/sky.h and render/light/ground_patchwork.h, which lie below this
// library; the shaders take those from there in the same way.
namespace qm::trace {

// The hierarchy.
inline constexpr std::size_t kMaxBvhTriangles = 20'000'000;
inline constexpr int kBvhBins = 12;
inline constexpr int kBvhMaxDepth = 48;                ///< Below it, runs are split at their middle.
inline constexpr std::size_t kBvhDeepLeafSize = 64;    ///< The largest leaf below `kBvhMaxDepth`.
inline constexpr std::size_t kBvhLeafSize = 4;         ///< The largest leaf that the surface-area heuristic makes.
inline constexpr std::size_t kBvhParallelRun = 8'192;  ///< The shortest run whose halves are built side by side.
inline constexpr std::size_t kBvhStackSize = 128;
inline constexpr std::size_t kWideStackSize = 192;  ///< Of the processor's own walk over eight boxes at a time.
inline constexpr double kSliverRatio = 1e-14;       ///< |e1 × e2|² against max(|e1|², |e2|²)².
inline constexpr float kMinBoxArea = 1e-30f;
inline constexpr float kMinDirection = 1e-30f;   ///< A smaller direction component is taken as this.
inline constexpr float kSlabSlack = 1.0000004f;  ///< A box is entered when t_far × this ≥ t_near.
inline constexpr float kBarycentricSlack = 1e-7f;

// Settings.
inline constexpr std::uint32_t kMaxTraceSide = 16'384;
inline constexpr std::uint64_t kMaxTracePixels = 4096 * 4096;
inline constexpr std::uint32_t kMaxSamples = 65'536;
inline constexpr std::uint32_t kMaxBounces = 64;
inline constexpr float kMaxAperture = 1e6f;

// Materials and the BSDF.
inline constexpr float kMinRoughness = 0.03f;  ///< Below it, reflection and transmission are perfect.
inline constexpr int kEnergyTableSize = 32;
inline constexpr int kEnergyTableStrata = 24;  ///< Per axis, for each cell of the energy tables.
inline constexpr float kMinLobeShare = 0.02f;
/// The least luminance of the base colour by which the transmission lobe's share is weighed, so dark glass is chosen.
inline constexpr float kMinTransmissionWeight = 0.05f;
inline constexpr float kMinGgxAlpha = 0.001f;
inline constexpr float kDefaultIor = 1.5f;
inline constexpr float kMaxIor = 3;
inline constexpr float kPlainRoughness = 0.5f;  ///< Of a face that has only a colour.
inline constexpr float kPlantPartRoughness = 0.85f;
inline constexpr float kPlantTextureRoughness = 0.55f;
inline constexpr std::size_t kMaxCachedTextures = 4096;

// The scene.
inline constexpr float kSunCosMax = 0.99998933f;        ///< The cosine of the sun's angular radius.
inline constexpr float kSunSolidAngle = 6.7036758e-5f;  ///< Steradians, 2π (1 − `kSunCosMax`).
inline constexpr std::uint32_t kBakedSkyWidth = 256, kBakedSkyHeight = 128;
inline constexpr std::uint32_t kNoSmoothGroup = 0xFFFF'FFFF;
inline constexpr float kGroundCoverShare = 0.6f;  ///< Of its plan, that a flat model's own ground must cover.
inline constexpr float kGroundGap = 0.0001f;      ///< Below the model, times its diagonal.

// The environment.
inline constexpr std::uint32_t kMaxEnvWidth = 4096;  ///< Wider images are reduced by whole factors.
inline constexpr std::uint64_t kMaxEnvPixels = 134'217'728;
inline constexpr std::uint32_t kMaxEnvSide = 16'384;
inline constexpr std::uint64_t kMaxEnvBytes = 1ull << 30;
inline constexpr float kEnvFloor = 0.001f;  ///< Of the mean luminance, added to every texel's sampling weight.
inline constexpr float kMinSinTheta = 1e-6f;
/// Just below 1 (1 − 2⁻²³): a place drawn in a table of cells is held to it at the most.
inline constexpr float kBelowOne = 0.99999988f;
/// Of a normal's size: how far under a surface a sky's direction must lie, by its height alone, to be left undrawn.
inline constexpr float kUnderSlack = 1e-5f;

// The integrator.
inline constexpr float kEpsRelative = 2e-5f;  ///< Of a point's largest coordinate, for the offset of new rays.
inline constexpr float kEpsOfExtent = 1e-6f;  ///< Of the scene's diagonal, likewise.
inline constexpr int kMaxTransparentSkips = 64;
inline constexpr int kMaxShadowHits = 32;
inline constexpr float kMinTransmittance = 1e-4f;
inline constexpr int kRouletteStart = 3;
inline constexpr float kMaxRoulette = 0.95f;
inline constexpr float kShadingSlack = 1e-4f;  ///< A shading normal closer than this to the horizon is replaced.
inline constexpr float kHazeHeight = 1000;     ///< Metres, as the renderer's ground haze.
inline constexpr float kInchesToMetres = 0.0254f;
inline constexpr float kGroundRoughness = 0.9f;

// The denoiser.
inline constexpr float kDemodulationFloor = 0.02f;
inline constexpr float kKernel[5] = {1.0f / 16, 1.0f / 4, 3.0f / 8, 1.0f / 4, 1.0f / 16};
inline constexpr int kDenoisePasses = 5;  ///< With steps 1, 2, 4, 8 and 16 pixels.
inline constexpr float kNormalExponent = 64;
inline constexpr float kAlbedoSigma2 = 0.0225f;
inline constexpr float kLuminanceSigmas = 4;
inline constexpr float kLuminanceSlack = 1e-4f;

}  // namespace qm::trace
