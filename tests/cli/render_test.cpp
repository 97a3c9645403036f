/*
 * Runs the program's render command through the shell and judges it by exit status, messages, JSON
 * answer and the picture files. One test has other image programs read the linear formats, one
 * goes through refusals, and one follows options into the answer.
 */
#include <fmt/format.h>

#include "cli_test.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

using Render = CliTest;

// Small and coarse to keep renders short. The fixed seed gives the EXR and HDR runs the same
// random start, so their averages can be compared closely.
constexpr std::string_view kQuick = "--width 320 --height 180 --samples 8 --seed 5";

// Averages the first three numbers after the label in oiiotool's statistics. The label must be
// present, so callers check the tool's exit status first.
double mean_of_stats(const std::string& stats) {
  const std::size_t at = stats.find("Stats Avg:");
  // The label `Stats Avg:` is 10 characters long, so reading starts right behind it.
  std::istringstream numbers(stats.substr(at + 10));
  double r = 0, g = 0, b = 0;
  numbers >> r >> g >> b;
  return (r + g + b) / 3;
}

TEST_F(Render, TheSampleHouseAsLinearFilesThatOtherProgramsRead) {
  for (const char* out : {"house.exr", "house.hdr"}) {
    const Ran ran = shell(fmt::format("cli render --sample {} {}", out, kQuick));
    ASSERT_EQ(ran.status, 0) << ran.errors;
    // MatchesRegex must match the whole text, final newline included, so any extra line on the
    // error stream fails the test.
    EXPECT_THAT(
        ran.errors,
        MatchesRegex(R"(quillmere-cli: rendered 320×180 at 8 samples per pixel in [0-9]+\.[0-9] s \([0-9]+ triangles\)
)"));
    const Json answer = json::parse(ran.output).value();
    EXPECT_EQ(answer["path"], out);
    EXPECT_EQ(answer["width"], 320);
    EXPECT_GT(answer["triangles"].get<int>(), 100);
  }
  const Ran header = shell("exrheader house.exr");
  ASSERT_EQ(header.status, 0) << header.errors;
  for (const char* channel : {"R, 32-bit floating-point", "G, 32-bit floating-point", "B, 32-bit floating-point"}) {
    EXPECT_THAT(header.output, HasSubstr(channel));
  }
  // The window's corners are inclusive, so 320 by 180 pixels end at (319, 179).
  EXPECT_THAT(header.output, HasSubstr("dataWindow (type box2i): (0 0) - (319 179)"));

  const Ran exr = shell("oiiotool --stats house.exr"), hdr = shell("oiiotool --stats house.hdr");
  ASSERT_EQ(exr.status, 0) << exr.errors;
  ASSERT_EQ(hdr.status, 0) << hdr.errors;
  // The margin is 1% of the EXR mean, as Radiance HDR keeps 8-bit mantissas with a shared exponent
  // and can't hold the floats exactly.
  EXPECT_NEAR(mean_of_stats(hdr.output), mean_of_stats(exr.output), 0.01 * mean_of_stats(exr.output));
  const Ran identify = shell("identify house.hdr");
  EXPECT_EQ(identify.status, 0) << identify.errors;
  EXPECT_THAT(identify.output, HasSubstr("320x180"));
}

TEST_F(Render, RefusalsAndFailuresWriteNoPicture) {
  folder.write("fails.txt",
               "command rectangle {\"corner\": [0, 0, 0], \"size\": [\"1m\", \"1m\"]}\n# fine\nfly away\n");
  // Status 2 stands for arguments refused up front, status 1 for a failure once the work has
  // begun. So `--samples x` gives 2, while `--samples 0` is a proper number that the command
  // refuses, giving 1. For the missing file, a bad unit is reported ahead of the file itself.
  const struct {
    std::string_view arguments;
    int status;
    std::string_view message;
  } cases[] = {
      {"--sample a.png b.png", 2, "render needs FILE and OUT.png (or --sample and OUT.png)"},
      {"a.png", 2, "render needs FILE and OUT.png (or --sample and OUT.png)"},
      {"--sample a.jpg", 2, "render writes .png, .hdr or .exr images (a.jpg)"},
      {"--sample a.png --samples x", 2, "render: --samples must be a whole number, got `x`"},
      {"--sample a.png --seed +", 2, "render: --seed must be a whole number, got `+`"},
      {"--sample a.png --time 0", 2, "render: --time must be seconds > 0, got `0`"},
      {"--sample a.png --time nan", 2, "render: --time must be seconds > 0, got `nan`"},
      {"--sample a.png --f-stop wide", 2, "render: --f-stop must be an f-number (e.g. 2.8) or `off`, got `wide`"},
      {"missing.qmo a.png --unit yard", 2, "render: unknown unit `yard` (mm, cm, m, in, ft)"},
      {"missing.qmo a.png", 1, "missing.qmo"},
      {"--sample a.png --samples 0", 1, "`samples` must be 1…65536, got 0"},
      {"--sample a.png --quality fine", 1, "`quality` must be draft, good or best, got \"fine\""},
      {"--sample a.png --script fails.txt", 1, "fails.txt:3: "},
  };
  for (const auto& c : cases) {
    const Ran ran = shell(fmt::format("cli render {}", c.arguments));
    EXPECT_EQ(ran.status, c.status) << c.arguments;
    EXPECT_THAT(ran.errors, HasSubstr(c.message)) << c.arguments;
    // Standard output stays empty on failure, so a caller that parses it never gets half an
    // answer.
    EXPECT_EQ(ran.output, "") << c.arguments;
  }
  // With no match the shell passes the pattern on as it is, and GNU ls ends with 2 for a name it
  // can't find. One PNG left by any case would make this 0.
  EXPECT_EQ(shell("ls *.png").status, 2);
}

// Also covers lenient spellings: `+3` is read as 3 and `f/2.8` as 2.8. With `--sample` the unit
// `yard` is let through, although it is refused when a file is given.
TEST_F(Render, OptionsReachTheCommand) {
  const Json answer = json::parse(cli("render --sample a.png --width 16 --height 8 --samples +3 --f-stop f/2.8 "
                                      "--focus 4.5m --denoise --unit yard --zoom-extents"))
                          .value();
  EXPECT_EQ(answer["samples"], 3);
  EXPECT_EQ(answer["denoised"], true);
  EXPECT_FLOAT_EQ(answer["lens"]["f_stop"].get<float>(), 2.8f);
  // The answer is in inches: 4.5 m / 0.0254 = 177.165.
  EXPECT_NEAR(answer["lens"]["focus_distance"].get<double>(), 177.165, 1e-3);
  EXPECT_EQ(picture("a.png").width, 16u);
}

}  // namespace
}  // namespace qm
