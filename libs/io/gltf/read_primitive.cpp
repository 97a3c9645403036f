/*
 * Turns the JSON record of one glTF primitive into accessors and hands out its triangles by
 * number. `read_primitive` settles the mode first, then the positions, whose count decides whether
 * the optional attributes are kept, and last the indices, the triangle total and the material. An
 * error in reading positions, indices or material ends the read, while a failed optional attribute
 * is only left out. `triangle` goes through `corner_places`, so strips and fans also reach the
 * caller as separate triangles.
 */
#include "io/gltf/read_primitive.h"

#include <utility>

#include <fmt/format.h>

#include "base/numeric.h"
#include "io/gltf/read_material.h"
#include "io/import/triangle_soup.h"

namespace qm {
namespace {

/// Where a triangle's corners stand in the list of indices.
std::array<std::size_t, 3> corner_places(GltfMode mode, std::size_t n) {
  if (mode == GltfMode::Triangles) return {3 * n, 3 * n + 1, 3 * n + 2};
  if (mode == GltfMode::Fan) return {0, n + 1, n + 2};
  // In a strip every second triangle is wound the other way, so its first two corners are swapped:
  // triangle 0 takes corners 0, 1, 2, triangle 1 takes 2, 1, 3 and triangle 2 takes 2, 3, 4.
  return {n + n % 2, n + 1 - n % 2, n + 2};
}

/// An attribute that the import can do without: none unless it has this many components for each position.
IoResult<std::optional<GltfAccessor>> read_attribute(const GltfDocument& document, GltfValue reference,
                                                     std::size_t components, std::size_t count) {
  const std::optional<std::uint64_t> index = reference.index();
  if (!index) return std::nullopt;
  const GltfAccessor accessor = QM_TRY(read_accessor(document, *index));
  if (accessor.components != components || accessor.count != count) return std::nullopt;
  return accessor;
}

}  // namespace

std::size_t GltfPrimitive::triangle_count() const {
  const std::size_t corners = indices ? indices->count : positions.count;
  // A strip or fan of 5 corners has 3 triangles. With 0 or 1 corners the saturating difference
  // gives 0 instead of wrapping round.
  return mode == GltfMode::Triangles ? corners / 3 : saturating_sub(corners, 2);
}

std::optional<std::array<std::uint32_t, 3>> GltfPrimitive::triangle(std::size_t number) const {
  std::array<std::uint32_t, 3> elements{};
  for (std::size_t corner = 0; const std::size_t place : corner_places(mode, number)) {
    const double element = indices ? indices->value(place, 0) : place;
    // Written as a negation so that a NaN is turned away too, which keeps the cast below within
    // range.
    if (!(element >= 0 && element < positions.count)) return std::nullopt;
    elements[corner++] = static_cast<std::uint32_t>(element);
  }
  return elements;
}

IoResult<std::optional<GltfPrimitive>> read_primitive(GltfDocument& document, GltfValue record) {
  const GltfMode mode{record["mode"].index().value_or(std::to_underlying(GltfMode::Triangles))};
  if (mode < GltfMode::Triangles || mode > GltfMode::Fan) {
    document.warn(fmt::format("primitive mode {} (points/lines) skipped", std::to_underlying(mode)));
    return std::nullopt;
  }
  const GltfValue attributes = record["attributes"];
  const std::optional<std::uint64_t> positions = attributes["POSITION"].index();
  if (!positions) return std::nullopt;
  GltfPrimitive primitive{mode, QM_TRY(read_accessor(document, *positions))};
  if (primitive.positions.components != 3) return gltf_error("POSITION is not VEC3");

  const auto coordinates = read_attribute(document, attributes["TEXCOORD_0"], 2, primitive.positions.count);
  if (!coordinates) document.warn("TEXCOORD_0 skipped: " + coordinates.error().message());
  primitive.texture_coordinates = coordinates.value_or(std::nullopt);
  primitive.normals =
      read_attribute(document, attributes["NORMAL"], 3, primitive.positions.count).value_or(std::nullopt);

  if (const std::optional<std::uint64_t> indices = record["indices"].index()) {
    primitive.indices = QM_TRY(read_accessor(document, *indices));
    if (primitive.indices->components != 1) return gltf_error("indices are not scalars");
  }
  // The total runs on from one primitive to the next, so the limit holds for the document and not
  // for each primitive.
  document.triangle_count += primitive.triangle_count();
  if (document.triangle_count > kMaxFileTriangles)
    return fail(IoError::limit(kGltfImport, "triangles", kMaxFileTriangles));
  if (const auto material = record["material"].index()) primitive.material = QM_TRY(gltf_material(document, *material));
  return primitive;
}

}  // namespace qm
