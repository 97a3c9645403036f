#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "model/core/material.h"
#include "model/core/model.h"
#include "model/core/model_error.h"

namespace qm {

inline constexpr std::size_t kMaxTextureImages = 100'000;
inline constexpr std::size_t kMaxTextureImageBytes = std::size_t{64} << 20;
inline constexpr std::size_t kMaxImageNameBytes = 1024;

/// Stores an image file under a free name made from `name_hint`, a file name or path, and returns that name. When the
/// model already has these very bytes, it returns their name instead.
ModelResult<std::string> add_texture_image(Model& model, std::string_view name_hint, Bytes bytes);

/// Stores an image file under exactly this name, in place of what was there.
ModelResult<> insert_texture_image(Model& model, std::string_view name, const ImageBytes& bytes);

/// The image file, or null. A cache of decoded images keeps a copy and asks it `shares_all_with`.
const ImageBytes* texture_image_by_name(const Model& model, std::string_view name);

/// The stored images that a material uses.
TextureImages used_texture_images(const Model& model);

/// The names of the images that the materials, the sky and the matched photos refer to, stored or not.
std::set<std::string> used_image_keys(const Model& model);

/// Drops every image that is not among `used_image_keys`.
void purge_unused_images(Model& model);

/// The first 100 characters, with "_" for all but letters, digits, blanks, "-", "." and "_".
std::string sanitize_texture_name(std::string_view name);

/// Whether a record may refer to an image by this name: it is neither blank nor too long.
bool image_name_is_usable(std::string_view name);

}  // namespace qm
