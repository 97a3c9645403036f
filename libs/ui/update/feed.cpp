/*
 * Reads the release feed, decides whether it offers something newer than the running version, and
 * picks the package to fetch. `check_release_feed` goes first: it limits the size, parses the JSON
 * through the codec and records below, then checks the values, and stops at the first fault.
 * `assess_release` and `find_download` work on the feed it returns. The remaining functions put
 * dates and errors into words.
 */
#include "ui/update/feed.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/text.h"
#include "json/record.h"
#include "json/text.h"
#include "ui/update/release_version.h"

namespace qm::ui::update {
namespace {

// `month` must be 1 to 12, as it indexes the table. 2024 and 2000 are leap years; 2100 is not,
// being divisible by 100 but not by 400.
int days_in_month(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<FeedDate> parse_date(std::string_view text) {
  text = trim(text);
  // The length is tested first, so that the two indexes exist. Parts without leading zeros fail
  // here: "2024-3-7" has 8 characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // Takes digits only, so no sign or space gets through, and with at most four of them the value
  // can't overflow.
  const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (const char c : text.substr(from, count)) {
      if (!is_ascii_digit(c)) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day || *year < 2000 || *month < 1 || *month > 12) return std::nullopt;
  // Has to follow the test of the month, which `days_in_month` relies on. "2023-02-29" fails,
  // since that February has 28 days.
  if (*day < 1 || *day > days_in_month(*year, *month)) return std::nullopt;
  return FeedDate{*year, *month, *day};
}

}  // namespace
}  // namespace qm::ui::update

namespace qm::json {

// Dates travel as text in JSON. A date that can't be parsed fails the reader and leaves `date`
// untouched; `write` produces the same form that `read` accepts.
template <>
struct Codec<ui::update::FeedDate> {
  static void read(Reader& reader, ui::update::FeedDate& date) {
    const auto parsed = ui::update::parse_date(reader.string("a date YYYY-MM-DD"));
    if (!parsed) return reader.fail("expected a date YYYY-MM-DD");
    date = *parsed;
  }
  static void write(Writer& writer, const ui::update::FeedDate& date) { writer.string(ui::update::date_text(date)); }
};

template <>
struct Record<ui::update::Download> {
  using D = ui::update::Download;
  static constexpr std::string_view name = "Download";
  static constexpr std::tuple fields{required("platform", &D::platform), required("arch", &D::arch),
                                     required("kind", &D::kind),         required("file", &D::file),
                                     required("url", &D::url),           required("sha256", &D::sha256),
                                     required("size", &D::size)};
};

template <>
struct Record<ui::update::Feed> {
  using F = ui::update::Feed;
  static constexpr std::string_view name = "Feed";
  static constexpr std::tuple fields{required("product", &F::product),      required("version", &F::version),
                                     required("released", &F::released),    required("date", &F::date),
                                     omitted("build_date", &F::build_date), required("page", &F::page),
                                     omitted("notes", &F::notes),           defaulted("downloads", &F::downloads)};
};

}  // namespace qm::json

namespace qm::ui::update {
namespace {

constexpr std::size_t kMaxDownloads = 64;
constexpr std::size_t kMaxShownChars = 40;
constexpr std::size_t kMaxFileBytes = 128;
constexpr std::size_t kMaxTagBytes = 32;
// 2,147,483,648 bytes, itself still allowed. The shift is done in 64 bits because the result
// doesn't fit a 32-bit signed int.
constexpr std::uint64_t kMaxPackageBytes = std::uint64_t{1} << 31;
constexpr std::size_t kMinAddressBytes = 8;
constexpr std::size_t kMaxAddressBytes = 2048;

// Cuts a value from the feed to 40 characters for an error message, as it may be of any length
// when it is quoted.
std::string shown(std::string_view value) { return std::string(first_chars(value, kMaxShownChars)); }

// Both letter cases pass, so a comparison with a computed digest has to ignore case.
bool is_sha256_text(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) {
           return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// With only letters, digits, ".", "-" and "_" allowed and no dot in front, the name can't hold a
// path: "../x" fails on its first character, "a/b" on the slash. The test for empty must come
// before `front()`.
bool is_package_file_name(std::string_view file) {
  return !file.empty() && file.size() <= kMaxFileBytes && file.front() != '.' && std::ranges::all_of(file, [](char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '.' || c == '-' || c == '_';
  });
}

// Returns the first fault found, or none if the download passes. The messages name the file before
// its own name has been checked, hence `shown`.
std::optional<std::string> check_download(const Download& download) {
  if (!is_https_address(download.url)) return fmt::format("{}: not an https address", shown(download.file));
  if (!is_sha256_text(download.sha256)) return fmt::format("{}: bad sha256", shown(download.file));
  if (download.size < 1 || download.size > kMaxPackageBytes) return fmt::format("{}: bad size", shown(download.file));
  if (!is_package_file_name(download.file)) return fmt::format("file name `{}`", shown(download.file));
  if (download.platform.size() > kMaxTagBytes || download.arch.size() > kMaxTagBytes ||
      download.kind.size() > kMaxTagBytes) {
    return "a platform, arch or kind is too long";
  }
  return std::nullopt;
}

// None means that all is well. One bad download rejects the whole feed, including downloads for
// other platforms.
std::optional<std::string> check_values(const Feed& feed) {
  if (feed.product != "Quillmere") return fmt::format("product `{}`", shown(feed.product));
  // Since this must parse, `assess_release` can only stumble over the running version when it gets
  // a checked feed.
  if (!parse_release_version(feed.version)) return fmt::format("version `{}`", shown(feed.version));
  if (feed.downloads.size() > kMaxDownloads) return "too many downloads";
  if (!is_https_address(feed.page) || (feed.notes && !is_https_address(*feed.notes))) {
    return "a page address is not https";
  }
  for (const Download& download : feed.downloads) {
    if (auto fault = check_download(download)) return fault;
  }
  return std::nullopt;
}

}  // namespace

std::string date_text(const FeedDate& date) {
  // The zeros keep the length at 10, which `parse_date` demands: 2024, 3, 7 becomes "2024-03-07".
  return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

std::string feed_error_text(const FeedError& error) {
  struct Text {
    std::string operator()(const FeedTooLarge&) const { return "the release feed is too large"; }
    std::string operator()(const FeedBadSignature&) const { return "the release feed's signature does not verify"; }
    std::string operator()(const FeedNoKey&) const { return "this build has no update key"; }
    std::string operator()(const FeedInvalid& invalid) const {
      return fmt::format("the release feed is not valid: {}", invalid.reason);
    }
  };
  // `Text` has one overload for each kind of error and no catch-all, so a new kind won't compile
  // until it has its own text. `UpdateError::text` works the same way.
  return std::visit(Text{}, error);
}

std::string UpdateError::text() const {
  struct Text {
    std::string operator()(const BadFeed& bad) const { return feed_error_text(bad.error); }
    std::string operator()(const Network& network) const { return fmt::format("network: {}", network.reason); }
    std::string operator()(const Mismatch& mismatch) const {
      return fmt::format("{} does not match the release feed (size or SHA-256)", mismatch.file);
    }
    std::string operator()(const Io& io) const { return io.reason; }
    std::string operator()(const NotInPlace& what) const {
      return fmt::format("{} can't be updated in place", what.what);
    }
    std::string operator()(const Cancelled&) const { return "cancelled"; }
  };
  return std::visit(Text{}, reason);
}

Result<Feed, FeedError> check_release_feed(std::string_view body) {
  // Comes before parsing, so that an oversized body costs no more than this comparison.
  if (body.size() > kMaxFeedBytes) return fail(FeedError{FeedTooLarge{}});
  auto feed = json::from_text<Feed>(body);
  if (!feed) return fail(FeedError{FeedInvalid{feed.error().text()}});
  if (auto fault = check_values(*feed)) return fail(FeedError{FeedInvalid{std::move(*fault)}});
  return std::move(*feed);
}

bool is_https_address(std::string_view text) {
  if (text.size() < kMinAddressBytes || text.size() > kMaxAddressBytes || !text.starts_with("https://")) return false;
  // Looks at decoded characters rather than bytes, so that white space encoded in several bytes
  // can be recognised too.
  return std::ranges::none_of(decode_utf8(text), [](char32_t c) { return is_white_space(c) || is_control(c); });
}

Assessment assess_release(const Feed& feed, std::string_view current) {
  const auto running = parse_release_version(current);
  const auto offered = parse_release_version(feed.version);
  if (!running || !offered) return Unknown{std::string(current)};
  // No verdict for a feed that is not marked as released or has nothing to download, nor for a
  // pre-release offered to someone who runs a full release. Someone already on a pre-release does
  // get the comparison below.
  if (!feed.released || feed.downloads.empty() || (!offered->pre.empty() && running->pre.empty())) {
    return Unknown{std::string(current)};
  }
  // Only a strictly newer version is offered; an equal or older one counts as up to date, so a
  // feed that goes back causes no downgrade.
  if (compare_release_versions(*offered, *running) > 0) return Available{std::string(current), feed.version};
  return UpToDate{std::string(current), feed.version};
}

std::optional<Download> find_download(const Feed& feed, std::string_view platform, std::string_view arch,
                                      std::string_view kind) {
  const auto fits = [&](const Download& d) {
    // The tags must match exactly, including case. A file with "-cli-" in its name is passed over
    // even if its tags fit, so it can't be taken for the package wanted here.
    return d.platform == platform && d.arch == arch && d.kind == kind && !d.file.contains("-cli-");
  };
  const auto found = std::ranges::find_if(feed.downloads, fits);
  if (found == feed.downloads.end()) return std::nullopt;
  // The first match wins, and the caller gets a copy that doesn't depend on the feed's lifetime.
  return *found;
}

}  // namespace qm::ui::update
