/*
 * Stores image files in a model by name and drops those that nothing refers to.
 * `add_texture_image` looks for equal bytes first, then makes a free name from the hint and passes
 * both to `insert_texture_image`, which enforces the limits. Materials, sky and photos refer to
 * images by name, so purging gathers those names and erases the rest.
 */
#include "model/core/texture_images.h"

#include <algorithm>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "base/text.h"
#include "model/core/materials.h"

namespace qm {
namespace {

// At four bytes of UTF-8 per character at most, a made name with its number stays well below
// `kMaxImageNameBytes`.
constexpr std::size_t kMaxMadeNameChars = 100;
constexpr std::size_t kQuotedChars = 40;

ModelResult<> check_image_size(const Bytes& bytes) {
  if (bytes.empty()) return fail(ModelError::degenerate("empty image"));
  if (bytes.size() > kMaxTextureImageBytes) return fail(ModelError::limit_exceeded("texture image size"));
  return {};
}

std::string name_from_hint(std::string_view hint) {
  // Cuts the path off first, as sanitizing would turn its slashes into "_". "maps/..brick*.png"
  // becomes "..brick_.png" and, without the leading dots, "brick_.png". A hint with nothing left,
  // such as "maps/", gives "texture".
  if (const auto slash = hint.find_last_of("/\\"); slash != hint.npos) hint.remove_prefix(slash + 1);
  const std::string safe = sanitize_texture_name(hint);
  std::string_view name = trim(safe);
  name = trim(name.substr(std::min(name.find_first_not_of('.'), name.size())));
  return std::string(name.empty() ? "texture" : name);
}

/// "a.png", else "a-2.png", "a-3.png" and so on.
std::string free_image_name(const TextureImages& images, std::string_view wanted) {
  const auto dot = wanted.rfind('.');
  // Only the last dot starts the extension, so "a.b.png" is followed by "a.b-2.png". Without a
  // dot, the number goes at the end.
  const std::string_view stem = dot == 0 ? wanted : wanted.substr(0, dot);
  const std::string_view extension = wanted.substr(stem.size());
  std::string name(wanted);
  for (int number = 2; images.contains(name); ++number) name = fmt::format("{}-{}{}", stem, number, extension);
  return name;
}

std::set<std::string> material_image_names(const Materials& materials) {
  std::set<std::string> names;
  for (const auto& [id, material] : materials.materials) {
    for_each_image_name(material, [&](const std::string& name) { names.insert(name); });
  }
  return names;
}

void keep_only(TextureImages& images, const std::set<std::string>& names) {
  images.erase_if([&](const std::string& name, const ImageBytes&) { return !names.contains(name); });
}

}  // namespace

ModelResult<std::string> add_texture_image(Model& model, std::string_view name_hint, Bytes bytes) {
  QM_TRY(check_image_size(bytes));
  // Comes before the limit on the number of images, so bytes already stored are accepted even in a
  // full model.
  for (const auto& [name, stored] : model.texture_images) {
    if (*stored == bytes) return name;
  }
  std::string name = free_image_name(model.texture_images, name_from_hint(name_hint));
  QM_TRY(insert_texture_image(model, name, std::move(bytes)));
  return name;
}

ModelResult<> insert_texture_image(Model& model, std::string_view name, const ImageBytes& bytes) {
  if (name.empty() || name.size() > kMaxImageNameBytes) {
    return fail(ModelError::invalid_name(first_chars(name, kQuotedChars)));
  }
  QM_TRY(check_image_size(*bytes));
  // Replacing an image adds none, so it is allowed at the limit.
  if (model.texture_images.size() >= kMaxTextureImages && !model.texture_images.contains(name)) {
    return fail(ModelError::limit_exceeded("texture images"));
  }
  model.texture_images.insert(std::string(name), bytes);
  return {};
}

const ImageBytes* texture_image_by_name(const Model& model, std::string_view name) {
  return model.texture_images.get(name);
}

TextureImages used_texture_images(const Model& model) {
  // Erases from a copy, so the model keeps its images. Those used only by the sky or a matched
  // photo are left out.
  TextureImages used = model.texture_images;
  keep_only(used, material_image_names(model.materials));
  return used;
}

// `purge_unused_images` erases what is not in this set, so a new kind of record that refers to an
// image has to be added here.
std::set<std::string> used_image_keys(const Model& model) {
  std::set<std::string> keys = material_image_names(model.materials);
  if (const auto* sky = std::get_if<HdriSky>(&model.rendering.environment.sky)) keys.insert(sky->image);
  for (const Scene& scene : model.scenes.list) {
    if (scene.match_photo && !scene.match_photo->image.empty()) keys.insert(scene.match_photo->image);
  }
  return keys;
}

void purge_unused_images(Model& model) { keep_only(model.texture_images, used_image_keys(model)); }

std::string sanitize_texture_name(std::string_view name) {
  std::string safe;
  for (const char32_t c : decode_utf8(first_chars(name, kMaxMadeNameChars))) {
    append_char(safe, is_alphanumeric(c) || c == ' ' || c == '-' || c == '.' ? c : U'_');
  }
  return safe;
}

bool image_name_is_usable(std::string_view name) { return !trim(name).empty() && name.size() <= kMaxImageNameBytes; }

}  // namespace qm
