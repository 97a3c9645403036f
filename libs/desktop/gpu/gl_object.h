#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

// A small layer over OpenGL 4.5. All of it needs the window's context, and so belongs to the main thread.
namespace qm::desktop {

enum class GlKind : std::uint8_t { Buffer, Texture, Framebuffer, VertexArray, Program };

/// Owns one OpenGL object. The default one holds none.
class GlObject {
 public:
  GlObject() = default;
  GlObject(GlKind kind, std::uint32_t name) : kind_(kind), name_(name) {}
  GlObject(GlObject&& other) noexcept : kind_(other.kind_), name_(std::exchange(other.name_, 0)) {}
  GlObject& operator=(GlObject other) noexcept {
    std::swap(kind_, other.kind_);
    std::swap(name_, other.name_);
    return *this;
  }
  /// An object that outlives the context has gone with it.
  ~GlObject();

  std::uint32_t name() const { return name_; }
  /// The name that the driver's messages give the object.
  void label(std::string_view text) const;

 private:
  GlKind kind_ = GlKind::Buffer;
  std::uint32_t name_ = 0;
};

/// All that has been asked of the GPU so far.
struct GpuTraffic {
  std::uint64_t uploaded_bytes = 0;
  std::uint64_t draw_calls = 0;
  std::uint64_t depth_passes = 0;  ///< Each is a shadow map that was drawn.
  std::uint64_t buffers_made = 0;
};

GpuTraffic& gpu_traffic();

}  // namespace qm::desktop
