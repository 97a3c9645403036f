#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "io/file_frame.h"
#include "io/io_error.h"

// What the glTF reader and writer share, and the GLB container: a JSON chunk and an optional binary one.
namespace qm {

inline constexpr FileFrame kGltfFrame{LengthUnit::Meter, true};

/// Where errors are said to arise.
inline constexpr std::string_view kGltfImport = "glTF";
inline constexpr std::string_view kGltfExport = "glTF export";

inline constexpr std::uint64_t kMaxGltfJsonBytes = 64 << 20;

/// A node whose matrix is this near the identity is not transformed.
inline constexpr double kGltfIdentityTolerance = 1e-12;

/// The values of an accessor's `componentType`.
enum class GltfComponent { Int8 = 5120, Uint8 = 5121, Int16 = 5122, Uint16 = 5123, Uint32 = 5125, Float = 5126 };

/// The values of a primitive's `mode` that stand for triangles.
enum class GltfMode : std::uint64_t { Triangles = 4, Strip = 5, Fan = 6 };

/// The failure of an import with this message.
inline auto gltf_error(std::string_view message) { return fail(IoError::parse(kGltfImport, message)); }

struct GlbChunks {
  std::string_view json;
  std::optional<ByteView> binary;
};

bool is_glb(ByteView file);

/// The chunks of a GLB file, which they point into.
IoResult<GlbChunks> split_glb(ByteView file);

/// The GLB file of a document and its buffer, which may be empty.
IoResult<Bytes> join_glb(std::string_view json, ByteView binary);

}  // namespace qm
