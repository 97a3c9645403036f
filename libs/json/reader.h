#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/result.h"
#include "json/error.h"

namespace qm::json {

/// What the next value is, judged by its first byte.
enum class Token { Null, Boolean, Number, String, Array, Object, Invalid };

/// A number as it was written. Integers beyond 64 bits count as floating; the signed case is always negative.
using Number = std::variant<std::uint64_t, std::int64_t, double>;

/// The line breaks in a stretch of text: how many, and the last of them, which is null when there is none.
struct LineBreaks {
  std::size_t count = 0;
  const char* last = nullptr;

  /// Takes in those of the stretch that follows.
  void add(const LineBreaks& later);
};

/// Those in [`from`, `to`).
LineBreaks line_breaks(const char* from, const char* to);

/// Where the reader's input comes from. The rules are the same for all three; a few messages differ.
enum class Origin {
  Text,      ///< A document.
  Value,     ///< A JSON value that was written out to be read: errors have no position.
  SetAside,  ///< The members of a tagged object, read again once the tag is known.
};

/// Pulls values out of a JSON text in one pass, building nothing.
///
/// The first error sticks: after it every read gives an empty value and every loop ends, so a caller reads on without
/// checking and asks `finish` for the outcome.
///
///     reader.open_array();
///     while (reader.next_element()) sum += reader.floating();
class Reader {
 public:
  /// Opening this many arrays and objects inside one another is an error.
  static constexpr int kNestingBudget = 128;

  /// A place to come back to.
  struct Mark {
    const char* position;
    int budget;
    bool just_opened;
  };

  /// `text` must outlive the reader.
  explicit Reader(std::string_view text, Origin origin = Origin::Text);

  /// Checks that only white space is left, and gives the first error of the whole read.
  Result<void, Error> finish();

  [[nodiscard]] bool failed() const { return error_.has_value(); }
  [[nodiscard]] Origin origin() const { return origin_; }

  Token peek();

  // Scalars. `expected` is what a message calls the value that was wanted.

  void null(std::string_view expected = "unit");
  bool boolean();
  Number number(std::string_view expected = "a number");
  double floating(std::string_view expected = "f64");
  std::uint64_t unsigned_integer(std::uint64_t max, std::string_view expected);
  std::int64_t signed_integer(std::int64_t min, std::int64_t max, std::string_view expected);
  /// The decoded text, valid until the next string or key is read.
  std::string_view string(std::string_view expected = "a string");

  // Arrays.

  void open_array(std::string_view expected = "a sequence");
  /// Whether another element follows; if none does, the array is closed.
  bool next_element();
  /// Closes an array that must hold no more than the `count` elements read.
  void close_array(std::size_t count);

  // Objects. A member is read as `next_member`, a key, `colon` and the value.

  void open_object(std::string_view expected = "a map");
  /// Whether another member follows; if none does, the object is closed.
  bool next_member();
  /// The decoded key, valid until the next string or key is read.
  std::string_view key() { return string(); }
  /// A key that is an unsigned number in quotes.
  std::uint64_t numeric_key();
  void colon();
  /// Takes the key and its colon if they stand exactly as a writer puts `key`: the fast way through a record.
  bool take_key(std::string_view key);
  /// Closes an object that must hold no more than the one member read.
  void close_single_member();

  /// Passes over one well-formed value of any depth, without recursion and without spending the nesting budget.
  void skip();

  [[nodiscard]] Mark mark() const { return {next_, budget_, just_opened_}; }
  void rewind(const Mark& mark);

  /// Lets large objects of numbered records be read on several threads (json/member_runs.h).
  void allow_runs() { runs_allowed_ = true; }
  [[nodiscard]] bool runs_allowed() const { return runs_allowed_ && !failed(); }
  /// A reader of the same text that goes on from `mark`, on its own and without runs. Its errors stand where this
  /// reader's would.
  [[nodiscard]] Reader resumed_at(const Mark& mark) const;
  /// Where the text ends.
  [[nodiscard]] const char* text_end() const { return end_; }

  /// Lets the reader give the pages of `text`, its own text held for this read alone, back to the system once it has
  /// passed them for good, so that a long document and what is read from it are never held whole side by side. What
  /// was given back reads as zeros; the messages and their positions are those of a reading that kept it all.
  void allow_release(std::span<char> text);
  [[nodiscard]] bool releases_text() const { return releasable_ != nullptr; }
  /// Gives back the text before the reader's place, where it may and no `PauseRelease` holds it: called where the
  /// caller reads nothing before that place again. `counted` are the line breaks from `counted_from` to the reader's
  /// place, which the caller has found while the text was at hand; the reader counts those before it.
  void release_passed(const char* counted_from, const LineBreaks& counted);

  /// Ends the read with an error at the last byte that was consumed.
  void fail(std::string_view message);
  /// Ends the read with an error at the next byte.
  void fail_ahead(std::string_view message);
  /// Ends the read because no acceptable value starts here.
  void fail_no_value();
  /// Ends the read because the next value is not of the kind `expected`.
  void fail_type(std::string_view expected);
  /// Ends the read because an array has `count` elements, which is not what is `expected`.
  void fail_length(std::size_t count, std::string_view expected);

 private:
  friend class SetAside;
  friend class PauseRelease;

  static constexpr int kEnd = -1;
  static constexpr std::string_view kEndInValue = "EOF while parsing a value";
  static constexpr std::string_view kEndInString = "EOF while parsing a string";

  /// The next byte that is not white space, left unread.
  int next_byte();
  void fail_at(const char* position, std::string_view message);
  void fail_number(std::string_view problem, const Number& found, std::string_view expected);

  void open(char bracket, std::string_view expected);
  bool next_item(char closer);
  void literal(std::string_view word);
  void skip_scalar();

  /// Consumes a number and says whether it is written as an integer.
  bool pass_number();
  void pass_digits();
  Number scan_number();
  double to_double(std::string_view digits);

  /// Consumes string bytes up to a quote, a backslash or an error.
  std::string_view scan_plain_run();
  void scan_escape();
  char32_t scan_code_point();
  char32_t scan_hex();

  const char* begin_;
  const char* next_;
  const char* end_;
  /// The text, where the reader may give back what it has passed; the text before `unreleased_` was given back, and
  /// held `released_lines_` line breaks; the line that `unreleased_` lies in starts at `line_of_unreleased_`.
  char* releasable_ = nullptr;
  const char* unreleased_;
  std::size_t released_lines_ = 0;
  const char* line_of_unreleased_;
  int release_pauses_ = 0;  ///< How many `PauseRelease` hold the text.
  int budget_ = kNestingBudget;
  bool just_opened_ = false;  ///< No comma is due before the next element or member.
  bool runs_allowed_ = false;
  Origin origin_;
  std::string decoded_;  ///< Holds a string that had escapes.
  std::optional<Error> error_;
};

/// While it lives, `reader` reads members that it has passed over once before.
class SetAside {
 public:
  explicit SetAside(Reader& reader) : reader_(reader), outer_(std::exchange(reader.origin_, Origin::SetAside)) {}
  ~SetAside() { reader_.origin_ = outer_; }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;

 private:
  Reader& reader_;
  Origin outer_;
};

/// While it lives, `reader` gives back none of its text, so that it can be rewound to a mark taken before it reads on.
class PauseRelease {
 public:
  explicit PauseRelease(Reader& reader) : reader_(reader) { ++reader.release_pauses_; }
  ~PauseRelease() { --reader_.release_pauses_; }
  PauseRelease(const PauseRelease&) = delete;
  PauseRelease& operator=(const PauseRelease&) = delete;

 private:
  Reader& reader_;
};

inline int Reader::next_byte() {
  for (; next_ != end_; ++next_) {
    const auto byte = static_cast<unsigned char>(*next_);
    if (byte > ' ' || (byte != ' ' && byte != '\n' && byte != '\t' && byte != '\r')) return byte;
  }
  return kEnd;
}

}  // namespace qm::json
