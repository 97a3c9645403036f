/*
 * Fills a library of named materials from MTL statements. `read_mtl` holds the material that the
 * last `newmtl` opened and offers it each later statement twice, once as a map with a file name
 * and once as a list of numbers; the keyword then picks the field. Nothing here reports an error:
 * an unknown keyword or a value of no use leaves the material as it was.
 */
#include "io/obj/read_mtl.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "base/number_text.h"
#include "geom/vec3f.h"
#include "io/file_material.h"
#include "io/import/text_lines.h"
#include "io/obj/statement.h"
#include "model/core/materials.h"

namespace qm {
namespace {

// Lines past this count are left unread, without an error.
constexpr std::size_t kMaxLines = 10'000'000;

std::vector<double> finite_numbers(std::span<const std::string_view> words) {
  std::vector<double> numbers;
  for (const std::string_view word : words) {
    // Words that are no finite number drop out and later ones move up: "d -halo 0.5" gives the one
    // number 0.5, which becomes the alpha.
    if (const auto number = parse_double(word); number && std::isfinite(*number)) numbers.push_back(*number);
  }
  return numbers;
}

/// What follows the options of a map statement, as in "-s 1 1 1 -clamp on wood grain.png".
std::string map_file_name(std::span<const std::string_view> words) {
  const auto belongs_to_option = [](std::string_view word) {
    return word.starts_with('-') || word == "on" || word == "off" || parse_double(word);
  };
  // Without a leading option the words are all name, so "2 on.png" keeps its number. If options
  // are all there is, the name comes out empty and `apply_map` does nothing.
  const bool has_options = !words.empty() && words.front().starts_with('-');
  return join(std::span(has_options ? std::ranges::find_if_not(words, belongs_to_option) : words.begin(), words.end()),
              " ");
}

Rgba8 colour_of(const Vec3& channels) {
  const Vec3f rgb = to_vec3f(channels);
  return rgba8_from_floats({rgb.x, rgb.y, rgb.z, 1});
}

/// Light brighter than white becomes a colour and a strength.
void set_emission(Pbr& pbr, const Vec3& light) {
  const double peak = std::max({light.x, light.y, light.z});
  // Light (4, 2, 1) gives strength 4 and colour (1, 0.5, 0.25), while (0.5, 0.5, 0.5) keeps its
  // colour at strength 1. The floor of 1 also keeps black from dividing by zero; black gets
  // strength 0 below.
  const double strength = std::max(peak, 1.0);
  pbr.emission = colour_of(light / strength);
  pbr.emission_strength = peak > 0 ? static_cast<float>(strength) : 0;
}

void apply_map(std::string_view keyword, const std::string& file, Material& material) {
  if (file.empty()) return;
  if (keyword == "map_Kd") material.texture = imported_texture(file);
  if (keyword == "map_Ke") material.pbr.emission_map = file;
  if (keyword == "norm") material.pbr.normal_map = file;
}

void apply_numbers(std::string_view keyword, std::span<const double> numbers, Material& material) {
  if (numbers.empty()) return;
  if (keyword == "d") material.alpha = static_cast<float>(clamp01(numbers[0]));
  // "Tr" is the reverse of "d": Tr 0.25 gives alpha 0.75. Both write the same field, so the later
  // statement wins.
  if (keyword == "Tr") material.alpha = static_cast<float>(clamp01(1 - numbers[0]));
  if (keyword == "Pr") material.pbr.roughness = static_cast<float>(numbers[0]);
  if (keyword == "Pm") material.pbr.metallic = static_cast<float>(numbers[0]);
  if (keyword == "Ni") material.pbr.ior = static_cast<float>(numbers[0]);
  // A colour needs three numbers; "Kd 0.5" changes nothing.
  if (numbers.size() < 3) return;
  const Vec3 channels{numbers[0], numbers[1], numbers[2]};
  if (keyword == "Kd") material.color = colour_of(channels);
  if (keyword == "Ke") set_emission(material.pbr, channels);
}

}  // namespace

void read_mtl(ByteView bytes, MtlLibrary& library) {
  TextLines lines(bytes);
  Material* current = nullptr;
  ObjStatement statement;
  for (auto line = lines.next(); line && lines.number() <= kMaxLines; line = lines.next()) {
    statement.read(*line);
    if (statement.keyword() == "newmtl") {
      const std::string name = statement.name();
      // The pointer stays good while the library grows, since a `std::map` does not move its
      // entries. Once the library is full it is null, and what follows is skipped up to the next
      // `newmtl`, as are statements before the first one.
      current = library.size() < kMaxMaterials ? &library.try_emplace(name, Material{name}).first->second : nullptr;
    } else if (current) {
      apply_map(statement.keyword(), map_file_name(statement.arguments()), *current);
      apply_numbers(statement.keyword(), finite_numbers(statement.arguments()), *current);
    }
  }
}

}  // namespace qm
