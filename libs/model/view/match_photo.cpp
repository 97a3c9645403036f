/*
 * Reads axis and grid words, trimmed and in lower case as the word tables spell them.
 */
#include "model/view/match_photo.h"

#include "base/text.h"

namespace qm {

std::optional<PhotoAxis> parse_axis_word(std::string_view text) {
  const std::string word = ascii_lower(trim(text));
  if (word == "x") return PhotoAxis::Red;
  if (word == "y") return PhotoAxis::Green;
  if (word == "z") return PhotoAxis::Blue;
  // Colour names, and words that name no axis, end here.
  return parse_word<PhotoAxis>(word);
}

std::optional<PhotoGrid> parse_photo_grid_word(std::string_view text) {
  return parse_word<PhotoGrid>(ascii_lower(trim(text)));
}

}  // namespace qm
