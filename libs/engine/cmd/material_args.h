#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "color/color.h"
#include "engine/args.h"
#include "engine/materials/library.h"
#include "model/core/material.h"

// The arguments of the material commands. An image comes as Base64 text, as the key of a stored one, or as a path.
namespace qm {

/// The existing material that `material` names.
EngineResult<MaterialId> arg_material(const Session& session, const Args& args);

/// The library's material that `key` names; null when the argument is absent.
EngineResult<const LibraryMaterial*> optional_library_material(const Args& args, std::string_view key);

EngineResult<std::optional<Rgba8>> optional_colour(const Args& args, std::string_view key);
EngineResult<std::optional<double>> optional_positive_length(const Args& args, std::string_view key);

/// Whether the argument is there and null, which takes something away where leaving it out keeps it.
bool is_given_as_null(const Args& args, std::string_view key);

/// The size of one repeat from `width` and `height`. One that is absent follows from the other by `aspect`, the
/// height for a width of 1. None when both are absent.
EngineResult<std::optional<Vec2>> optional_tile_size(const Args& args, double aspect);

/// A texture whose image is in the model.
struct TextureArg {
  Texture texture;
  Rgba8 mean_colour;  ///< Opaque.
};

/// Stores an image file, once it has proved to be one. The texture has no size yet.
EngineResult<TextureArg> add_texture_from_bytes(Session& session, const Args& args, std::string_view name, Bytes bytes);

/// Reads `texture`, and stores its image if that is new.
EngineResult<std::optional<TextureArg>> optional_texture(Session& session, const Args& args);

/// What an image must be able to serve as.
enum class ImageUse { Map, Sky };

/// Reads the image under `key`, stores it if it is new, and gives its key in the model.
EngineResult<std::optional<std::string>> optional_image(Session& session, const Args& args, std::string_view key,
                                                        ImageUse use);

}  // namespace qm
