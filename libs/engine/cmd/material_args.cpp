/*
 * Turns command arguments into materials, colours, lengths, textures and images, answering bad
 * input with a refusal that names the argument. The optional readers tell an absent argument,
 * which gives an empty result, from a wrong one, which gives an error. Image bytes arrive as
 * base64, as the key of an image in the model or, for general images, from a path. New bytes are
 * decoded before they are stored, so a file that cannot be read does not enter the model.
 */
#include "engine/cmd/material_args.h"

#include <algorithm>

#include "base/base64.h"
#include "base/text.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/core/texture_images.h"
#include "render/light/environment_file.h"
#include "render/texture/decoded_texture.h"

namespace qm {
namespace {

// Bounds for both sides of a texture's tile, applied in `optional_texture` after a missing side
// has been derived.
constexpr double kSmallestTile = 1e-6;  // Inches.
constexpr double kLargestTile = 1e9;

// Cuts the name to 40 characters so that a very long argument does not swamp the error message.
std::string quoted_name(std::string_view name) { return quoted_text(first_chars(name, 40)); }

EngineResult<Bytes> decoded_data(const Args& args, std::string_view key, std::string_view text) {
  auto bytes = base64_decode(text);
  if (!bytes) return args.invalid("`{}.data` is not valid base64 (or too large)", key);
  return *std::move(bytes);
}

/// What a texture takes from its image file; its key and its size are left to the caller.
EngineResult<TextureArg> examine_texture(const Args& args, ByteView file) {
  const auto decoded = decode_texture_image(file);
  if (!decoded) return args.invalid("texture: {}", decoded.error().message());
  // The mean colour is made opaque whatever the alpha of the image.
  return TextureArg{{.image = {}, .pixel_width = decoded->width, .pixel_height = decoded->height},
                    decoded->mean_colour.with_alpha(255)};
}

// `data` wins over `key` when both are given, and `name` matters only with `data`. A stored image
// is decoded again, because its pixel size and mean colour are taken from the file.
EngineResult<TextureArg> texture_image(Session& session, const Args& texture) {
  const std::string name = QM_TRY(texture.text_or("name", "texture.png"));
  const auto data = QM_TRY(texture.optional_text("data"));
  const auto key = QM_TRY(texture.optional_text("key"));
  if (data) return add_texture_from_bytes(session, texture, name, QM_TRY(decoded_data(texture, "texture", *data)));
  if (!key) return texture.invalid("`texture` needs `data` (base64) or `key`");

  const ImageBytes* stored = texture_image_by_name(session.model, *key);
  if (!stored) return texture.invalid("no texture image {} (add it with texture_add)", quoted_name(*key));
  TextureArg found = QM_TRY(examine_texture(texture, **stored));
  found.texture.image = *key;
  return found;
}

/// An image file that a caller names.
struct ImageArg {
  std::string name;  ///< Its key when it is stored; else the name to store it under.
  ImageBytes bytes;
  bool stored = false;
};

std::optional<ImageArg> stored_image(const Model& model, const std::string& key) {
  const ImageBytes* bytes = texture_image_by_name(model, key);
  return bytes ? std::optional(ImageArg{key, *bytes, true}) : std::nullopt;
}

// Without a separator npos + 1 wraps to 0 and the whole path is the name; "skies/dusk.hdr" gives
// "dusk.hdr".
std::string file_name_of_path(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// Tries `data`, then `key`, then `path`, and the first one present decides: a `key` that is not
// found is refused even if a `path` is there too. Only the `key` branch marks the result as
// stored, which later keeps `optional_image` from adding it again.
EngineResult<ImageArg> read_image_object(const Session& session, const Args& image, std::string_view argument) {
  const auto name = QM_TRY(image.optional_text("name"));
  const auto data = QM_TRY(image.optional_text("data"));
  const auto key = QM_TRY(image.optional_text("key"));
  const auto path = QM_TRY(image.optional_text("path"));
  if (data) {
    auto bytes = QM_TRY(decoded_data(image, argument, *data));
    return ImageArg{name.value_or("image.png"), std::move(bytes)};
  }
  if (key) {
    if (auto stored = stored_image(session.model, *key)) return *stored;
    return image.invalid("`{}`: no image {} in the model", argument, quoted_name(*key));
  }
  if (!path) return image.invalid("`{}` needs `data` (base64), `key` or `path`", argument);
  auto bytes = session.file_reader(*path, kMaxFileReadBytes);
  if (!bytes) return image.invalid("`{}.path`: {}", argument, bytes.error().message);
  return ImageArg{name.value_or(file_name_of_path(*path)), *std::move(bytes)};
}

// A bare string is looked up as the key of a stored image and is never read as a path; files need
// the object form.
EngineResult<ImageArg> read_image(const Session& session, const Args& args, std::string_view key, const Json& value) {
  if (value.is_object()) return read_image_object(session, args.within(value), key);
  if (!value.is_string()) return args.must_be(key, R"(null or an object like {"path": …})");
  const std::string name = value;
  if (auto stored = stored_image(session.model, name)) return *stored;
  return args.invalid(R"(`{}`: no image {} in the model (give {{"data"}} or {{"path"}}))", key, quoted_name(name));
}

/// Decodes the file as the renderer will.
Result<void, TextureError> check_image_bytes(ByteView file, ImageUse use) {
  if (use == ImageUse::Sky) {
    QM_TRY(load_environment_image(file));
  } else {
    QM_TRY(decode_texture_image(file));
  }
  return {};
}

}  // namespace

EngineResult<MaterialId> arg_material(const Session& session, const Args& args) {
  const Json* value = args.find("material");
  if (!value) return args.invalid(R"(`material` (id like "m1" or name) is required)");
  const auto id = resolve_material(session.model, *value);
  if (!id) return args.invalid("no material {}", value_preview(*value));
  return *id;
}

// Success can carry a null pointer, meaning that the argument was not given, so callers must test
// the pointer as well as the result.
EngineResult<const LibraryMaterial*> optional_library_material(const Args& args, std::string_view key) {
  const auto name = QM_TRY(args.optional_text(key));
  if (!name) return nullptr;
  const LibraryMaterial* entry = find_library_material(*name);
  if (!entry) return args.invalid("no library material {}", quoted_name(*name));
  return entry;
}

EngineResult<std::optional<Rgba8>> optional_colour(const Args& args, std::string_view key) {
  const Json* value = args.find(key);
  if (!value) return std::nullopt;
  const auto colour = parse_colour(*value);
  if (!colour) return args.invalid(R"(`{}`: {} is not "#rrggbb" or [r,g,b])", key, value_preview(*value));
  return colour;
}

EngineResult<std::optional<double>> optional_positive_length(const Args& args, std::string_view key) {
  const auto length = QM_TRY(args.optional_length(key));
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negatives.
  if (length && !(*length > 0)) return args.invalid("`{}` must be a positive length", key);
  return length;
}

// Tells an explicit null from a key that is absent, which `has` alone reports alike.
bool is_given_as_null(const Args& args, std::string_view key) { return args.values().contains(key) && !args.has(key); }

// Here `aspect` is height over width. With 0.5, a width of 10 gives a height of 5, and a height of
// 5 gives a width of 10. When both are given they are used as they are, even if that stretches the
// image.
EngineResult<std::optional<Vec2>> optional_tile_size(const Args& args, double aspect) {
  const auto width = QM_TRY(optional_positive_length(args, "width"));
  const auto height = QM_TRY(optional_positive_length(args, "height"));
  if (width) return Vec2{*width, height.value_or(aspect * *width)};
  if (height) return Vec2{*height / aspect, *height};
  return std::nullopt;
}

EngineResult<TextureArg> add_texture_from_bytes(Session& session, const Args& args, std::string_view name,
                                                Bytes bytes) {
  // Has to come before the next line, which moves the bytes away. The texture then takes the key
  // that `add_texture_image` returns, not the requested name.
  TextureArg added = QM_TRY(examine_texture(args, bytes));
  added.texture.image = QM_TRY(add_texture_image(model_mut(session), name, std::move(bytes)));
  return added;
}

EngineResult<std::optional<TextureArg>> optional_texture(Session& session, const Args& args) {
  const Json* value = args.find("texture");
  if (!value) return std::nullopt;
  if (!value->is_object()) return args.must_be("texture", R"(an object like {"data": base64} or {"key": …})");

  const Args members = args.within(*value);
  TextureArg read = QM_TRY(texture_image(session, members));
  Texture& texture = read.texture;
  const double aspect = static_cast<double>(texture.pixel_height) / texture.pixel_width;
  // With no size given the tile is one metre wide and keeps the image's proportions: 1024 by 512
  // pixels gives about 39.37 by 19.69 inches.
  const Vec2 size = QM_TRY(optional_tile_size(members, aspect)).value_or(Vec2{1, aspect} * kInchesPerMeter);
  // Checks both sides, since a derived one can leave the range when the given one is inside it: a
  // width of 1e-6 with an aspect of 0.5 gives a height of 5e-7, which is refused.
  if (std::min(size.x, size.y) < kSmallestTile || std::max(size.x, size.y) > kLargestTile) {
    return args.invalid("texture size must be a positive length");
  }
  texture.width = size.x;
  texture.height = size.y;
  return read;
}

EngineResult<std::optional<std::string>> optional_image(Session& session, const Args& args, std::string_view key,
                                                        ImageUse use) {
  const Json* value = args.find(key);
  if (!value) return std::nullopt;
  ImageArg image = QM_TRY(read_image(session, args, key, *value));
  // Stored images are checked too, because being in the model does not show that an image suits
  // this use.
  if (const auto checked = check_image_bytes(*image.bytes, use); !checked) {
    return args.invalid("`{}`: {}", key, checked.error().message());
  }
  if (image.stored) return image.name;
  return QM_TRY(add_texture_image(model_mut(session), image.name, *image.bytes));
}

}  // namespace qm
