/*
 * Writes the triangles of a model as ASCII or binary STL. write_stl builds the render mesh and
 * checks its limits before facets_of copies it into scaled facets, which one of the two writers
 * then puts into bytes.
 */
#include "io/stl/write_stl.h"

#include <vector>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "io/import/triangle_soup.h"
#include "io/little_endian.h"
#include "io/stl/layout.h"
#include "mesh/build_meshes.h"
#include "model/view/length_format.h"

namespace qm {
namespace {

// binary_file appends this as it stands, so the order of the members is the order in the file: 12
// bytes of normal and 36 of corners, 48 of the record's 50.
struct Facet {
  Vec3f normal;
  StlTriangle corners;
};

std::vector<Facet> facets_of(const RenderMesh& mesh, double scale) {
  std::vector<Facet> facets;
  facets.reserve(mesh.triangles.size());
  for (const MeshTriangle& triangle : mesh.triangles) {
    std::array<Vec3, 3> corners = triangle_positions(mesh, triangle);
    for (Vec3& corner : corners) corner *= scale;
    // A triangle that yields no normal is still written, with a normal of zeros.
    const Vec3 normal = triangle_normal(corners, {0, 1, 2}).value_or(Vec3{});
    facets.push_back({to_vec3f(normal), {to_vec3f(corners[0]), to_vec3f(corners[1]), to_vec3f(corners[2])}});
  }
  return facets;
}

std::string triple_text(Vec3f v) {
  return fmt::format("{} {} {}", number_text(v.x), number_text(v.y), number_text(v.z));
}

Bytes ascii_file(std::string_view name, const std::vector<Facet>& facets) {
  std::string text = fmt::format("solid {}\n", name);
  for (const Facet& facet : facets) {
    text += fmt::format("  facet normal {}\n    outer loop\n", triple_text(facet.normal));
    for (const Vec3f corner : facet.corners) text += fmt::format("      vertex {}\n", triple_text(corner));
    text += "    endloop\n  endfacet\n";
  }
  return to_bytes(text += fmt::format("endsolid {}\n", name));
}

Bytes binary_file(std::string_view name, const std::vector<Facet>& facets) {
  Bytes bytes = to_bytes(fmt::format("Quillmere binary STL {}", name));
  // Pads with blanks or cuts a long name, so that the count lands at byte 80 either way.
  bytes.resize(kStlHeaderBytes, ' ');
  bytes.reserve(kStlFirstRecord + kStlRecordBytes * facets.size());
  append_little_endian(bytes, static_cast<std::uint32_t>(facets.size()));
  for (const Facet& facet : facets) {
    append_little_endian(bytes, facet);
    append_little_endian(bytes, std::uint16_t{0});
  }
  return bytes;
}

}  // namespace

IoResult<Bytes> write_stl(const Model& model, const StlWriteOptions& options) {
  const RenderMesh mesh = build_meshes(model);
  if (mesh.too_large) return fail(IoError::limit("STL export", "mesh size in bytes", kMaxMeshBytes));
  if (mesh.triangles.size() > kMaxFileTriangles) {
    return fail(IoError::limit("STL export", "triangle count", kMaxFileTriangles));
  }
  // Model lengths are in inches, so for metres 39.37 becomes 1.
  const std::vector<Facet> facets = facets_of(mesh, 1 / inches_per_unit(options.unit));
  std::string name = options.name;
  // Line breaks go too, which would otherwise split the "solid" line. Blanks stay for the binary
  // header and become "_" in the ASCII form, where the name is then one word.
  std::erase_if(name, [](char c) { return c < ' ' || c > '~'; });
  return options.ascii ? ascii_file(replace_all(name, " ", "_"), facets) : binary_file(name, facets);
}

}  // namespace qm
