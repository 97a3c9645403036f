#include "io/dxf/groups.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>
#include <fmt/format.h>

#include "base/number_text.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/touch_pages.h"
#include "io/dxf/code_page.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "DXF";
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

/// How many line feeds `text` holds, 32 bytes at a time.
std::size_t count_line_feeds(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const __m128i feed = _mm_set1_epi8('\n');
  const auto hits_at = [&](const char* block) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block)), feed);
  };
  std::size_t count = 0;
  while (end - at >= 16) {
    // Each byte of the two counts holds the feeds in its column of up to 255 blocks of sixteen bytes.
    const std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - at) / 16, 255);
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();
    const char* const stop = at + 16 * blocks;
    for (; stop - at >= 32; at += 32) {
      even = _mm_sub_epi8(even, hits_at(at));
      odd = _mm_sub_epi8(odd, hits_at(at + 16));
    }
    if (at != stop) {
      even = _mm_sub_epi8(even, hits_at(at));
      at += 16;
    }
    const __m128i sums = _mm_add_epi64(_mm_sad_epu8(even, _mm_setzero_si128()), _mm_sad_epu8(odd, _mm_setzero_si128()));
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  }
  for (; at != end; ++at) count += *at == '\n';
  return count;
}

/// `text` from its first block of 32 bytes that is not all ASCII, which a drawing mostly is, on.
std::string_view after_ascii(std::string_view text) {
  std::size_t at = 0;
  for (; text.size() - at >= 32; at += 32) {
    const auto* block = reinterpret_cast<const __m128i*>(text.data() + at);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1))) != 0) break;
  }
  return text.substr(at);
}

/// Whether `text` is UTF-8, a megabyte at a time side by side. Each piece starts where a character does, so a
/// character that a piece's end cuts short is cut short in the text.
bool is_utf8(std::string_view text) {
  const std::size_t pieces = std::max<std::size_t>(text.size() >> 20, 1);
  std::vector<std::size_t> starts(pieces + 1, text.size());
  for (std::size_t i = 0; i < pieces; ++i) {
    std::size_t at = std::max(text.size() * i / pieces, i == 0 ? 0 : starts[i - 1]);
    while (i > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    starts[i] = at;
  }
  std::vector<char> valid(pieces);
  parallel_for(pieces, [&](std::size_t i) {
    valid[i] = is_valid_utf8(after_ascii(text.substr(starts[i], starts[i + 1] - starts[i])));
  });
  return std::ranges::all_of(valid, [](char piece) { return piece != 0; });
}

/// Space, tab, line feed, vertical tab, form feed and carriage return.
bool is_ascii_space(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

/// Trims Unicode white space, the common ASCII case without decoding.
std::string_view trim_line(std::string_view line) {
  while (!line.empty() && is_ascii_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_ascii_space(line.back())) line.remove_suffix(1);
  if (!line.empty() &&
      (static_cast<unsigned char>(line.front()) >= 0x80 || static_cast<unsigned char>(line.back()) >= 0x80)) {
    return trim(line);
  }
  return line;
}

/// The line at `at`, without its line end, and moves `at` to the next one.
std::string_view take_line(const char*& at, const char* end) {
  const char* const start = at;
  const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
  at = feed ? feed + 1 : end;
  return {start, static_cast<std::size_t>((feed ? feed : end) - start)};
}

// The readers of a line that ends with a line feed: they stop at it without looking for the end of the text.

/// Reads a code line of the usual form (blanks, a sign, at most nine digits, blanks or a carriage return) and moves
/// `at` past it. None for any other line, which the full rules then read.
std::optional<std::int32_t> read_plain_code(const char*& at, const char* end) {
  // Most codes are of one to three digits, right-aligned in three places or not aligned at all: "  0", "10", "330".
  if (end - at >= 4) {
    const auto digit = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c - '0')); };
    const auto blank_or_digit = [&](char c) { return c == ' ' ? 0 : digit(c) < 10 ? digit(c) : 10; };
    std::size_t size = 0;
    std::uint32_t code = 0;
    // The three forms exclude each other; the one of three places comes first, as most drawings write it.
    if (at[3] == '\n' && digit(at[2]) < 10 && blank_or_digit(at[1]) < 10 && blank_or_digit(at[0]) < 10 &&
        !(at[0] != ' ' && at[1] == ' ')) {
      size = 3;
      code = blank_or_digit(at[0]) * 100 + blank_or_digit(at[1]) * 10 + digit(at[2]);
    } else if (at[1] == '\n' && digit(at[0]) < 10) {
      size = 1;
      code = digit(at[0]);
    } else if (at[2] == '\n' && digit(at[1]) < 10 && blank_or_digit(at[0]) < 10) {
      size = 2;
      code = blank_or_digit(at[0]) * 10 + digit(at[1]);
    }
    if (size != 0) {
      at += size + 1;
      return static_cast<std::int32_t>(code);
    }
  }
  const char* next = at;
  while (*next == ' ') ++next;
  const bool negative = *next == '-';
  if (*next == '-' || *next == '+') ++next;
  const char* const digits = next;
  std::uint32_t value = 0;
  for (; static_cast<unsigned char>(*next - '0') < 10; ++next)
    value = value * 10 + static_cast<std::uint32_t>(*next - '0');
  if (next == digits || next - digits > 9) return std::nullopt;
  while (*next == ' ' || *next == '\t' || *next == '\r') ++next;
  if (*next != '\n') return std::nullopt;
  at = next + 1;
  const auto code = static_cast<std::int32_t>(value);
  return negative ? -code : code;
}

/// The codes of the code lines of three places read last, by their four bytes with the line feed: a drawing names a
/// few codes millions of times, and the same line reads as the same code.
class RecentCodes {
 public:
  /// Reads a code line of three places that it holds and moves `at` past it, where four bytes lie before `end`.
  std::optional<std::int32_t> take(const char*& at, const char* end) const {
    if (end - at < 4 || at[3] != '\n') return std::nullopt;
    const std::uint32_t word = word_at(at);
    const Slot& slot = slots_[index(word)];
    if (slot.word != word) return std::nullopt;
    at += 4;
    return slot.code;
  }

  /// Keeps the code of the line from `line` to `at`, when it is a line of three places.
  void remember(const char* line, const char* at, std::int32_t code) {
    if (at - line != 4 || line[3] != '\n') return;
    const std::uint32_t word = word_at(line);
    slots_[index(word)] = {word, code};
  }

 private:
  static constexpr int kSlotBits = 6;
  struct Slot {
    /// Never the word of a line, whose last byte is a line feed, while the slot is empty.
    std::uint32_t word = 0;
    std::int32_t code = 0;
  };

  static std::uint32_t word_at(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static std::size_t index(std::uint32_t word) { return (word * 0x9E3779B1u) >> (32 - kSlotBits); }

  std::array<Slot, std::size_t{1} << kSlotBits> slots_{};
};

/// The line feed at or after `at`, sixteen bytes at a time while they lie before `end`.
const char* next_feed(const char* at, const char* end) {
  const __m128i feed = _mm_set1_epi8('\n');
  for (; end - at >= 16; at += 16) {
    const int feeds = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), feed));
    if (feeds != 0) return at + std::countr_zero(static_cast<unsigned>(feeds));
  }
  while (*at != '\n') ++at;
  return at;
}

/// The trimmed value line at `at`, and moves `at` to the next line.
std::string_view read_value(const char*& at, const char* end) {
  const char* const start = at;
  const char* const feed = next_feed(at, end);
  at = feed + 1;
  const std::string_view line(start, static_cast<std::size_t>(feed - start));
  // Above a blank and below 0x80, as a signed byte: an end that neither trimming rule touches. The few other ends
  // that neither touches go the long way to the same value.
  const auto plain = [](char c) { return static_cast<signed char>(c) > ' '; };
  return !line.empty() && plain(line.front()) && plain(line.back()) ? line : trim_line(line);
}

std::optional<std::int32_t> parse_code(std::string_view text) {
  const std::optional<std::int64_t> value = parse_i64(text);
  if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

IoError bad_code(std::size_t line, std::string_view text) {
  return IoError::parse(fmt::format("DXF line {}", line), "bad group code " + quoted_text(first_chars(text, 20)));
}

IoError value_missing(std::size_t code_line) {
  return IoError::parse(fmt::format("DXF line {}", code_line), "group code without a value");
}

std::optional<double> finite_real(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  const std::optional<double> number = parse_double(*text);
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return number;
}

/// x and y must read; z is 0 when it does not.
template <class Read>
std::optional<Vec3> point_of(const std::array<std::optional<std::string_view>, 3>& xyz, Read read) {
  const std::optional<double> x = read(xyz[0]);
  const std::optional<double> y = read(xyz[1]);
  if (!x || !y) return std::nullopt;
  return Vec3{*x, *y, read(xyz[2]).value_or(0)};
}

/// Where codes 10 to 33 less 10 keep their value among a face's twelve corner numbers, three to a corner (x, y, z);
/// `kNoCorner` for the codes between, such as 14 to 19.
constexpr std::uint8_t kNoCorner = 0xFF;
constexpr auto kCornerSlots = [] {
  std::array<std::uint8_t, 24> slots{};
  for (std::size_t offset = 0; offset < slots.size(); ++offset) {
    slots[offset] = offset % 10 > 3 ? kNoCorner : static_cast<std::uint8_t>(offset % 10 * 3 + offset / 10);
  }
  return slots;
}();

/// The first group of each corner code, x, y and z of corner 0 to 3 in turn; null where a code is missing.
std::array<const DxfGroup*, 12> corner_groups(std::span<const DxfGroup> groups) {
  std::array<const DxfGroup*, 12> found{};
  // As writers lay a face out: the twelve corner groups last, in that order, and no code from 10 to 33 before them.
  if (groups.size() >= found.size()) {
    constexpr std::array<std::int32_t, 12> kInOrder{10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33};
    const DxfGroup* const corners = groups.data() + groups.size() - found.size();
    std::int32_t apart = 0;
#pragma GCC unroll 12
    for (std::size_t slot = 0; slot < found.size(); ++slot) apart |= corners[slot].code ^ kInOrder[slot];
    bool usual = apart == 0;
    for (const DxfGroup* group = groups.data(); group != corners; ++group) {
      usual &= static_cast<std::uint32_t>(group->code) - 10 >= kCornerSlots.size();
    }
    if (usual) {
#pragma GCC unroll 12
      for (std::size_t slot = 0; slot < found.size(); ++slot) found[slot] = corners + slot;
      return found;
    }
  }
  // The first group of each code counts: once all twelve are found, the rest of the groups cannot change them.
  std::size_t count = 0;
  for (const DxfGroup& group : groups) {
    const std::uint32_t offset = static_cast<std::uint32_t>(group.code) - 10;
    if (offset >= kCornerSlots.size()) continue;
    const std::uint8_t slot = kCornerSlots[offset];
    if (slot == kNoCorner || found[slot] != nullptr) continue;
    found[slot] = &group;
    if (++count == found.size()) break;
  }
  return found;
}

/// The points of bases 0 to 3, each number read by `read`.
template <class Read>
std::array<std::optional<Vec3>, 4> corner_points(std::span<const DxfGroup> groups, Read read) {
  const std::array<const DxfGroup*, 12> found = corner_groups(groups);
  const auto text = [&](std::size_t slot) -> std::optional<std::string_view> {
    return found[slot] ? std::optional(found[slot]->value()) : std::nullopt;
  };
  const auto same_text = [&](std::size_t a, std::size_t b) {
    return found[a] == nullptr ? found[b] == nullptr
                               : found[b] != nullptr && same_dxf_text(found[a]->value(), found[b]->value());
  };
  // A triangle is written as a face whose last corner repeats the one before it: the same texts read the same.
  std::array<std::optional<Vec3>, 4> points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t first = 3 * i;
    const bool repeats =
        i > 0 && same_text(first, first - 3) && same_text(first + 1, first - 2) && same_text(first + 2, first - 1);
    points[i] = repeats ? points[i - 1] : point_of({text(first), text(first + 1), text(first + 2)}, read);
  }
  return points;
}

/// Why the groups end before the lines do.
struct GroupStop {
  enum class Kind { End, TooMany, BadCode, NoValue };
  Kind kind = Kind::End;
  /// Of a bad code, or of a code without a value.
  const char* line = nullptr;
  std::string_view code_text{};
};

/// Lines that read as groups from `start` on, each the code line of a group when its number is even.
struct LineRun {
  const char* start = nullptr;
  /// Of its first line.
  std::size_t first_group = 0;
};

/// How far reading a run of lines got: the index after its last group, and why it stopped short of the run's end.
struct RunEnd {
  std::size_t groups = 0;
  std::optional<GroupStop> stop{};
};

/// What reading a run of lines gave: where it ended, and the places of its groups with code 0.
struct RunGroups {
  RunEnd end;
  std::vector<std::uint32_t> starts;
};

/// The lines of a drawing, read as groups in runs, each run from a code line to the next run's start, side by side.
class GroupLines {
 public:
  explicit GroupLines(std::string_view text) : text_(text), end_(text.data() + text.size()), fed_end_(fed_end(text)) {}

  /// Runs of about a megabyte that start at code lines, with an empty run at the end whose first group is one past
  /// the last there can be.
  std::vector<LineRun> runs() const {
    // Blank lines before the first group are skipped; from there on every group takes two lines.
    const char* start = text_.data();
    for (const char* at = start; at != end_ && trim_line(take_line(at, end_)).empty();) start = at;
    const auto size = static_cast<std::size_t>(end_ - start);
    const std::size_t pieces = std::clamp<std::size_t>(size / kRunBytes, 1, kMaxRuns);
    std::vector<const char*> cuts(pieces + 1);
    for (std::size_t i = 0; i <= pieces; ++i) cuts[i] = start + size * i / pieces;
    std::vector<std::size_t> feeds(pieces);
    parallel_for(pieces, [&](std::size_t i) { feeds[i] = count_line_feeds({cuts[i], cuts[i + 1]}); });

    std::vector<LineRun> runs{{start, 0}};
    std::size_t feeds_before = 0;
    for (std::size_t i = 1; i < pieces; ++i) {
      feeds_before += feeds[i - 1];
      // The first code line that starts after the cut, and its number from `start`.
      const char* at = cuts[i];
      std::size_t line = feeds_before;
      for (bool is_code = false; !is_code && at != end_;) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end_ - at)));
        at = feed ? feed + 1 : end_;
        is_code = ++line % 2 == 0;
      }
      if (at != end_ && at > runs.back().start) runs.push_back({at, line / 2});
    }
    feeds_before += feeds.back();
    const bool open_end = start != end_ && end_[-1] != '\n';
    runs.push_back({end_, (feeds_before + (open_end ? 1 : 0)) / 2});
    return runs;
  }

  /// Reads the groups of the lines from `run` to `next` into their places in `groups`, and adds the places of those
  /// with code 0 to `starts`.
  RunEnd read(const LineRun& run, const LineRun& next, std::span<DxfGroup> groups,
              std::vector<std::uint32_t>& starts) const {
    // Kept apart from the members, which the stores into the groups could otherwise be taken to change.
    const char* const end = end_;
    const char* const fed_end = fed_end_;
    const char* const stop = next.start;
    DxfGroup* const places = groups.data();
    std::size_t index = run.first_group;
    const char* at = run.start;
    RecentCodes recent;
    while (at < stop) {
      const char* const code_line = at;
      std::optional<std::int32_t> code;
      if (at < fed_end) {
        code = recent.take(at, end);
        if (!code) {
          code = read_plain_code(at, end);
          if (code) recent.remember(code_line, at, *code);
        }
      }
      if (!code) {
        const std::string_view code_text = trim_line(take_line(at, end));
        // A blank line ends the drawing only as its last line.
        if (code_text.empty() && at == end) return {index, GroupStop{}};
        if (code_text.empty()) return {index, GroupStop{GroupStop::Kind::BadCode, code_line, code_text}};
        if (at == end) return {index, GroupStop{GroupStop::Kind::NoValue, code_line}};
        code = parse_code(code_text);
        if (!code) return {index, GroupStop{GroupStop::Kind::BadCode, code_line, code_text}};
      }
      std::string_view value;
      if (at < fed_end) {
        value = read_value(at, end);
      } else if (at == end) {
        return {index, GroupStop{GroupStop::Kind::NoValue, code_line}};
      } else {
        value = trim_line(take_line(at, end));
      }
      if (index >= kMaxDxfGroups) return {index, GroupStop{GroupStop::Kind::TooMany}};
      if (*code == 0) starts.push_back(static_cast<std::uint32_t>(index));
      places[index++] = {*code, static_cast<std::uint32_t>(value.size()), value.data()};
      // What follows the end of the drawing (a DOS end byte, blank lines) is no part of it.
      if (*code == 0 && value == "EOF") return {index, GroupStop{}};
    }
    return {index};
  }

  std::size_t line_number(const char* line) const { return count_line_feeds({text_.data(), line}) + 1; }

 private:
  static constexpr std::size_t kRunBytes = std::size_t{1} << 20;
  static constexpr std::size_t kMaxRuns = 256;

  /// Just after the last line feed, or the start when there is none.
  static const char* fed_end(std::string_view text) {
    if (text.empty()) return text.data();
    const auto* last = static_cast<const char*>(memrchr(text.data(), '\n', text.size()));
    return last == nullptr ? text.data() : last + 1;
  }

  std::string_view text_;
  const char* end_;
  /// Every line that starts before it ends with a line feed.
  const char* fed_end_;
};

}  // namespace

IoResult<DxfGroups> read_dxf_groups(ByteView bytes) {
  if (bytes.size() > kMaxDxfBytes) return fail(IoError::limit(kFormat, "file size", kMaxDxfBytes));
  const std::string_view raw = text_of(bytes);
  if (raw.starts_with(kBinarySentinel)) {
    return fail(IoError::unsupported_format("binary DXF (save the drawing as ASCII DXF)"));
  }
  DxfGroups result;
  std::string_view text = raw;
  if (!is_utf8(raw)) {
    result.decoded = std::make_unique<const std::string>(dxf_text_as_utf8(raw));
    text = *result.decoded;
  }
  const GroupLines lines(text);
  const std::vector<LineRun> runs = lines.runs();
  // Each run fills its own places, so the pages of the list are first written side by side.
  const std::size_t places = std::min<std::size_t>(runs.back().first_group, kMaxDxfGroups);
  result.storage = std::make_unique_for_overwrite<DxfGroup[]>(places);
  advise_large_pages(result.storage.get(), places * sizeof(DxfGroup));
  const std::span<DxfGroup> groups(result.storage.get(), places);
  std::vector<RunGroups> read(runs.size() - 1);
  parallel_for(read.size(),
               [&](std::size_t i) { read[i].end = lines.read(runs[i], runs[i + 1], groups, read[i].starts); });
  result.groups = groups;

  // The first run that stopped short tells where the groups end; the runs after it count for nothing.
  const auto stopped = std::ranges::find_if(read, [](const RunGroups& run) { return run.end.stop.has_value(); });
  const auto last = stopped == read.end() ? read.end() : stopped + 1;
  std::size_t starts = 0;
  for (auto run = read.begin(); run != last; ++run) starts += run->starts.size();
  result.starts.reserve(starts);
  for (auto run = read.begin(); run != last; ++run) {
    result.starts.insert(result.starts.end(), run->starts.begin(), run->starts.end());
  }
  if (stopped == read.end()) return result;
  const GroupStop& stop = *stopped->end.stop;
  switch (stop.kind) {
    case GroupStop::Kind::TooMany: return fail(IoError::limit(kFormat, "group count", kMaxDxfGroups));
    case GroupStop::Kind::BadCode: return fail(bad_code(lines.line_number(stop.line), stop.code_text));
    case GroupStop::Kind::NoValue: return fail(value_missing(lines.line_number(stop.line)));
    case GroupStop::Kind::End: break;
  }
  result.groups = groups.first(stopped->end.groups);
  return result;
}

IoResult<DxfSections> index_dxf_sections(const DxfGroups& drawing) {
  static_assert(kMaxDxfGroups <= UINT32_MAX);
  const std::span<const DxfGroup> groups = drawing.groups;
  const std::span<const std::uint32_t> starts = drawing.starts;
  const auto value_at = [&](std::size_t start) { return groups[starts[start]].value(); };
  DxfSections sections;
  bool found = false;
  for (std::size_t start = 0; start < starts.size(); ++start) {
    const std::size_t i = starts[start];
    if (value_at(start) != "SECTION" || i + 1 == groups.size()) continue;
    found = true;
    const std::string_view name = groups[i + 1].code == 2 ? groups[i + 1].value() : std::string_view();
    const std::size_t begin = std::min(i + 2, groups.size());
    std::size_t stop = start + 1;
    while (stop < starts.size() && (starts[stop] < begin || (value_at(stop) != "ENDSEC" && value_at(stop) != "EOF"))) {
      ++stop;
    }
    const std::size_t end = stop < starts.size() ? starts[stop] : groups.size();
    if (const auto [placed, fresh] = sections.try_emplace(name); fresh) {
      // The section's own starts, from its first group on.
      const auto last = starts.begin() + static_cast<std::ptrdiff_t>(stop);
      const auto first = std::lower_bound(starts.begin() + static_cast<std::ptrdiff_t>(start) + 1, last, begin);
      placed->second.groups = groups.subspan(begin, end - begin);
      placed->second.starts.reserve(static_cast<std::size_t>(last - first));
      for (auto at = first; at != last; ++at) placed->second.starts.push_back(static_cast<std::uint32_t>(*at - begin));
    }
    start = stop;
  }
  if (!found) return fail(IoError::model(kFormat, ModelError::invalid_model("no SECTION found (not a DXF file)")));
  return sections;
}

std::optional<std::string_view> DxfEntity::text(std::int32_t code) const {
  for (const DxfGroup& group : groups) {
    if (group.code == code) return group.value();
  }
  return std::nullopt;
}

std::optional<std::int64_t> DxfEntity::integer(std::int32_t code) const {
  const std::optional<std::string_view> value = text(code);
  if (!value) return std::nullopt;
  if (const auto whole = parse_i64(*value)) return whole;
  const std::optional<double> number = parse_double(*value);
  if (!number || !std::isfinite(*number) || std::abs(*number) >= 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*number));
}

std::optional<double> DxfEntity::real(std::int32_t code) const { return finite_real(text(code)); }

std::optional<Vec3> DxfEntity::point(std::int32_t base) const {
  std::array<std::optional<std::string_view>, 3> xyz;
  for (const DxfGroup& group : groups) {
    const std::int64_t offset = std::int64_t{group.code} - base;
    if (offset % 10 != 0 || offset < 10 || offset > 30) continue;
    std::optional<std::string_view>& value = xyz[static_cast<std::size_t>(offset / 10 - 1)];
    if (!value) value = group.value();
  }
  return point_of(xyz, finite_real);
}

double DxfRecentNumbers::read(std::string_view text) {
  return finite_real(text).value_or(std::numeric_limits<double>::quiet_NaN());
}

void DxfRecentNumbers::remember(const DxfTextKey& key, std::size_t index) {
  sizes_[index] = static_cast<std::uint8_t>(key.text.size());
  slots_[index] = {key.head, key.middle, key.tail, read(key.text)};
}

std::array<std::optional<Vec3>, 4> DxfEntity::points() const { return corner_points(groups, finite_real); }

std::array<std::optional<Vec3>, 4> DxfEntity::points(DxfRecentNumbers& recent) const {
  const std::array<const DxfGroup*, 12> found = corner_groups(groups);
  // Each text's words, once: they tell a repeated corner and find its numbers among the recent ones.
  std::array<DxfTextKey, 12> keys;
#pragma GCC unroll 12
  for (std::size_t slot = 0; slot < found.size(); ++slot) {
    if (found[slot] != nullptr) keys[slot] = DxfTextKey(found[slot]->value());
  }
  const auto same_text = [&](std::size_t a, std::size_t b) {
    return found[a] != nullptr ? found[b] != nullptr && keys[a].same_text(keys[b]) : found[b] == nullptr;
  };
  // NaN for a number that is missing or does not read.
  const auto read = [&](std::size_t slot) {
    return found[slot] ? recent.real(keys[slot]) : std::numeric_limits<double>::quiet_NaN();
  };
  std::array<std::optional<Vec3>, 4> points;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::size_t first = 3 * i;
    if (i > 0 && same_text(first, first - 3) && same_text(first + 1, first - 2) && same_text(first + 2, first - 1)) {
      points[i] = points[i - 1];
      continue;
    }
    const double x = read(first);
    const double y = read(first + 1);
    if (std::isnan(x) || std::isnan(y)) continue;
    const double z = read(first + 2);
    points[i] = Vec3{x, y, std::isnan(z) ? 0 : z};
  }
  return points;
}

Vec3 DxfEntity::extrusion() const {
  const Vec3 direction{real_or(210, 0), real_or(220, 0), real_or(230, 1)};
  const double size = length(direction);
  const Vec3 unit = direction / size;
  if (!(size >= 1e-12) || !std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z)) {
    return {0, 0, 1};
  }
  return unit;
}

std::vector<DxfEntity> split_dxf_entities(const DxfSection& section) {
  const std::span<const DxfGroup> groups = section.groups;
  const std::span<const std::uint32_t> starts = section.starts;
  std::size_t next = 0;
  // The entity that starts at the next start, which it moves past.
  const auto next_entity = [&] {
    const std::size_t start = starts[next++];
    const std::size_t end = next < starts.size() ? starts[next] : groups.size();
    return DxfEntity{groups[start].value(), groups.subspan(start + 1, end - start - 1)};
  };
  std::vector<DxfEntity> entities;
  entities.reserve(starts.size());
  advise_large_pages(entities.data(), entities.capacity() * sizeof(DxfEntity));
  while (next < starts.size()) {
    DxfEntity& entity = entities.emplace_back(next_entity());
    if (entity.type != "POLYLINE" && !(entity.type == "INSERT" && entity.integer(66) == 1)) continue;
    while (next < starts.size()) {
      const std::string_view type = groups[starts[next]].value();
      if (type == "VERTEX") {
        entity.children.push_back(next_entity());
      } else if (type == "ATTRIB") {
        next_entity();
      } else {
        if (type == "SEQEND") next_entity();
        break;
      }
    }
  }
  return entities;
}

}  // namespace qm
