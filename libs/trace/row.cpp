#include "trace/row.h"

#include "trace/bsdf.h"
#include "trace/render.h"

// This file, with the path, the BSDF, the materials and the sky that it calls, is compiled a second time for the
// x86-64-v3 level with QM_TRACE_WIDE_COPY defined, which names its entry apart (libs/trace/CMakeLists.txt).
#if defined(QM_TRACE_WIDE_COPY)
#define QM_TRACE_ROW trace_row_wide
#else
#define QM_TRACE_ROW trace_row_any
#endif

namespace qm {
namespace {

/// `GpuCamera::ray_lens`, built into the loop over a row's pixels, which asks for it once for each.
[[gnu::always_inline]] inline GpuCamera::Ray primary_ray(const GpuCamera& camera, float x, float y, float u, float v) {
  const Vec3f p = camera.base + camera.dx * x + camera.dy * y;
  Vec3f origin, direction;
  if (!camera.perspective) {
    origin = p;
    direction = camera.forward;
  } else if (camera.aperture <= 0) {
    origin = camera.eye;
    direction = unit_or(p, camera.forward);
  } else {
    const Vec3f focal = camera.eye + p * camera.focus_distance;
    const Vec3f disk = concentric_disk(u, v);
    origin = camera.eye + camera.right * (disk.x * camera.aperture) + camera.up * (disk.y * camera.aperture);
    direction = focal - origin;
  }
  return {origin, unit_or(direction, camera.forward)};
}

}  // namespace

GpuCamera::Ray GpuCamera::ray_lens(float x, float y, float u, float v) const { return primary_ray(*this, x, y, u, v); }

void trace_detail::QM_TRACE_ROW(const TraceRender& render, std::uint32_t pass, std::uint32_t y, RowTarget to) {
  const std::uint32_t width = render.settings.width;
  const PathSetup setup(*render.scene, render.integrator);
  for (std::uint32_t x = 0; x < width; ++x) {
    Pcg32 random = pixel_sequence(render.settings.seed, pass, std::size_t{y} * width + x);
    const float u1 = random.uniform(), u2 = random.uniform(), u3 = random.uniform(), u4 = random.uniform();
    const GpuCamera::Ray ray =
        primary_ray(render.camera, static_cast<float>(x) + u1, static_cast<float>(y) + u2, u3, u4);
    const PathOut sample = trace_path(setup, ray.origin, ray.direction, random);
    if (to.sums) {
      to.sums[x].add(sample);
    } else {
      to.samples[x] = sample;
    }
  }
}

}  // namespace qm
