/*
 * Translates tone maps to their labels and typed text back to tone maps.
 */
#include "engine/materials/tone_map_words.h"

#include "base/text.h"

namespace qm {

std::string_view tone_map_label(ToneMap tone_map) {
  // Without a `default`, compilers can warn when a new tone map has no label.
  switch (tone_map) {
    case ToneMap::Aces: return "ACES filmic";
    case ToneMap::Neutral: return "Khronos PBR Neutral";
    case ToneMap::Linear: return "Linear (clamp)";
  }
  QM_UNREACHABLE();
}

std::optional<ToneMap> parse_tone_map_word(std::string_view text) {
  const std::string typed = ascii_lower(trim(text));
  if (typed == "khronos") return ToneMap::Neutral;
  for (const auto& [tone_map, word] : Words<ToneMap>::table) {
    // The typed text is already in lower case, so the label is lowered too, while the table's
    // words must be lower case to match.
    if (typed == word || typed == ascii_lower(tone_map_label(tone_map))) return tone_map;
  }
  return std::nullopt;
}

}  // namespace qm
