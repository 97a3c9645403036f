#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace qm::ui::update {

/// A calendar day of the release feed.
struct FeedDate {
  int year = 2000;
  int month = 1;
  int day = 1;

  bool operator==(const FeedDate&) const = default;
};

/// The day as JSON text, "2026-03-07": the year with at least four digits.
std::string date_text(const FeedDate& date);

/// One package of a release.
struct Download {
  std::string platform;    ///< As "linux".
  std::string arch;        ///< As "x86_64".
  std::string kind;        ///< The installation kind that the package serves.
  std::string file;        ///< A plain file name.
  std::string url;         ///< https.
  std::string sha256;      ///< 64 hexadecimal digits, either case.
  std::uint64_t size = 0;  ///< Bytes.

  bool operator==(const Download&) const = default;
};

/// The release feed: what the update server says of its latest release.
struct Feed {
  std::string product;
  std::string version;
  bool released = false;
  FeedDate date;
  std::optional<FeedDate> build_date;
  std::string page;                  ///< https address of the release's page.
  std::optional<std::string> notes;  ///< https address of the release notes.
  std::vector<Download> downloads;

  bool operator==(const Feed&) const = default;
};

/// Why a fetched feed was refused.
struct FeedTooLarge {
  bool operator==(const FeedTooLarge&) const = default;
};
struct FeedBadSignature {
  bool operator==(const FeedBadSignature&) const = default;
};
struct FeedNoKey {
  bool operator==(const FeedNoKey&) const = default;
};
struct FeedInvalid {
  std::string reason;
  bool operator==(const FeedInvalid&) const = default;
};
using FeedError = std::variant<FeedTooLarge, FeedBadSignature, FeedNoKey, FeedInvalid>;

std::string feed_error_text(const FeedError& error);

/// Why a check, a download or the start of an installer failed.
struct UpdateError {
  struct BadFeed {
    FeedError error;
    bool operator==(const BadFeed&) const = default;
  };
  struct Network {
    std::string reason;
    bool operator==(const Network&) const = default;
  };
  struct Mismatch {
    std::string file;
    bool operator==(const Mismatch&) const = default;
  };
  struct Io {
    std::string reason;
    bool operator==(const Io&) const = default;
  };
  struct NotInPlace {
    std::string what;
    bool operator==(const NotInPlace&) const = default;
  };
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };

  std::variant<BadFeed, Network, Mismatch, Io, NotInPlace, Cancelled> reason;

  /// The message as users see it.
  [[nodiscard]] std::string text() const;

  bool operator==(const UpdateError&) const = default;
};

/// The largest feed body that is read, in bytes.
inline constexpr std::size_t kMaxFeedBytes = 262'144;

/// Reads a feed body and checks every value that the program relies on; the first fault is the error.
Result<Feed, FeedError> check_release_feed(std::string_view body);

/// Whether `text` looks like an https address: nothing but its scheme, length and characters is checked.
bool is_https_address(std::string_view text);

/// How the feed's release compares with the running program.
struct UpToDate {
  std::string current;
  std::string latest;
  bool operator==(const UpToDate&) const = default;
};
struct Available {
  std::string current;
  std::string latest;
  bool operator==(const Available&) const = default;
};
struct Unknown {
  std::string current;
  bool operator==(const Unknown&) const = default;
};
using Assessment = std::variant<UpToDate, Available, Unknown>;

/// Compares the feed with `current`, the running program's version. A normal release is never offered a pre-release.
Assessment assess_release(const Feed& feed, std::string_view current);

/// The first package for this platform, architecture and installation kind, passing over the command-line program's.
std::optional<Download> find_download(const Feed& feed, std::string_view platform, std::string_view arch,
                                      std::string_view kind);

}  // namespace qm::ui::update
