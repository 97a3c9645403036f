#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include <emmintrin.h>
#include <fmt/format.h>
#include <immintrin.h>

#include "base/number_text.h"
#include "base/parallel.h"
#include "base/text.h"
#include "base/touch_pages.h"
#include "io/dxf/code_page.h"
#include "io/dxf/face_corners.h"
#include "io/dxf/groups.h"

namespace qm {
namespace {

constexpr std::string_view kFormat = "DXF";
constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

/// How many line feeds a text holds, and whether all its bytes are ASCII.
struct LineFeedCount {
  std::size_t feeds = 0;
  bool ascii = true;
};

/// Counts the line feeds of `text` 32 bytes at a time, and tells ASCII text in the same pass.
LineFeedCount count_line_feeds_narrow(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const __m128i feed = _mm_set1_epi8('\n');
  // The bytes of the text or'ed together: their high bit tells a byte beyond ASCII.
  __m128i high = _mm_setzero_si128();
  const auto hits_at = [&](const char* block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    high = _mm_or_si128(high, bytes);
    return _mm_cmpeq_epi8(bytes, feed);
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
  bool ascii = _mm_movemask_epi8(high) == 0;
  for (; at != end; ++at) {
    count += *at == '\n';
    ascii &= static_cast<unsigned char>(*at) < 0x80;
  }
  return {count, ascii};
}

__attribute__((target("avx2"))) __m256i wide_load(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

/// The same, 128 bytes at a time in the wide registers.
__attribute__((target("avx2"))) LineFeedCount count_line_feeds_wide(std::string_view text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  const __m256i feed = _mm256_set1_epi8('\n');
  __m256i high = _mm256_setzero_si256();
  std::size_t count = 0;
  while (end - at >= 128) {
    // Each byte of the four counts holds the feeds in its column of up to 255 blocks of 128 bytes.
    const std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - at) / 128, 255);
    __m256i counts[4] = {};
    const char* const stop = at + 128 * blocks;
    for (; at != stop; at += 128) {
      __m256i bytes[4];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) bytes[i] = wide_load(at + 32 * i);
      high = _mm256_or_si256(high,
                             _mm256_or_si256(_mm256_or_si256(bytes[0], bytes[1]), _mm256_or_si256(bytes[2], bytes[3])));
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) counts[i] = _mm256_sub_epi8(counts[i], _mm256_cmpeq_epi8(bytes[i], feed));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sums =
        _mm256_add_epi64(_mm256_add_epi64(_mm256_sad_epu8(counts[0], zero), _mm256_sad_epu8(counts[1], zero)),
                         _mm256_add_epi64(_mm256_sad_epu8(counts[2], zero), _mm256_sad_epu8(counts[3], zero)));
    const __m128i pairs = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(pairs) + _mm_extract_epi64(pairs, 1));
  }
  const LineFeedCount rest = count_line_feeds_narrow({at, static_cast<std::size_t>(end - at)});
  return {count + rest.feeds, rest.ascii && _mm256_movemask_epi8(high) == 0};
}

/// Counts the line feeds of `text`, and tells ASCII text, with the widest registers the processor has.
LineFeedCount count_line_feeds(std::string_view text) {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide ? count_line_feeds_wide(text) : count_line_feeds_narrow(text);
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
[[gnu::always_inline]] inline std::optional<std::int32_t> read_plain_code(const char*& at, const char* end) {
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

/// Trims a value line, whose ends are most often neither blank nor beyond ASCII.
inline std::string_view trim_value(std::string_view line) {
  // Above a blank and below 0x80, as a signed byte: an end that neither trimming rule touches. The few other ends
  // that neither touches go the long way to the same value.
  const auto plain = [](char c) { return static_cast<signed char>(c) > ' '; };
  return !line.empty() && plain(line.front()) && plain(line.back()) ? line : trim_line(line);
}

/// The trimmed value line at `at`, and moves `at` to the next line.
[[gnu::always_inline]] inline std::string_view read_value(const char*& at, const char* end) {
  const char* const start = at;
  const char* const feed = next_feed(at, end);
  at = feed + 1;
  return trim_value({start, static_cast<std::size_t>(feed - start)});
}

/// The line feeds of a stretch of text in order, found 64 bytes at a time.
class LineFeeds {
 public:
  /// From `at`, which has 64 bytes before `end`.
  LineFeeds(const char* at, const char* end) : base_(at), end_(end), feeds_(feeds_at(at)) {}

  /// The next line feed; null where the next 64 bytes would pass the end.
  const char* next() {
    while (feeds_ == 0) {
      base_ += 64;
      if (end_ - base_ < 64) return nullptr;
      feeds_ = feeds_at(base_);
    }
    const char* const feed = base_ + std::countr_zero(feeds_);
    feeds_ &= feeds_ - 1;
    return feed;
  }

  /// A bit for each line feed of the 64 bytes from `at`.
  static std::uint64_t feeds_at(const char* at) {
    const __m128i feed = _mm_set1_epi8('\n');
    std::uint64_t feeds = 0;
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
      feeds |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)))} << 16 * k;
    }
    return feeds;
  }

 private:
  const char* base_;
  const char* end_;
  std::uint64_t feeds_;
};

/// How the groups of a face are laid out: for each, the four bytes of its code line with the line feed, and what
/// its value is to the face. A drawing most often lays its faces out alike, and the same lines in the same places
/// read as the same codes.
class FaceLayout {
 public:
  static constexpr std::size_t kMaxGroups = 32;
  /// What a group's value is to the face: the corner number it holds, or one of these.
  static constexpr std::uint8_t kLayer = 12;
  static constexpr std::uint8_t kUnread = 13;

  struct Group {
    std::uint32_t word;
    std::uint8_t use;
  };

  std::span<const Group> groups() const { return {groups_.data(), size_}; }
  /// The code line that ends the face.
  std::uint32_t end_word() const { return end_word_; }
  /// The corner numbers that the face's groups hold.
  std::uint32_t found() const { return found_; }
  bool empty() const { return size_ == 0; }

  /// Starts again from a face read group by group.
  void clear() {
    size_ = 0;
    found_ = 0;
    open_ = true;
  }
  /// Adds the next group, whose code line runs from `line` to its line feed at `feed`; gives up on a code line of
  /// another size or beyond the size.
  void add(const char* line, const char* feed, std::uint8_t use) {
    if (!open_ || size_ == kMaxGroups || feed - line != 3) {
      open_ = false;
      return;
    }
    if (use < kLayer) found_ |= 1u << use;
    groups_[size_++] = {word_at(line), use};
  }
  /// Closes the layout at the face's end, or gives up on it.
  void close(const char* line, const char* feed) {
    if (!open_ || feed - line != 3) {
      size_ = 0;
      return;
    }
    end_word_ = word_at(line);
    open_ = false;
  }

  static std::uint32_t word_at(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }

 private:
  std::array<Group, kMaxGroups> groups_{};
  std::size_t size_ = 0;
  std::uint32_t end_word_ = 0;
  std::uint32_t found_ = 0;
  bool open_ = false;
};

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

/// How far reading a run of lines got: how many groups it kept, and why it stopped short of the run's end.
struct RunEnd {
  std::size_t groups = 0;
  std::optional<GroupStop> stop{};
};

/// What reading a run of lines gave: where it ended, the places of its groups with code 0, and its faces read from
/// the text. The run keeps its groups from its first group's place on, and fewer than its lines hold where it read
/// faces from the text.
struct RunGroups {
  RunEnd end;
  std::vector<std::uint32_t> starts;
  std::vector<DxfFace> faces;
};

/// The lines of a drawing, read as groups in runs, each run from a code line to the next run's start, side by side.
class GroupLines {
 public:
  explicit GroupLines(std::string_view text) : text_(text), end_(text.data() + text.size()), fed_end_(fed_end(text)) {}

  /// Runs of about a megabyte that start at code lines, with an empty run at the end whose first group is one past
  /// the last there can be. `ascii` tells whether every byte of the text is ASCII.
  std::vector<LineRun> runs(bool& ascii) const {
    // Blank lines before the first group are skipped; from there on every group takes two lines.
    const char* start = text_.data();
    for (const char* at = start; at != end_ && trim_line(take_line(at, end_)).empty();) start = at;
    const auto size = static_cast<std::size_t>(end_ - start);
    const std::size_t pieces = std::clamp<std::size_t>(size / kRunBytes, 1, kMaxRuns);
    std::vector<const char*> cuts(pieces + 1);
    for (std::size_t i = 0; i <= pieces; ++i) cuts[i] = start + size * i / pieces;
    std::vector<LineFeedCount> counts(pieces);
    parallel_for(pieces, [&](std::size_t i) { counts[i] = count_line_feeds({cuts[i], cuts[i + 1]}); });
    std::vector<std::size_t> feeds(pieces);
    ascii = after_ascii({text_.data(), static_cast<std::size_t>(start - text_.data())}).empty();
    for (std::size_t i = 0; i < pieces; ++i) {
      feeds[i] = counts[i].feeds;
      ascii &= counts[i].ascii;
    }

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

  /// Reads the groups of the lines from `run` to `next` into `groups` from the run's first place on, adds the places
  /// of those with code 0 to `out.starts`, and the faces that it reads from the text to `out.faces`.
  RunEnd read(const LineRun& run, const LineRun& next, std::span<DxfGroup> groups, RunGroups& out) const {
    // Kept apart from the members, which the stores into the groups could otherwise be taken to change.
    const char* const end = end_;
    const char* const fed_end = fed_end_;
    const char* const stop = next.start;
    DxfGroup* const places = groups.data();
    DxfGroup* const first = places + run.first_group;
    DxfGroup* write = first;
    // The groups of faces read from the text, which are not kept: the limit counts them too.
    std::size_t skipped = 0;
    const char* at = run.start;
    // Where the group after a 0/SECTION goes, which names the section. The group before the run's first is not known.
    const DxfGroup* section_name = first;
    RecentCodes recent;
    FaceLayout layout;
    DxfRecentNumbers numbers(end);
    // A face of the usual layout takes some 250 bytes.
    out.faces.reserve(static_cast<std::size_t>(stop - at) / 200);
    std::vector<std::uint32_t>& starts = out.starts;
    const auto kept = [&] { return static_cast<std::size_t>(write - first); };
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
        if (code_text.empty() && at == end) return {kept(), GroupStop{}};
        if (code_text.empty()) return {kept(), GroupStop{GroupStop::Kind::BadCode, code_line, code_text}};
        if (at == end) return {kept(), GroupStop{GroupStop::Kind::NoValue, code_line}};
        code = parse_code(code_text);
        if (!code) return {kept(), GroupStop{GroupStop::Kind::BadCode, code_line, code_text}};
      }
      std::string_view value;
      if (at < fed_end) {
        value = read_value(at, end);
      } else if (at == end) {
        return {kept(), GroupStop{GroupStop::Kind::NoValue, code_line}};
      } else {
        value = trim_line(take_line(at, end));
      }
      if (static_cast<std::size_t>(write - places) + skipped >= kMaxDxfGroups) {
        return {kept(), GroupStop{GroupStop::Kind::TooMany}};
      }
      if (*code != 0) {
        *write++ = {*code, static_cast<std::uint32_t>(value.size()), value.data()};
        continue;
      }
      starts.push_back(static_cast<std::uint32_t>(write - places));
      const DxfGroup* const group = write;
      *write++ = {*code, static_cast<std::uint32_t>(value.size()), value.data()};
      // What follows the end of the drawing (a DOS end byte, blank lines) is no part of it.
      if (value == "EOF") return {kept(), GroupStop{}};
      if (value == "SECTION") {
        section_name = write;
      } else if (value == "3DFACE" && group != section_name) {
        read_face({at, stop, skipped, places, write}, layout, numbers, out.faces);
      }
    }
    return {kept()};
  }

  std::size_t line_number(const char* line) const { return count_line_feeds({text_.data(), line}).feeds + 1; }

 private:
  /// Where the reading of a run stands: the next line, the run's end, the groups read and not kept, and the place of
  /// the next group kept.
  struct Cursor {
    const char*& at;
    const char* stop;
    std::size_t& skipped;
    DxfGroup* places;
    DxfGroup*& write;
  };

  /// Reads the rest of the 3DFACE whose code 0 group was kept last straight from the text, as far as the next code
  /// 0 line, when every line of it is of the usual form within the run and the limit: keeps its first code 8 group
  /// and adds its corners to `faces`. Leaves the cursor as it was for a face that it cannot read so, whose groups are
  /// then read as any others, so that errors, line numbers and values stay those of the groups.
  void read_face(Cursor cursor, FaceLayout& layout, DxfRecentNumbers& numbers, std::vector<DxfFace>& faces) const {
    FaceText face;
    if (layout.empty() || !read_laid_out_face(cursor.at, layout, face)) {
      // What a face laid out otherwise gave so far counts for nothing.
      face = FaceText{};
      if (!read_face_groups(cursor.at, layout, face)) {
        // A layout is that of a whole face.
        layout = FaceLayout{};
        return;
      }
    }
    // The face ends within the run, which starts at a code line, and within the limit, which counts its groups as
    // if they were kept.
    const std::size_t counted = static_cast<std::size_t>(cursor.write - cursor.places) + cursor.skipped + face.groups;
    if (face.end > cursor.stop || counted > kMaxDxfGroups) return;
    DxfGroup* const start = cursor.write - 1;
    if (face.layer) *cursor.write++ = *face.layer;
    faces.push_back({start, corners_of_keys(face.keys, face.found, numbers)});
    cursor.skipped += face.groups - (face.layer ? 1 : 0);
    cursor.at = face.end;
  }

  /// What a face's text gave: the keys of its corner numbers, its layer, how many groups it has and the code line
  /// that ends it.
  struct FaceText {
    std::array<DxfTextKey, 12> keys;
    std::uint32_t found = 0;
    std::optional<DxfGroup> layer;
    std::size_t groups = 0;
    const char* end = nullptr;
  };

  /// Reads a face laid out as `layout` says, from its first group at `at`. False for one laid out otherwise.
  bool read_laid_out_face(const char* at, const FaceLayout& layout, FaceText& face) const {
    const char* const end = end_;
    const char* const fed_end = fed_end_;
    const char* line = at;
    for (const FaceLayout::Group& group : layout.groups()) {
      // The four bytes of a code line in the layout end with its line feed, and a line feed ends its value.
      if (fed_end - line <= 4 || FaceLayout::word_at(line) != group.word) return false;
      const char* const value = line + 4;
      const char* const feed = next_feed(value, end);
      line = feed + 1;
      // Only the values that the face reads are trimmed.
      if (group.use == FaceLayout::kUnread) continue;
      const std::string_view text = trim_value({value, static_cast<std::size_t>(feed - value)});
      if (group.use < FaceLayout::kLayer) {
        face.keys[group.use] = DxfTextKey(text);
      } else {
        face.layer = DxfGroup{8, static_cast<std::uint32_t>(text.size()), text.data()};
      }
    }
    if (end - line < 4 || FaceLayout::word_at(line) != layout.end_word()) return false;
    face.found = layout.found();
    face.groups = layout.groups().size();
    face.end = line;
    return true;
  }

  /// Reads a face group by group from its first group at `at`, and lays `layout` out as it is. False for a face with a
  /// line that is not of the usual form, or a code 9.
  bool read_face_groups(const char* at, FaceLayout& layout, FaceText& face) const {
    // Every line of the face ends with a line feed that the 64 bytes found before the end hold.
    if (end_ - at < 64) return false;
    LineFeeds feeds(at, end_);
    layout.clear();
    while (true) {
      const char* const code_line = at;
      const char* const code_feed = feeds.next();
      if (code_feed == nullptr) return false;
      // The usual rules stop at the first line feed.
      const char* after = code_line;
      const std::optional<std::int32_t> code = read_plain_code(after, end_);
      if (!code) return false;
      if (*code == 0) {
        layout.close(code_line, code_feed);
        face.end = code_line;
        return true;
      }
      // The header's units are read from neighbouring groups, which a face that keeps fewer would change.
      if (*code == 9) return false;
      const char* const value_feed = feeds.next();
      if (value_feed == nullptr) return false;
      const std::string_view value = trim_value({code_feed + 1, static_cast<std::size_t>(value_feed - code_feed - 1)});
      at = value_feed + 1;
      ++face.groups;
      std::uint8_t use = FaceLayout::kUnread;
      const std::uint32_t offset = static_cast<std::uint32_t>(*code) - 10;
      if (offset < kCornerSlots.size()) {
        const std::uint8_t slot = kCornerSlots[offset];
        if (slot != kNoCorner && (face.found >> slot & 1) == 0) {
          face.keys[slot] = DxfTextKey(value);
          face.found |= 1u << slot;
          use = slot;
        }
      } else if (*code == 8 && !face.layer) {
        face.layer = DxfGroup{8, static_cast<std::uint32_t>(value.size()), value.data()};
        use = FaceLayout::kLayer;
      }
      layout.add(code_line, code_feed, use);
    }
  }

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
  // Counting the line feeds tells a drawing of ASCII, as most are; only other text is looked at as UTF-8.
  bool ascii = false;
  std::vector<LineRun> runs = GroupLines(raw).runs(ascii);
  if (!ascii && !is_utf8(raw)) {
    result.decoded = std::make_unique<const std::string>(dxf_text_as_utf8(raw));
    text = *result.decoded;
    runs = GroupLines(text).runs(ascii);
  }
  const GroupLines lines(text);
  // Each run fills its own places, so the pages of the list are first written side by side.
  const std::size_t places = std::min<std::size_t>(runs.back().first_group, kMaxDxfGroups);
  result.storage = std::make_unique_for_overwrite<DxfGroup[]>(places);
  advise_large_pages(result.storage.get(), places * sizeof(DxfGroup));
  const std::span<DxfGroup> groups(result.storage.get(), places);
  std::vector<RunGroups> read(runs.size() - 1);
  parallel_for(read.size(), [&](std::size_t i) { read[i].end = lines.read(runs[i], runs[i + 1], groups, read[i]); });

  // The first run that stopped short tells where the groups end; the runs after it count for nothing.
  const auto stopped = std::ranges::find_if(read, [](const RunGroups& run) { return run.end.stop.has_value(); });
  const auto last = stopped == read.end() ? read.end() : stopped + 1;
  if (stopped != read.end()) {
    const GroupStop& stop = *stopped->end.stop;
    switch (stop.kind) {
      case GroupStop::Kind::TooMany: return fail(IoError::limit(kFormat, "group count", kMaxDxfGroups));
      case GroupStop::Kind::BadCode: return fail(bad_code(lines.line_number(stop.line), stop.code_text));
      case GroupStop::Kind::NoValue: return fail(value_missing(lines.line_number(stop.line)));
      case GroupStop::Kind::End: break;
    }
  }

  // A run that read faces from the text kept fewer groups than its lines hold: the runs' groups close up.
  std::size_t starts = 0;
  std::size_t faces = 0;
  for (auto run = read.begin(); run != last; ++run) {
    starts += run->starts.size();
    faces += run->faces.size();
  }
  result.starts.reserve(starts);
  result.faces.reserve(faces);
  result.face_runs.reserve(static_cast<std::size_t>(last - read.begin()));
  DxfGroup* const at = groups.data();
  std::size_t kept = 0;
  for (auto run = read.begin(); run != last; ++run) {
    const std::size_t from = runs[static_cast<std::size_t>(run - read.begin())].first_group;
    const std::size_t shift = from - kept;
    if (shift != 0) std::memmove(at + kept, at + from, run->end.groups * sizeof(DxfGroup));
    for (const std::uint32_t start : run->starts) result.starts.push_back(static_cast<std::uint32_t>(start - shift));
    for (DxfFace& face : run->faces) {
      face.start -= shift;
      result.faces.push_back(&face);
    }
    // The faces stay where they were read, which moving their list leaves in place.
    result.face_runs.push_back(std::move(run->faces));
    kept += run->end.groups;
  }
  result.groups = groups.first(kept);
  release_pages(at + kept, (places - kept) * sizeof(DxfGroup));
  return result;
}

}  // namespace qm
