/*
 * Reads the table of plant species from comma-separated text and answers lookups in it.
 * parse_plant_library takes the text line by line and hands each row to read_row, whose cell
 * readers return either a value or an error text; a faulty row adds an error and the reading goes
 * on. plant_library parses the embedded table on first use and keeps the records unchanged, so the
 * pointers that the searches return stay valid while the program runs. The searches are linear
 * scans in the order of the table.
 */
#include "model/garden/plant_library.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "base/number_text.h"
#include "base/text.h"
#include "model/embedded.h"

namespace qm {
namespace {

// Must match the highest index used in read_row, which is 18.
constexpr std::size_t kColumns = 19;
constexpr std::size_t kMaxNameChars = 128;
constexpr std::size_t kMaxLookupBytes = 256;

using RowError = std::string;

// A value, or a message without a line number; parse_plant_library puts the number in front.
template <class T>
using Cell = Result<T, RowError>;

/// An unsigned decimal number of at most 255, after an optional "+".
std::optional<std::uint8_t> parse_small_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return is_ascii_digit(c); })) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value is at most 255 before the next multiplication and a long
    // run of digits cannot overflow. Leading zeros are accepted: "007" gives 7.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

Cell<std::string> read_text(std::string_view cell, std::string_view name) {
  const std::string_view text = trim(cell);
  const std::size_t chars = char_count(text);
  if (chars == 0 || chars > kMaxNameChars || has_controls(text) || !is_valid_utf8(text)) {
    return fail(fmt::format("bad {}", name));
  }
  return std::string(text);
}

template <HasWords Enum>
Cell<Enum> read_word(std::string_view cell, std::string_view message) {
  const std::string_view text = trim(cell);
  for (const auto& word : Words<Enum>::table) {
    if (equal_ignoring_ascii_case(word.text, text)) return word.value;
  }
  // The message is a format string that fmt cannot check at compile time. It may use one
  // placeholder, which receives the cell as it stood before trimming.
  return fail(fmt::format(fmt::runtime(message), cell));
}

// Two kinds of absence are kept apart: an empty cell or "-" succeeds with no colour, while text
// that is no colour is an error.
Cell<std::optional<Rgba8>> read_colour(std::string_view cell) {
  const std::string_view text = trim(cell);
  if (text.empty() || text == "-") return std::optional<Rgba8>{};
  auto colour = parse_hex_colour(text);
  if (!colour) return fail(fmt::format("`{}` is not a #rrggbb colour", text));
  return std::optional<Rgba8>{*colour};
}

Cell<double> read_number(std::string_view cell, std::string_view name, double max) {
  const auto value = parse_double(trim(cell));
  if (!value) return fail(fmt::format("{}: `{}` is not a number", name, cell));
  // The maximum itself is allowed and zero is not, so a record read from the table has positive
  // sizes and years.
  if (!std::isfinite(*value) || !(*value > 0) || *value > max) {
    return fail(fmt::format("{}: {} is out of range", name, number_text(*value)));
  }
  return *value;
}

Cell<std::uint8_t> read_month(std::string_view part) {
  const auto month = parse_small_number(trim(part));
  if (!month) return fail(fmt::format("`{}` is not a month", part));
  if (*month == 0 || *month > 12) return fail(fmt::format("month {} is out of range", *month));
  return *month;
}

Cell<std::optional<FlowerMonths>> read_flowers(std::string_view cell) {
  const std::string_view text = trim(cell);
  // "-" has to be caught before the search for a dash, which would split it into two empty months
  // and report an error.
  if (text.empty() || text == "-") return std::optional<FlowerMonths>{};
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    const std::uint8_t month = QM_TRY(read_month(text));
    return std::optional<FlowerMonths>{FlowerMonths{month, month}};
  }
  // The split is at the first dash, so "4-6-8" fails on "6-8". A span such as "11-2" is kept in
  // that order and means one that runs over the new year.
  const std::uint8_t first = QM_TRY(read_month(text.substr(0, dash)));
  const std::uint8_t last = QM_TRY(read_month(text.substr(dash + 1)));
  return std::optional<FlowerMonths>{FlowerMonths{first, last}};
}

// Words joined by "|" add up: "full|shade" sets two flags, and "any" sets all three. One unknown
// word fails the whole cell.
Cell<SunExposure> read_sun(std::string_view cell) {
  SunExposure sun;
  for (const std::string_view piece : split(cell, '|')) {
    const std::string word = ascii_lower(trim(piece));
    if (word == "full" || word == "sun") {
      sun.full = true;
    } else if (word == "partial" || word == "part") {
      sun.partial = true;
    } else if (word == "shade") {
      sun.shade = true;
    } else if (word == "any") {
      sun = {true, true, true};
    } else {
      return fail(fmt::format("unknown sun `{}`", cell));
    }
  }
  return sun;
}

Cell<std::uint8_t> read_zone(std::string_view cell) {
  const auto zone = parse_small_number(trim(cell));
  if (!zone) return fail(fmt::format("zone `{}` is not a number", cell));
  if (*zone < 1 || *zone > 13) return fail(fmt::format("zone {} is out of range", *zone));
  return *zone;
}

bool is_id_char(char c) { return (c >= 'a' && c <= 'z') || is_ascii_digit(c) || c == '-'; }

/// The cells are read in a fixed order, so that a row with several faults always reports the same one.
Cell<PlantRecord> read_row(const std::vector<std::string_view>& cells) {
  // Comes first because the reads below index the cells without a check of their own.
  if (cells.size() != kColumns) return fail(fmt::format("{} columns, expected {}", cells.size(), kColumns));
  PlantRecord record;
  record.id = QM_TRY(read_text(cells[0], "id"));
  if (!std::ranges::all_of(record.id, is_id_char)) {
    return fail(fmt::format("id `{}` must be lower-case ASCII with dashes", record.id));
  }
  // The reads do not follow the order of the columns: a row with both a bad zone and a bad height
  // reports the zone. Moving a line here changes which error is reported.
  record.type = QM_TRY(read_word<PlantType>(cells[3], "unknown type `{}`"));
  record.habit = QM_TRY(read_word<PlantHabit>(cells[4], "unknown habit `{}`"));
  record.foliage = QM_TRY(read_word<Foliage>(cells[8], "unknown foliage `{}`"));
  record.spring = QM_TRY(read_colour(cells[9]));
  record.summer = QM_TRY(read_colour(cells[10]));
  record.autumn = QM_TRY(read_colour(cells[11]));
  record.winter = QM_TRY(read_colour(cells[12]));
  // The other seasons may lack a colour, which look_of takes as bare or died back. With a summer
  // colour required, every species in the table has leaves from June to August.
  if (!record.summer) return fail(RowError("a summer foliage colour is required"));
  record.zone = QM_TRY(read_zone(cells[16]));
  record.botanical = QM_TRY(read_text(cells[1], "botanical name"));
  record.common = QM_TRY(read_text(cells[2], "common name"));
  record.height_m = QM_TRY(read_number(cells[5], "height", 150));
  record.spread_m = QM_TRY(read_number(cells[6], "spread", 100));
  record.years = QM_TRY(read_number(cells[7], "years", 500));
  record.flowers = QM_TRY(read_flowers(cells[13]));
  record.flower_color = QM_TRY(read_colour(cells[14]));
  const auto bark = QM_TRY(read_colour(cells[15]));
  // Required for every type, since the record holds a plain colour here; look_of shows it on woody
  // plants without leaves.
  if (!bark) return fail(RowError("a bark colour is required"));
  record.bark = *bark;
  record.sun = QM_TRY(read_sun(cells[17]));
  record.spacing_m = QM_TRY(read_number(cells[18], "spacing", 50));
  return record;
}

// The member pointer lets one scan serve ids and both names. The first match in table order wins,
// and the pointer refers to the library's own record.
const PlantRecord* find_by(std::string_view text, std::string PlantRecord::*field) {
  for (const PlantRecord& record : plant_library()) {
    if (equal_ignoring_ascii_case(record.*field, text)) return &record;
  }
  return nullptr;
}

// Only the haystack is lowered here, so the needle must already be in lower case.
bool contains_lower(std::string_view haystack, std::string_view needle) {
  return to_lower(haystack).find(needle) != std::string::npos;
}

}  // namespace

// Returns a reference into the record, valid only as long as the record itself. A number outside 0
// to 2 gives winter.
const std::optional<Rgba8>& PlantRecord::season_colour(int season) const {
  switch (season) {
    case 0: return spring;
    case 1: return summer;
    case 2: return autumn;
    default: return winter;
  }
}

std::string_view plant_type_display_name(PlantType type) {
  // Indexed by the enum's value, so the names must stay in the order of PlantType; at() throws for
  // a value past the end.
  static constexpr std::array<std::string_view, 6> names{"Tree", "Shrub", "Perennial", "Grass", "Groundcover", "Hedge"};
  return names.at(static_cast<std::size_t>(type));
}

std::optional<double> tree_crown_base_fraction(PlantHabit habit) {
  switch (habit) {
    case PlantHabit::Round: return 0.35;
    case PlantHabit::Oval: return 0.25;
    case PlantHabit::Spreading: return 0.3;
    case PlantHabit::Conical: return 0.1;
    case PlantHabit::Columnar: return 0.08;
    case PlantHabit::Weeping: return 0.65;
    case PlantHabit::Vase: return 0.3;
    // A habit added to the enum without a case here gives none, and the default keeps the compiler
    // from warning about it.
    default: return std::nullopt;
  }
}

PlantLibraryParse parse_plant_library(std::string_view text) {
  PlantLibraryParse parse;
  std::unordered_set<std::string> ids;
  bool first = true;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.ends_with('\r') && end != std::string_view::npos) line.remove_suffix(1);
    // Blank lines and comments count too, so the numbers in the errors match the lines of the
    // text.
    ++number;
    line = trim(line);
    if (line.empty() || line.starts_with('#')) continue;
    // The exchange runs for the first line with content whether or not it is a header, so a later
    // line that starts with "id," is read as a row.
    if (std::exchange(first, false) && line.starts_with("id,")) continue;
    // Counts accepted records, not rows. Reaching the limit with another row to read adds one
    // error and ends the parse.
    if (parse.records.size() >= kMaxPlantSpecies) {
      parse.errors.push_back(fmt::format("line {}: too many species", number));
      break;
    }
    auto record = read_row(split(line, ','));
    if (!record) {
      // This test must come before the id is inserted, so that a faulty row does not claim its id
      // and a later good row with the same id is still accepted.
      parse.errors.push_back(fmt::format("line {}: {}", number, record.error()));
    } else if (!ids.insert(record->id).second) {
      // The first row with an id is kept and later ones are reported.
      parse.errors.push_back(fmt::format("line {}: duplicate id `{}`", number, record->id));
    } else {
      parse.records.push_back(std::move(*record));
    }
  }
  return parse;
}

// Only the records are kept: a faulty row of the embedded table is missing from the library, and
// its error text is dropped here.
std::span<const PlantRecord> plant_library() {
  // A function-local static is initialised by one thread while any others wait.
  static const std::vector<PlantRecord> records =
      parse_plant_library(embedded_file(model_embedded_files(), "garden/plants.csv")).records;
  return records;
}

const PlantRecord* find_plant(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.size() > kMaxLookupBytes) return nullptr;
  // Each field is searched through the whole table before the next, so a match by id wins over an
  // earlier row whose common name is the same text. Botanical names come before common ones.
  if (const PlantRecord* hit = find_by(text, &PlantRecord::id)) return hit;
  if (const PlantRecord* hit = find_by(text, &PlantRecord::botanical)) return hit;
  return find_by(text, &PlantRecord::common);
}

// A record must pass every filter that is given; an empty text and unset options filter nothing.
// The hits keep the order of the table.
std::vector<const PlantRecord*> find_plants(const PlantQuery& query) {
  const std::string text = to_lower(trim(query.text));
  const std::optional<std::string> sun =
      query.sun ? std::optional<std::string>(ascii_lower(trim(*query.sun))) : std::nullopt;
  std::vector<const PlantRecord*> hits;
  for (const PlantRecord& record : plant_library()) {
    if (!text.empty() && !contains_lower(record.id, text) && !contains_lower(record.botanical, text) &&
        !contains_lower(record.common, text)) {
      continue;
    }
    if (query.type && *query.type != record.type) continue;
    if (sun) {
      // A sun word outside these matches no record; it is not reported as an error.
      const bool has = (*sun == "sun" || *sun == "full")       ? record.sun.full
                       : (*sun == "part" || *sun == "partial") ? record.sun.partial
                       : *sun == "shade"                       ? record.sun.shade
                                                               : false;
      if (!has) continue;
    }
    // Both limits are inclusive and compare the mature height, not the height at some garden time.
    if (query.min_height && record.height_m < *query.min_height) continue;
    if (query.max_height && record.height_m > *query.max_height) continue;
    hits.push_back(&record);
  }
  return hits;
}

std::optional<PlantType> parse_plant_type(std::string_view text) {
  text = trim(text);
  for (const auto& word : Words<PlantType>::table) {
    if (equal_ignoring_ascii_case(word.text, text)) return word.value;
  }
  return std::nullopt;
}

// Gives words that read_sun accepts, in a fixed order; with no flag set the text is empty.
std::string sun_exposure_words(SunExposure sun) {
  std::vector<std::string_view> words;
  if (sun.full) words.push_back("full");
  if (sun.partial) words.push_back("partial");
  if (sun.shade) words.push_back("shade");
  return join(words, "|");
}

std::string flower_months_text(const PlantRecord& record) {
  if (!record.flowers) return {};
  const auto [first, last] = *record.flowers;
  // The months are std::uint8_t, which fmt prints as numbers, not as characters. The text has the
  // form read_flowers takes: 5 and 5 give "5", 11 and 2 give "11-2".
  return first == last ? fmt::format("{}", first) : fmt::format("{}-{}", first, last);
}

// Orders ids by their place in the library. An id that is not in it gets the library's size as its
// rank, so it comes after all known ones, and such ids are sorted by their text, which keeps this
// a valid order for sorting. Each call scans the table twice and compares ids exactly, case
// included.
bool plant_library_order(std::string_view a, std::string_view b) {
  const auto library = plant_library();
  const auto rank = [&](std::string_view id) {
    return static_cast<std::size_t>(std::ranges::find_if(library, [&](const PlantRecord& r) { return r.id == id; }) -
                                    library.begin());
  };
  const std::size_t rank_a = rank(a);
  const std::size_t rank_b = rank(b);
  if (rank_a != rank_b) return rank_a < rank_b;
  return a < b;
}

}  // namespace qm
