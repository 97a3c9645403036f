#include "model/garden/garden_words.h"

#include <algorithm>
#include <string>

#include "base/text.h"

namespace qm {
namespace {

std::string lowered(std::string_view text) { return ascii_lower(trim(text)); }

}  // namespace

std::optional<AreaType> parse_area_type(std::string_view text) {
  std::string word = lowered(text);
  std::ranges::replace(word, ' ', '_');
  std::ranges::replace(word, '-', '_');
  return parse_word<AreaType>(word);
}

std::optional<Edging> parse_edging(std::string_view text) {
  const std::string word = lowered(text);
  if (word.empty() || word == "none") return Edging::None;
  if (word == "steel" || word == "steel_edge" || word == "steel edge") return Edging::Steel;
  if (word == "kerb" || word == "curb") return Edging::Kerb;
  return std::nullopt;
}

std::optional<PondKind> parse_pond_kind(std::string_view text) {
  const std::string word = lowered(text);
  if (word == "pond" || word == "natural") return PondKind::Natural;
  if (word == "pool" || word == "formal") return PondKind::Formal;
  return std::nullopt;
}

}  // namespace qm
