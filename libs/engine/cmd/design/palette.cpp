/*
 * Chooses plants for a proposal from its style, its hours of sun and an optional tuning.
 * `planting_palette` turns the hours into a light class, takes the table row for that style and
 * light, and lets the tuning replace a list where it has a suitable entry; `pick_species` draws
 * one entry from a list. Both ask `suits_sun`, and so the plant library, whether a plant takes the
 * light. The draw depends on its arguments alone, so equal seeds repeat it.
 */
#include "engine/cmd/design/palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "base/text.h"
#include "model/garden/plant_library.h"

namespace qm::design {
namespace {

using List = std::initializer_list<std::string_view>;

// The lists only refer to arrays that live as long as the object they initialise. That holds for
// the table at namespace scope; a row built inside a function must not be kept beyond it.
struct PaletteRow {
  DesignStyle style;
  SunClass sun;
  List shrubs;
  List rich_perennials;
  List low_care_perennials;
  List trees;
};

using enum DesignStyle;
using enum SunClass;

// A row whose two perennial lists are the same takes no account of care.
const PaletteRow kPalette[]{
    {Modern,
     Full,
     {"buxus-sempervirens", "lavandula-angustifolia"},
     {"calamagrostis-karl-foerster", "salvia-nemorosa", "stipa-tenuissima"},
     {"calamagrostis-karl-foerster", "festuca-glauca"},
     {"amelanchier-lamarckii", "betula-pendula"}},
    {Modern,
     Partial,
     {"buxus-sempervirens", "pieris-japonica"},
     {"hakonechloa-macra", "geranium-rozanne", "anemone-hybrida"},
     {"hakonechloa-macra", "geranium-rozanne", "anemone-hybrida"},
     {"amelanchier-lamarckii", "acer-palmatum"}},
    {Modern,
     Shade,
     {"buxus-sempervirens"},
     {"hakonechloa-macra", "pachysandra-terminalis", "hosta-sieboldiana"},
     {"hakonechloa-macra", "pachysandra-terminalis", "hosta-sieboldiana"},
     {"acer-palmatum"}},
    {Cottage,
     Full,
     {"rosa-rugosa", "philadelphus-coronarius", "buddleja-davidii", "lavandula-angustifolia"},
     {"paeonia-lactiflora", "nepeta-faassenii", "salvia-nemorosa", "echinacea-purpurea", "achillea-millefolium"},
     {"paeonia-lactiflora", "nepeta-faassenii", "salvia-nemorosa", "echinacea-purpurea", "achillea-millefolium"},
     {"malus-domestica", "magnolia-soulangeana"}},
    {Cottage,
     Partial,
     {"hydrangea-macrophylla", "syringa-vulgaris"},
     {"digitalis-purpurea", "alchemilla-mollis", "geranium-rozanne", "anemone-hybrida"},
     {"digitalis-purpurea", "alchemilla-mollis", "geranium-rozanne", "anemone-hybrida"},
     {"amelanchier-lamarckii"}},
    {Cottage,
     Shade,
     {"hydrangea-macrophylla"},
     {"digitalis-purpurea", "helleborus-hybridus", "hosta-sieboldiana"},
     {"digitalis-purpurea", "helleborus-hybridus", "hosta-sieboldiana"},
     {"acer-palmatum"}},
    {Natural,
     Full,
     {"viburnum-opulus", "sambucus-nigra", "corylus-avellana", "rosa-rugosa"},
     {"achillea-millefolium", "echinacea-purpurea", "calamagrostis-karl-foerster"},
     {"achillea-millefolium", "echinacea-purpurea", "calamagrostis-karl-foerster"},
     {"sorbus-aucuparia", "betula-pendula", "prunus-avium"}},
    {Natural,
     Partial,
     {"corylus-avellana", "viburnum-opulus", "sambucus-nigra"},
     {"digitalis-purpurea", "geranium-macrorrhizum", "ajuga-reptans"},
     {"digitalis-purpurea", "geranium-macrorrhizum", "ajuga-reptans"},
     {"acer-campestre", "carpinus-betulus"}},
    {Natural,
     Shade,
     {"corylus-avellana", "ilex-aquifolium"},
     {"digitalis-purpurea", "ajuga-reptans", "hedera-helix"},
     {"digitalis-purpurea", "ajuga-reptans", "hedera-helix"},
     {"acer-campestre"}},
    {Family,
     Full,
     {"philadelphus-coronarius", "syringa-vulgaris", "viburnum-tinus"},
     {"geranium-rozanne", "rudbeckia-fulgida", "echinacea-purpurea", "hemerocallis"},
     {"geranium-macrorrhizum", "nepeta-faassenii"},
     {"malus-domestica", "prunus-avium"}},
    {Family,
     Partial,
     {"hydrangea-macrophylla", "viburnum-tinus", "cornus-sibirica"},
     {"alchemilla-mollis", "geranium-macrorrhizum", "anemone-hybrida"},
     {"alchemilla-mollis", "geranium-macrorrhizum", "anemone-hybrida"},
     {"sorbus-aucuparia", "acer-campestre"}},
    {Family,
     Shade,
     {"viburnum-tinus", "hydrangea-macrophylla"},
     {"geranium-macrorrhizum", "vinca-minor", "hosta-sieboldiana"},
     {"geranium-macrorrhizum", "vinca-minor", "hosta-sieboldiana"},
     {"acer-campestre"}},
};

// Copies the ids into strings, so that a palette does not depend on the table's views.
std::vector<std::string> owned(List list) { return {list.begin(), list.end()}; }

/// The tuning's entries that take the light, or the built-in list when none does.
std::vector<std::string> tuned_list(const std::vector<std::string>* tuning, std::vector<std::string> built_in,
                                    SunClass sun) {
  if (!tuning) return built_in;
  std::vector<std::string> kept;
  for (const std::string& entry : *tuning)
    if (suits_sun(entry, sun)) kept.push_back(entry);
  // Falling back on an empty result keeps a tuning from leaving a list bare. If one of three tuned
  // entries takes the light, the result is that one alone, not mixed with the built-in plants.
  return kept.empty() ? built_in : kept;
}

}  // namespace

// Gives a repeatable number in [0, 1). The shift by 11 leaves 53 bits and the xor adds none above
// them, so `r` fits a double exactly and the scaling by 2^-53 stays below 1. An input of 0 gives
// 0.
double unit_hash(std::uint64_t x) {
  std::uint64_t m = x ^ (x >> 33);
  m *= 0xff51afd7ed558ccdULL;
  const std::uint64_t r = (m >> 11) ^ (m >> 44);
  return static_cast<double>(r) * 0x1p-53;
}

// The lower bounds belong to the brighter class: 6.0 is Full, 5.9 and 3.0 are Partial, 2.9 is
// Shade. NaN fails both tests and gives Shade.
SunClass sun_class(double sun_hours) {
  if (sun_hours >= 6.0) return Full;
  if (sun_hours >= 3.0) return Partial;
  return Shade;
}

bool suits_sun(std::string_view text, SunClass sun) {
  const PlantRecord* plant = find_plant(text);
  // A name the library does not know suits no light, which is how `tuned_list` drops it.
  if (!plant) return false;
  switch (sun) {
    case Full: return plant->sun.full;
    case Partial: return plant->sun.partial;
    case Shade: return plant->sun.shade;
  }
  return false;
}

// The whole word must match after trimming and lowering: " Modern_Minimal " gives Modern, while
// "modern garden" gives nothing.
std::optional<DesignStyle> parse_design_style(std::string_view text) {
  std::string word(trim(text));
  std::ranges::transform(word, word.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  struct Alias {
    std::string_view word;
    DesignStyle style;
  };
  static constexpr Alias kWords[]{
      {"modern", Modern},    {"cottage", Cottage},          {"natural", Natural},   {"family", Family},
      {"minimal", Modern},   {"modern_minimal", Modern},    {"informal", Cottage},  {"cottage_informal", Cottage},
      {"wildlife", Natural}, {"natural_wildlife", Natural}, {"productive", Family}, {"family_productive", Family},
  };
  for (const Alias& alias : kWords)
    if (alias.word == word) return alias.style;
  return std::nullopt;
}

PlantingPalette planting_palette(const std::optional<Tuning>& tuning, DesignStyle style, bool rich_planting,
                                 double sun_hours) {
  const SunClass sun = sun_class(sun_hours);
  // The row is used without a check, so kPalette must hold one for each style in each of the three
  // light classes; a new style needs three rows. Family at 6.5 hours without rich planting takes
  // geranium-macrorrhizum and nepeta-faassenii.
  const auto row =
      std::ranges::find_if(kPalette, [&](const PaletteRow& r) { return r.style == style && r.sun == sun; });
  PlantingPalette palette{owned(row->shrubs), owned(rich_planting ? row->rich_perennials : row->low_care_perennials),
                          owned(row->trees)};
  // Each list is settled on its own: tuned shrubs may stand beside built-in trees.
  palette.shrubs = tuned_list(tuning ? &tuning->shrubs : nullptr, std::move(palette.shrubs), sun);
  palette.perennials = tuned_list(tuning ? &tuning->perennials : nullptr, std::move(palette.perennials), sun);
  palette.trees = tuned_list(tuning ? &tuning->trees : nullptr, std::move(palette.trees), sun);
  return palette;
}

std::optional<std::string> pick_species(const std::vector<std::string>& list, double sun_hours, std::uint64_t seed,
                                        std::uint64_t index, std::uint64_t salt) {
  const SunClass sun = sun_class(sun_hours);
  std::vector<const std::string*> candidates;
  for (const std::string& entry : list)
    if (suits_sun(entry, sun)) candidates.push_back(&entry);
  // When no entry takes the light, the whole list is open again, so only an empty list gives no
  // species.
  if (candidates.empty())
    for (const std::string& entry : list) candidates.push_back(&entry);
  if (candidates.empty()) return std::nullopt;
  // Unsigned products wrap, which is harmless in a hash key. `salt` lets draws with the same seed
  // and index differ. Changing how the key is mixed changes the plants that existing seeds give.
  const std::uint64_t key = (salt * kGolden) ^ seed ^ (index * kCellMix);
  const double u = unit_hash(key);
  const double n = static_cast<double>(candidates.size());
  const double picked = std::floor(n * u);
  // With three candidates, u = 0.7 gives 2.1 and so the third. The clamp holds the index inside
  // the list whatever the product rounds to.
  const std::size_t i = std::min(picked > 0 ? static_cast<std::size_t>(picked) : 0, candidates.size() - 1);
  return *candidates[i];
}

}  // namespace qm::design
