/*
 * Runs extensions and console scripts through the `extension` subcommand and checks the JSON
 * report it prints: result, error, log and model counts. The stair generator from the examples is
 * copied into the fixture's folder first, as the program runs there. Failures inside a script end
 * with status 1 and still give a report, while refused arguments end with status 2 and a message
 * on standard error.
 */
#include <filesystem>

#include <fmt/format.h>

#include "cli_test.h"

namespace qm {
namespace {

using testing::HasSubstr;

struct Extension : CliTest {
  // Has to come before any run with `--dir stair_generator`. The path it copies from starts at the
  // test's working directory.
  void copy_example() {
    std::filesystem::copy("../examples/stair_generator", folder / "stair_generator",
                          std::filesystem::copy_options::recursive);
  }
  // For runs that must succeed: `cli` throws on any other status, so a failing run has to go
  // through `shell` to have its report read.
  Json report(std::string_view arguments, std::string_view input = "") {
    return json::parse(cli(arguments, input)).value();
  }
};

TEST_F(Extension, TheExampleBuildsAFlightOfSteps) {
  copy_example();
  const Json done = report(
      R"(extension --dir stair_generator --invoke make_stairs --params '{"steps": 4, "rise": "20cm"}' --out stairs.qmo)");
  EXPECT_EQ(done["error"], nullptr);
  EXPECT_EQ(done["result"]["steps"], 4);
  // The script's result is in inches: 4 rises of 20 cm are 80 / 2.54, about 31.5. The saved model
  // below gives the same height as 0.8 m.
  EXPECT_NEAR(done["result"]["height"].get<double>(), 4 * 20 / 2.54, 1e-9);
  // Each step a box standing on the ground, joined to the one before: 4 tops, 4 risers, 2 sides, a back and a base.
  EXPECT_EQ(done["model"]["faces"], 4 + 4 + 2 + 1 + 1);
  EXPECT_THAT(info("stairs.qmo")["bounds"]["size"][2].get<double>(), testing::DoubleNear(0.8, 1e-9));
  EXPECT_EQ(done["log"].back()["text"], "4 steps, 0.800m high");
}

TEST_F(Extension, TheExampleBuildsItsStepsBesideTheSampleHouse) {
  copy_example();
  // The script `()` does nothing, so this saves the sample as it is, to measure the second run
  // against.
  const Json house = report("extension --sample --script - --out house.qmo", "()");
  // No `--params` here, so the generator's defaults apply: 5 steps and 0.750 m, which is 15 cm a
  // rise.
  const Json done = report("extension --sample --dir stair_generator --invoke make_stairs --out stairs.qmo");
  EXPECT_EQ(done["error"], nullptr);
  EXPECT_EQ(done["log"].back()["text"], "5 steps, 0.750m high");
  // The house is left whole and the five steps, 30 cm deep and 1 m wide, stand just past its far side.
  EXPECT_EQ(done["model"]["faces"], house["model"]["faces"].get<int>() + 5 + 5 + 2 + 1 + 1);
  const double far_side = info("house.qmo")["bounds"]["max"][0].get<double>();
  EXPECT_NEAR(info("stairs.qmo")["bounds"]["max"][0].get<double>(), far_side + 0.3 + 1.0, 1e-9);
}

TEST_F(Extension, ConsoleScriptsRunAsTheScriptConsoleRunsThem) {
  const Json done = report("extension --script -", "let a = [3, 1, 2]; a.sort(); print(a); a.len()");
  // The result is the value of the last expression, given as text even for a number.
  EXPECT_EQ(done["result"], "3");
  EXPECT_EQ(done["log"][1]["text"], "[1, 2, 3]");
  EXPECT_EQ(done["model"], Json({{"edges", 0}, {"faces", 0}, {"instances", 0}}));
}

TEST_F(Extension, AValueThatHoldsItselfThroughAClosureShows) {
  // The closure captures the very map that holds it, so writing out everything it refers to would
  // never end. Both `print` and `to_string` must stop at the closure's name.
  const Json done = report("extension --script -", "let x = #{}; x.a = || x; print(x); x.to_string()");
  EXPECT_EQ(done["error"], nullptr);
  EXPECT_EQ(done["result"], "#{\"a\": Fn(anon$1_20)}");
  EXPECT_EQ(done["log"][1]["text"], "#{\"a\": Fn(anon$1_20)}");
}

TEST_F(Extension, FailuresOfTheExtensionAreInTheReportAndNothingIsSaved) {
  copy_example();
  const Ran failed =
      shell(R"(cli extension --dir stair_generator --invoke make_stairs --params '{"steps": 0}' --out x.qmo)");
  EXPECT_EQ(failed.status, 1);
  const Json done = json::parse(failed.output).value();
  EXPECT_THAT(done["error"].get<std::string>(), HasSubstr("`steps` must be a whole number from 1 to 100"));
  EXPECT_FALSE(std::filesystem::exists(folder / "x.qmo"));

  const Ran endless = shell("cli extension --script -", "loop { }");
  EXPECT_EQ(endless.status, 1);
  // Which limit stops it first depends on the machine's speed: the operation limit, or under a
  // sanitizer on a busy machine the time limit.
  EXPECT_THAT(json::parse(endless.output).value()["error"].get<std::string>(),
              testing::AnyOf(HasSubstr("the script took too many steps and was stopped (operation limit)"),
                             HasSubstr("the script ran too long and was stopped (time limit)")));
  // These are refused before any script runs. For the broken JSON only the option's name is
  // compared, as the rest of the message is the parser's own.
  for (const auto& [arguments, message] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"extension", "extension needs --dir EXT_DIR or --script SCRIPT.rhai"},
           {"extension --dir a --script b", "extension needs --dir EXT_DIR or --script SCRIPT.rhai"},
           {"extension --script s --invoke x", "--invoke needs --dir"},
           {"extension --dir d --params '{'", "--params: "},
       }) {
    const Ran ran = shell(fmt::format("cli {}", arguments));
    EXPECT_EQ(ran.status, 2) << arguments;
    EXPECT_THAT(ran.errors, HasSubstr(std::string(message)));
  }
}

}  // namespace
}  // namespace qm
