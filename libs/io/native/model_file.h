#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "io/io_error.h"
#include "io/native/manifest.h"
#include "model/core/material.h"
#include "model/core/model.h"

// The native file, `.qmo`: a ZIP archive of a manifest, the model document, a thumbnail and the texture images. The
// former product's `.hdn` files are read too. Nothing here touches the file system, and any thread may call it.
namespace qm {

/// The largest native file, and the most that all its entries may hold once unpacked.
inline constexpr std::uint64_t kMaxModelFileBytes = std::uint64_t{1} << 30;

/// What a file holds beside its model.
struct ModelFileAssets {
  /// A preview as a PNG file. It is never examined.
  std::optional<Bytes> thumbnail;
  /// On saving, stand-ins for images that the model refers to and does not hold. On loading, every image of the file.
  TextureImages textures;
  /// Where unsaved work came from, as JSON text: recovery files carry it, and other readers pass it over.
  std::optional<std::string> origin;
};

struct LoadedModelFile {
  /// Repaired, valid, and holding its texture images.
  Model model;
  Manifest manifest;
  /// The images that the model refers to and does not hold, in name order.
  std::vector<std::string> missing_textures;
  ModelFileAssets assets;
};

/// The bytes of a whole file, always the same for the same model. Fails rather than give a file that breaks the limits
/// of `load_model_file` or has lost a number.
IoResult<Bytes> save_model_file(const Model& model, const ModelFileAssets& assets = {});

/// Reads the bytes of a whole file, which may come from anyone.
IoResult<LoadedModelFile> load_model_file(ByteView bytes);

}  // namespace qm
