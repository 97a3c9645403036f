#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "base/bytes.h"
#include "geom/vec3f.h"
#include "io/gltf/container.h"
#include "io/io_error.h"
#include "json/json.h"

namespace qm {

/// A glTF document being written, with its one buffer. Whatever adds a record returns the record's index.
class GltfOutput {
 public:
  /// Appends to one of the document's lists, such as "nodes".
  std::size_t add(const std::string& list, Json record);
  Json& record(const std::string& list, std::size_t index) { return document_.at(list).at(index); }

  /// Each adds a buffer view and its accessor.
  std::size_t add_positions(std::span<const Vec3f> positions);
  std::size_t add_normals(std::span<const Vec3f> normals);
  std::size_t add_texture_coordinates(std::span<const Vec2f> coordinates);
  std::size_t add_indices(std::span<const std::uint32_t> indices);

  /// Adds an image file and a repeating texture of it.
  std::size_t add_texture(const std::string& name, std::string_view media_type, ByteView file);

  void use_extension(const std::string& name) { extensions_.insert(name); }

  /// The GLB file, whose scene is node 0.
  IoResult<Bytes> finish() &&;

 private:
  enum class Target { Vertices = 34962, Indices = 34963 };

  std::size_t add_buffer_view(ByteView bytes, std::optional<Target> target);
  template <class Element>
  std::size_t add_accessor(std::span<const Element> elements, std::string_view type, GltfComponent component,
                           Target target);

  Json document_ = Json::object();
  Bytes buffer_;
  std::set<std::string> extensions_;
};

}  // namespace qm
