/*
 * Feeds hand-built JSON through check_release_feed and compares either the parsed fields or the
 * exact refusal text. Two builders produce a valid feed and a valid download entry, and a test
 * usually spoils one detail of that text, so a refusal can be put down to that detail alone. The
 * later tests skip the JSON: they parse and order version strings, then build Feed values directly
 * to see how assess_release and find_download judge them. Error wording and line and column
 * numbers are compared literally, so changing the layout of the builders' text shifts expected
 * messages.
 */
#include "ui/update/feed.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ui/update/release_version.h"

namespace qm::ui::update {
namespace {

// A SHA-256 digest written in hex has 64 digits, so this passes the format check; no file is
// hashed against it here.
const std::string kDigest(64, 'a');

// `extra` lands after the size and inside the object, so it must bring its own leading comma. The
// raw string holds one line break, which means every entry adds a line to the feed and counts in
// the line numbers of parse errors.
std::string download_json(std::string_view file, std::string_view extra = "") {
  return fmt::format(R"({{"platform": "linux", "arch": "x86_64", "kind": "appimage", "file": "{}",
    "url": "https://example.test/{}", "sha256": "{}", "size": 1000{}}})",
                     file, file, kDigest, extra);
}

// Here `extra` goes between the page and the downloads, again with its own leading comma.
// `downloads` is the bare content of the array: an empty text gives a feed without downloads,
// which is still accepted.
std::string feed_json(std::string_view downloads, std::string_view extra = "") {
  return fmt::format(R"({{"product": "Quillmere", "version": "1.4.0", "released": true, "date": "2026-03-01",
    "page": "https://example.test/1.4.0"{}, "downloads": [{}]}})",
                     extra, downloads);
}

// Folds both outcomes into one string, so a table can expect success and refusal with the same
// comparison.
std::string invalid_text(std::string_view body) {
  const auto feed = check_release_feed(body);
  return feed ? "accepted" : feed_error_text(feed.error());
}

TEST(ReleaseFeed, ReadsEveryFieldAndIgnoresUnknownKeys) {
  // Beyond the unknown keys `mirror` and `later`, two tolerances are covered: a build date may
  // have spaces around it, and null notes read as no notes.
  const auto feed = check_release_feed(feed_json(download_json("q.AppImage", R"(, "mirror": 3)"),
                                                 R"(, "build_date": " 2024-02-29 ", "notes": null, "later": [1])"));
  ASSERT_TRUE(feed) << feed_error_text(feed.error());
  EXPECT_EQ(feed->date, (FeedDate{2026, 3, 1}));
  EXPECT_EQ(feed->build_date, (FeedDate{2024, 2, 29}));
  EXPECT_FALSE(feed->notes);
  ASSERT_EQ(feed->downloads.size(), 1u);
  EXPECT_EQ(feed->downloads[0].file, "q.AppImage");
  EXPECT_EQ(feed->downloads[0].size, 1000u);
}

TEST(ReleaseFeed, RefusesEachFaultWithItsMessage) {
  const std::string long_name(129, 'x');
  std::string lower_product = feed_json("");
  // The first "Quillmere" in the text is the product value. Changing only its first letter shows
  // that the product is compared with regard to case.
  lower_product.replace(lower_product.find("Quillmere"), 1, "q");
  // Columns count from 1. In the duplicate case the second line has 4 spaces, 36 characters of the
  // first page field and a comma with a space, so the second `"page"` fills columns 43 to 48 and
  // the error points at its closing quote. The oversized body is only spaces, yet it is reported
  // as too large, so the length is judged before the JSON. An overlong file name is quoted by its
  // first 40 characters only.
  const struct {
    std::string body;
    std::string message;
  } cases[] = {
      {std::string(kMaxFeedBytes + 1, ' '), "the release feed is too large"},
      {lower_product, "the release feed is not valid: product `quillmere`"},
      {feed_json("", R"(, "page": "https://example.test/again")"),
       "the release feed is not valid: duplicate field `page` at line 2 column 48"},
      {feed_json("", R"(, "notes": "http://example.test/notes")"),
       "the release feed is not valid: a page address is not https"},
      {feed_json(download_json("q.AppImage")) + " x",
       "the release feed is not valid: trailing characters at line 3 column 141"},
      {feed_json(download_json(".hidden")), "the release feed is not valid: file name `.hidden`"},
      {feed_json(download_json("a/b")), "the release feed is not valid: file name `a/b`"},
      {feed_json(download_json(long_name)),
       "the release feed is not valid: file name `" + long_name.substr(0, 40) + "`"},
  };
  for (const auto& c : cases) EXPECT_EQ(invalid_text(c.body), c.message) << c.body;
}

TEST(ReleaseFeed, ChecksDatesByTheCalendar) {
  // 2000 is a leap year because 400 divides it, while 2026 is an ordinary one. 1900-02-28 and
  // 1999-12-31 are real days and still refused: those years are too early for a feed. The last
  // case has a month of one digit.
  for (const auto& [date, valid] : std::initializer_list<std::pair<std::string_view, bool>>{{"2024-02-29", true},
                                                                                            {"2000-02-29", true},
                                                                                            {"2026-02-29", false},
                                                                                            {"1900-02-28", false},
                                                                                            {"1999-12-31", false},
                                                                                            {"2026-04-31", false},
                                                                                            {"2026-13-01", false},
                                                                                            {"2026-3-01", false}}) {
    std::string body = feed_json("");
    // Swaps the 10 characters of the builder's date. The replacement may be shorter, as with
    // 2026-3-01, since replace adjusts the length.
    body.replace(body.find("2026-03-01"), 10, date);
    const std::string text = invalid_text(body);
    if (valid) {
      EXPECT_EQ(text, "accepted") << date;
    } else {
      EXPECT_TRUE(text.contains("expected a date YYYY-MM-DD at line")) << date << ": " << text;
    }
  }
}

TEST(ReleaseFeed, DatesAreWrittenWithFourDigitsAtLeast) {
  // date_text only formats: a year such as 26, which the feed check would refuse, is padded to
  // 0026, and a year of five digits is not cut.
  EXPECT_EQ(date_text({2026, 3, 7}), "2026-03-07");
  EXPECT_EQ(date_text({26, 3, 7}), "0026-03-07");
  EXPECT_EQ(date_text({12026, 3, 7}), "12026-03-07");
}

TEST(ReleaseFeed, ChecksEachDownloadInOrder) {
  // Replaces the value of one key in a valid entry. The value starts after the key plus 4
  // characters (two quotes, colon, space) and ends before the next comma or brace, so for `size`
  // exactly `1000` is cut out. The new value is raw JSON, so strings must come with their quotes.
  const auto with = [](std::string_view key, std::string_view value) {
    std::string entry = download_json("q.deb");
    const std::size_t at = entry.find(fmt::format("\"{}\": ", key)) + key.size() + 4;
    const std::size_t end = entry.find_first_of(",}", at);
    return feed_json(entry.replace(at, end - at, value));
  };
  // An empty reason means the feed is accepted. The size limit is 2^31 bytes inclusive: 2147483648
  // passes, one more does not, and neither does 0. Digests may use upper-case hex digits. The
  // message for a long kind does not name the file, unlike the others here.
  const struct {
    std::string body;
    std::string reason;
  } cases[] = {
      {with("url", R"("http://example.test/q.deb")"), "q.deb: not an https address"},
      {with("sha256", '"' + std::string(63, 'a') + '"'), "q.deb: bad sha256"},
      {with("sha256", '"' + std::string(64, 'g') + '"'), "q.deb: bad sha256"},
      {with("size", "0"), "q.deb: bad size"},
      {with("size", "2147483649"), "q.deb: bad size"},
      {with("kind", '"' + std::string(33, 'k') + '"'), "a platform, arch or kind is too long"},
      {with("sha256", '"' + std::string(64, 'F') + '"'), ""},
      {with("size", "2147483648"), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invalid_text(c.body), c.reason.empty() ? "accepted" : "the release feed is not valid: " + c.reason);
  }
}

TEST(ReleaseFeed, AcceptsAtMostSixtyFourDownloads) {
  const auto entries = [](int count) {
    std::string list;
    // Numbered names keep the entries distinct, so 64 and 65 entries differ only in their count.
    for (int i = 0; i < count; ++i) list += (i ? "," : "") + download_json(fmt::format("q{}.deb", i));
    return feed_json(list);
  };
  EXPECT_EQ(invalid_text(entries(64)), "accepted");
  EXPECT_EQ(invalid_text(entries(65)), "the release feed is not valid: too many downloads");
}

TEST(ReleaseFeed, HttpsAddressesHoldNoSpaceOrControl) {
  EXPECT_TRUE(is_https_address("https://"));
  EXPECT_TRUE(is_https_address("https://example.test/a?b=c"));
  // The check looks past ASCII: U+00A0 and U+3000 are spaces and U+0085 is a control character. A
  // leading line break is refused, not trimmed.
  for (const std::string_view bad : {"http://example.test", "\nhttps://example.test", "https://exa mple.test",
                                     "https://a\u00a0b", "https://a\u3000b", "https://a\u0085b", "https:/"}) {
    EXPECT_FALSE(is_https_address(bad)) << bad;
  }
  // The scheme takes 8 characters, so 2040 more make 2048, the longest accepted address, and 2041
  // make 2049.
  EXPECT_FALSE(is_https_address("https://" + std::string(2041, 'a')));
  EXPECT_TRUE(is_https_address("https://" + std::string(2040, 'a')));
}

TEST(ReleaseVersion, ParsesTheVersionSyntax) {
  // Outer spaces are trimmed and the build part is dropped. A leading zero is kept in the
  // pre-release part "01", although "01.2.3" is refused below.
  EXPECT_EQ(parse_release_version(" 1.2.3-rc.01+build.7 "), (ReleaseVersion{1, 2, 3, {"rc", "01"}}));
  // 2^64 - 1 is the largest number that fits; the list below has the next one, which must be
  // refused and not wrap to 0.
  EXPECT_EQ(parse_release_version("18446744073709551615.0.0"), (ReleaseVersion{18446744073709551615u, 0, 0, {}}));
  for (const std::string_view bad :
       {"1.2", "01.2.3", "1.2.3-", "1.2.3-a..b", "1.2.3-a_b", "18446744073709551616.0.0", "1.2.3.4", "", "v1.2.3"}) {
    EXPECT_FALSE(parse_release_version(bad)) << bad;
  }
  // The prefix has 6 characters, so 58 more give 64, the longest accepted text.
  const std::string at_limit = "1.2.3-" + std::string(58, 'a');
  EXPECT_TRUE(parse_release_version(at_limit));
  EXPECT_FALSE(parse_release_version(at_limit + "a"));
}

TEST(ReleaseVersion, OrdersByPrecedence) {
  const auto v = [](std::string_view text) { return parse_release_version(text).value(); };
  // Numeric parts compare as numbers (2 before 10) and come before words; a longer list follows
  // its own prefix; a pre-release comes before its release.
  const std::vector<std::string_view> ascending = {"1.0.0-2",    "1.0.0-10",     "1.0.0-alpha", "1.0.0-alpha.1",
                                                   "1.0.0-beta", "1.0.0-beta.2", "1.0.0",       "1.0.1",
                                                   "1.1.0",      "2.0.0"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      // The list ascends strictly, so the order of two indices is the expected order of their
      // versions. Running over all pairs also covers both directions and equality with itself.
      EXPECT_EQ(compare_release_versions(v(ascending[i]), v(ascending[j])), i <=> j)
          << ascending[i] << " against " << ascending[j];
    }
  }
  EXPECT_EQ(compare_release_versions(v("1.2.3+build.7"), v("1.2.3")), std::strong_ordering::equal);
  EXPECT_EQ(compare_release_versions(v("1.0.0-007"), v("1.0.0-7")), std::strong_ordering::equal);
}

TEST(ReleaseAssessment, OffersOnlyAPublishedNewerRelease) {
  Feed feed{.product = "Quillmere", .version = "2.0.0", .released = true, .downloads = {Download{}}};
  // The results hold the running version first, then the one in the feed. Unknown holds the
  // running version alone, also when that text cannot be parsed.
  EXPECT_EQ(assess_release(feed, "1.9.0"), Assessment(Available{"1.9.0", "2.0.0"}));
  EXPECT_EQ(assess_release(feed, "2.0.0"), Assessment(UpToDate{"2.0.0", "2.0.0"}));
  EXPECT_EQ(assess_release(feed, "2.1.0"), Assessment(UpToDate{"2.1.0", "2.0.0"}));
  EXPECT_EQ(assess_release(feed, "nightly"), Assessment(Unknown{"nightly"}));

  feed.version = "2.0.0-rc.1";
  // A pre-release in the feed is offered only to someone already running a pre-release, even
  // though 2.0.0-rc.1 is newer than 1.9.0 in both cases.
  EXPECT_EQ(assess_release(feed, "1.9.0"), Assessment(Unknown{"1.9.0"}));
  EXPECT_EQ(assess_release(feed, "1.9.0-beta"), Assessment(Available{"1.9.0-beta", "2.0.0-rc.1"}));

  feed.version = "2.0.0";
  feed.released = false;
  EXPECT_EQ(assess_release(feed, "1.9.0"), Assessment(Unknown{"1.9.0"}));
  feed.released = true;
  feed.downloads.clear();
  EXPECT_EQ(assess_release(feed, "1.9.0"), Assessment(Unknown{"1.9.0"}));
}

TEST(ReleaseAssessment, FindsTheFirstWindowPackageOfTheKind) {
  const auto entry = [](std::string kind, std::string file) {
    return Download{.platform = "linux", .arch = "x86_64", .kind = std::move(kind), .file = std::move(file)};
  };
  // The command-line package comes first and has the right kind, so picking it by kind alone would
  // be wrong. Of the two remaining deb entries the earlier one wins.
  Feed feed{.downloads = {entry("deb", "quillmere-cli-1.deb"), entry("appimage", "q.AppImage"),
                          entry("deb", "quillmere-1.deb"), entry("deb", "quillmere-again.deb")}};
  EXPECT_EQ(find_download(feed, "linux", "x86_64", "deb")->file, "quillmere-1.deb");
  EXPECT_FALSE(find_download(feed, "linux", "aarch64", "deb"));
  // Leaves only the command-line package, which must not serve as a fallback.
  feed.downloads.resize(1);
  EXPECT_FALSE(find_download(feed, "linux", "x86_64", "deb"));
}

TEST(UpdateError, SaysWhatFailed) {
  EXPECT_EQ(UpdateError{UpdateError::BadFeed{FeedNoKey{}}}.text(), "this build has no update key");
  EXPECT_EQ(UpdateError{UpdateError::Network{"timed out"}}.text(), "network: timed out");
  EXPECT_EQ(UpdateError{UpdateError::Mismatch{"q.deb"}}.text(),
            "q.deb does not match the release feed (size or SHA-256)");
  EXPECT_EQ(UpdateError{UpdateError::NotInPlace{"/opt/q"}}.text(), "/opt/q can't be updated in place");
}

}  // namespace
}  // namespace qm::ui::update
