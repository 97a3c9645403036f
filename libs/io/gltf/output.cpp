/*
 * Builds up a glTF document as JSON records beside one growing byte buffer, then joins both into a
 * GLB file. Array data goes through add_accessor, which first appends the bytes as a buffer view
 * and then records an accessor that names this view by index. Images take a buffer view without an
 * accessor. Indices stay valid because records are appended and none is removed, and finish comes
 * last as it consumes the object.
 */
#include "io/gltf/output.h"

#include <utility>

#include <fmt/format.h>

#include "base/version.h"
#include "geom/aabb.h"
#include "io/little_endian.h"

namespace qm {
namespace {

constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;
constexpr int kRepeat = 10497;

}  // namespace

std::size_t GltfOutput::add(const std::string& list, Json record) {
  Json& records = document_[list];
  records.push_back(std::move(record));
  return records.size() - 1;
}

std::size_t GltfOutput::add_buffer_view(ByteView bytes, std::optional<Target> target) {
  // Pads the buffer to a multiple of 4 so that the view starts aligned: 5 bytes grow to 8, and 8
  // stay 8. The offset below is read after this step.
  buffer_.resize((buffer_.size() + 3) / 4 * 4);
  Json view{{"buffer", 0}, {"byteOffset", buffer_.size()}, {"byteLength", bytes.size()}};
  if (target) view["target"] = std::to_underlying(*target);
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return add("bufferViews", std::move(view));
}

template <class Element>
std::size_t GltfOutput::add_accessor(std::span<const Element> elements, std::string_view type, GltfComponent component,
                                     Target target) {
  return add("accessors", {{"bufferView", add_buffer_view(little_endian_bytes(elements), target)},
                           {"componentType", std::to_underlying(component)},
                           {"count", elements.size()},
                           {"type", type}});
}

std::size_t GltfOutput::add_positions(std::span<const Vec3f> positions) {
  Aabb box;
  for (const Vec3f position : positions) box.add(to_vec3(position));
  const std::size_t index = add_accessor(positions, "VEC3", GltfComponent::Float, Target::Vertices);
  // glTF requires min and max on accessors of vertex positions, so they are merged into the record
  // just added.
  record("accessors", index)
      .update({{"min", {box.min.x, box.min.y, box.min.z}}, {"max", {box.max.x, box.max.y, box.max.z}}});
  return index;
}

std::size_t GltfOutput::add_normals(std::span<const Vec3f> normals) {
  return add_accessor(normals, "VEC3", GltfComponent::Float, Target::Vertices);
}

std::size_t GltfOutput::add_texture_coordinates(std::span<const Vec2f> coordinates) {
  return add_accessor(coordinates, "VEC2", GltfComponent::Float, Target::Vertices);
}

std::size_t GltfOutput::add_indices(std::span<const std::uint32_t> indices) {
  return add_accessor(indices, "SCALAR", GltfComponent::Uint32, Target::Indices);
}

std::size_t GltfOutput::add_texture(const std::string& name, std::string_view media_type, ByteView file) {
  // The sampler is added with the first texture and shared by later ones, which is why they can
  // name sampler 0.
  if (!document_.contains("samplers")) {
    add("samplers",
        {{"magFilter", kLinear}, {"minFilter", kLinearMipmapLinear}, {"wrapS", kRepeat}, {"wrapT", kRepeat}});
  }
  const std::size_t image =
      add("images", {{"bufferView", add_buffer_view(file, std::nullopt)}, {"mimeType", media_type}, {"name", name}});
  return add("textures", {{"sampler", 0}, {"source", image}});
}

IoResult<Bytes> GltfOutput::finish() && {
  document_["asset"] = {{"generator", fmt::format("Quillmere {}", app_version())}, {"version", "2.0"}};
  document_["scene"] = add("scenes", {{"nodes", Json::array({0})}});
  if (!extensions_.empty()) document_["extensionsUsed"] = extensions_;
  // Written at the end because the total length is known only now. The views already refer to this
  // record as buffer 0, and without a uri it stands for the GLB's binary chunk.
  if (!buffer_.empty()) add("buffers", {{"byteLength", buffer_.size()}});
  return join_glb(json::compact(document_), buffer_);
}

}  // namespace qm
