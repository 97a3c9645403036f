#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geom/ray.h"
#include "geom/vec.h"
#include "model/core/ids.h"
#include "model/core/instance_path.h"

// The squares that stand for section planes in the view, in world coordinates.
namespace qm {

struct Model;

/// One placement of one section plane.
struct SectionPlaneQuad {
  std::string name;
  InstancePath path;  ///< To the plane's container.
  SectionId id;
  Vec3 origin;
  Vec3 normal;
  std::array<Vec3, 4> corners;  ///< In the order of the outline.
  bool active = false;
};

/// Half the side of every square, which follows the size of the model. This walks the model.
double section_half_size(const Model& model);

std::array<Vec3, 4> section_square(const Vec3& centre, const Vec3& normal, double half_size);

/// By plane, then by placement. This walks the model if it has any plane.
std::vector<SectionPlaneQuad> section_plane_quads(const Model& model);

struct SectionQuadHit {
  const SectionPlaneQuad* quad;
  Vec3 point;
};

/// The first of `quads` that the ray meets, or passes just beside.
std::optional<SectionQuadHit> pick_section_plane(std::span<const SectionPlaneQuad> quads, const Ray& ray);

}  // namespace qm
