#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/result.h"
#include "desktop/frame.h"
#include "desktop/gpu/buffer.h"
#include "desktop/gpu/pipeline.h"
#include "desktop/gpu/program.h"
#include "image/image.h"

namespace qm::desktop {

/// Paints frames with the current OpenGL 4.5 context, whose objects go when it does.
class FramePainter {
 public:
  /// The error is the driver's complaint about the shaders.
  static Result<FramePainter> create();

  /// Paints into the window's back buffer.
  void paint(const DrawData& picture);
  /// Paints into a target of its own and reads that back.
  RgbaImage read(const DrawData& picture);

 private:
  struct Upload {
    std::weak_ptr<const TextureData> source;
    std::uint64_t version = 0;
    std::uint32_t name = 0;
  };

  /// A block of triangles that frames share, sent to the GPU once.
  struct BlockUpload {
    std::weak_ptr<const TriangleBlock> source;
    GpuBuffer vertices;
    GpuBuffer indices;
  };

  /// A block of corners that follow the view, sent to the GPU once.
  struct WorldUpload {
    std::weak_ptr<const WorldBlock> source;
    GpuBuffer vertices;
    GpuBuffer indices;
  };

  FramePainter();
  void paint_into(std::uint32_t framebuffer, const DrawData& picture);
  std::uint32_t name_of(const std::shared_ptr<const TextureData>& texture);
  void use_view(const DrawData& picture, const WorldView& view);
  void release_unused_uploads();

  GpuProgram program_;
  VertexLayout layout_;
  GpuProgram world_program_;
  VertexLayout world_layout_;
  /// The triangles of the frame's own.
  GpuBuffer vertices_;
  GpuBuffer indices_;
  std::uint32_t sampler_ = 0;
  std::unordered_map<const TextureData*, Upload> uploads_;
  std::unordered_map<const TriangleBlock*, BlockUpload> block_uploads_;
  std::unordered_map<const WorldBlock*, WorldUpload> world_uploads_;
};

}  // namespace qm::desktop
