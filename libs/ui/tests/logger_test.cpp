/*
 * Checks how a filter text settles the level for a target, and how the logger treats its file over
 * its life. Records written before the file opens are held up to a limit and go into it on
 * opening, older runs are renamed aside, and a size cap ends writing. The loggers here get no
 * console, so the results are read back from a temporary folder.
 */
#include "ui/shell/logger.h"

#include <gmock/gmock.h>

#include "base/tests/fixtures/temp_folder.h"
#include "base/text.h"

namespace qm::ui {
namespace {

constexpr int kNoConsole = -1;

TEST(LogFilter, TheLongestMatchingPatternDecides) {
  using enum LogLevel;
  // A blank text falls back to built-in levels, but once a pattern is given an unmatched target
  // gets Error: "quillmere" alone doesn't cover "quillmere_ui". A word that is no level counts as
  // a target at Trace. Of two equal patterns the later valid one wins, so "a=off" beats "a=info"
  // and "a=loud" changes nothing.
  const std::tuple<std::string_view, std::string_view, LogLevel> rows[]{
      {" ", "quillmere_ui", Info},
      {"", "other", Warn},
      {"Debug", "other", Debug},
      {"bogus", "bogus::inner", Trace},
      {"quillmere=trace", "quillmere_ui", Error},
      {"quillmere::migrate = warn, quillmere*=info", "quillmere::migrate", Warn},
      {"a=info,a=off,=trace,a=loud", "a", Off},
  };
  for (const auto& [text, target, level] : rows) EXPECT_EQ(LogFilter(text).level_for(target), level) << text;
}

TEST(Logger, KeepsTheFirstLinesUntilTheFileOpens) {
  const TempFolder folder;
  Logger logger(LogFilter(""), kNoConsole);
  for (int i = 0; i < 600; ++i) logger.write(LogLevel::Warn, "early", "a line\n");
  ASSERT_TRUE(logger.open_log_file(folder.path()));

  const std::string text = folder.read("quillmere.log");
  const auto lines = split_lines(text);
  // Of the 600 records the first 512 are kept, and one closing line counts the other 600 - 512 =
  // 88.
  ASSERT_EQ(lines.size(), 513u);
  EXPECT_THAT(std::string(lines.front()),
              testing::MatchesRegex(R"([0-9-]{10}T[0-9:]{8}\.[0-9]{3}Z WARN  \[main\] early: a line)"));
  EXPECT_EQ(lines.back(), "88 earlier log lines were dropped before the log file was opened");
}

TEST(Logger, KeepsThreeRunsAndStopsAtItsCap) {
  const TempFolder folder;
  for (const auto* run : {"first", "second", "third", "fourth"}) {
    Logger logger(LogFilter(""), kNoConsole, 100);
    ASSERT_TRUE(logger.open_log_file(folder.path()));
    // The timestamp alone takes 24 characters, so five records pass the 100 byte cap whatever
    // their text.
    for (int i = 0; i < 5; ++i) logger.write(LogLevel::Info, "run", run);
  }
  EXPECT_THAT(folder.read("quillmere.2.log"), testing::HasSubstr("second"));
  EXPECT_THAT(folder.read("quillmere.log"),
              testing::EndsWith("fourth\nlog file reached 100 bytes; later records go to standard error only\n"));
  // The path given as the folder is a regular file here, so opening has to report failure.
  EXPECT_FALSE(Logger(LogFilter(""), kNoConsole).open_log_file(folder / "quillmere.log"));
}

}  // namespace
}  // namespace qm::ui
