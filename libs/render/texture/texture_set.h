#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

struct DecodedTexture;
struct Model;

/// Decoded textures by the name of their image in the model.
using TextureSet = std::map<std::string, std::shared_ptr<const DecodedTexture>, std::less<>>;

/// The texture of that name, or null.
std::shared_ptr<const DecodedTexture> find_texture(const TextureSet& textures, std::string_view name);

/// Decodes the images that the model's materials use, on all cores; one that cannot be decoded is left out.
TextureSet load_render_textures(const Model& model);

}  // namespace qm
