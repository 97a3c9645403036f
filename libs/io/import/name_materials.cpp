/*
 * Guesses how a material shines from the words of its name and from its opacity. The name is first
 * cut into lower-case words, which are then tested against lists of stems in a fixed order: water,
 * glass, metal, glossy, with matte for the rest. The first list that matches decides, so a change
 * of order changes the results.
 */
#include "io/import/name_materials.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/text.h"

namespace qm {
namespace {

constexpr std::size_t kMaxNameChars = 256;
constexpr float kOpaqueAlpha = 0.99f;

/// The runs of letters in a name, in lower case. "WindowGlass" is two.
class NameWords {
 public:
  explicit NameWords(std::string_view name) {
    std::string spaced;
    std::string previous;
    for (const char32_t c : decode_utf8(first_chars(name, kMaxNameChars))) {
      const std::string letter = char_text(is_alphanumeric(c) && !is_ascii_digit(c) ? c : U' ');
      // A capital after a small letter starts a new word. A run of capitals stays whole, so
      // "PVCPipe" gives the one word "pvcpipe".
      if (c >= 'A' && c <= 'Z' && to_upper(previous) != previous) spaced += ' ';
      spaced += previous = letter;
    }
    for (const std::string_view word : split_words(spaced)) words_.push_back(to_lower(word));
  }

  /// Whether a word begins with one of `stems`.
  bool mention(std::initializer_list<std::string_view> stems) const {
    return std::ranges::any_of(words_, [&](const std::string& word) {
      return std::ranges::any_of(stems, [&](std::string_view stem) { return word.starts_with(stem); });
    });
  }

 private:
  std::vector<std::string> words_;
};

bool is_glass(const NameWords& words, float alpha) {
  // Comes before the opacity test, so "Window Frame" is not glass even at alpha 0.5.
  if (words.mention({"frame", "mullion", "sill", "sash"})) return false;
  return (std::isfinite(alpha) && alpha < kOpaqueAlpha) ||
         words.mention({"glass", "glazing", "glazed", "window", "translucent", "pane"});
}

bool is_metal(const NameWords& words) {
  return words.mention({"metal", "chrome", "steel", "inox", "alumin", "alloy", "anodi", "corrugated", "iron", "copper",
                        "brass", "bronze", "gold", "silver", "zinc", "tin"});
}

float metal_roughness(const NameWords& words) {
  // The first match wins: "Brushed Chrome" gets 0.1, not 0.35.
  if (words.mention({"chrome", "polish", "mirror"})) return 0.1f;
  if (words.mention({"brush", "anodi", "satin"})) return 0.35f;
  if (words.mention({"rough", "corrugated", "seam", "galvan", "rust", "cast"})) return 0.5f;
  return 0.3f;
}

}  // namespace

Pbr material_from_name(std::string_view name, float alpha) {
  const NameWords words(name);
  if (words.mention({"water", "pool", "pond"})) return {.roughness = 0.05f, .transmission = 1, .ior = 1.33f};
  // "Steel Window" ends here, as glass, and does not reach the metals.
  if (is_glass(words, alpha)) return {.roughness = 0.02f, .transmission = 1};
  if (is_metal(words)) return {.metallic = 1, .roughness = metal_roughness(words)};
  const bool glossy = words.mention({"plastic", "gloss", "lacquer", "varnish", "enamel", "ceramic", "porcelain"});
  return {.roughness = glossy ? 0.3f : 0.7f};
}

void apply_name_materials(Materials& materials) {
  materials.materials.update_all([](MaterialId, Material& material) {
    // Shading that differs from the default is kept.
    if (material.pbr == Pbr{}) material.pbr = material_from_name(material.name, material.alpha);
  });
}

}  // namespace qm
