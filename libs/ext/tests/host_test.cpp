/*
 * Tests the extension host from outside: extensions are written as files into a temporary folder,
 * a host is attached to a test session, and commands then run through execute_command as they
 * would for a user or the console. HostFixture holds the folder, the session and the limits that
 * attach() hands to the host, so a test installs its extensions and sets its limits before it
 * attaches. Outcomes are read from the command's answer, the host's log, the model, the undo
 * history and the files on disk.
 */
#include "ext/host.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "base/tests/fixtures/temp_folder.h"
#include "engine/execute.h"
#include "engine/history.h"
#include "engine/registry.h"
#include "engine/tests/fixtures/test_session.h"
#include "model/tests/fixtures/shapes.h"

namespace qm::ext {
namespace {

// The permissions are pasted between the brackets as they stand, so callers pass quoted names with
// commas, or nothing for none. The name is the same for each extension, which is why menus and
// messages say Stair generator whatever the id.
std::string manifest_text(std::string_view id, std::string_view permissions) {
  return fmt::format(
      "id = \"{}\"\nname = \"Stair generator\"\nversion = \"1.0.0\"\nauthor = \"A\"\nlicense = \"MIT\"\n"
      "min_app_version = \"0.1.0\"\nentry = \"main.rhai\"\npermissions = [{}]\n",
      id, permissions);
}

// Prints once while it loads, which shows in the log. Its command draws one rectangle per step, 3
// when no number is given, and answers with that number, so both the answer and the count of faces
// tell how far it got.
constexpr std::string_view kStairs = R"(
command(#{id: "make_stairs", label: "Make Stairs", run: |p| {
  let n = p.steps ?? 3;
  for i in 0..n { run("rectangle", #{corner: [0, i * 10, i * 7], size: [36, 10]}); }
  n
}});
print("ready");
)";

// Members are destroyed in reverse order, so the session and the host inside it go before the
// folder that they work on.
struct HostFixture : ::testing::Test {
  TempFolder temp;
  TestSession session;
  ScriptLimits limits;

  // Writes files and no more; the host learns of them when it is attached or told to reload.
  void install(std::string_view id, std::string_view permissions, std::string_view script) {
    temp.write(fmt::format("extensions/{}/extension.toml", id), manifest_text(id, permissions));
    temp.write(fmt::format("extensions/{}/main.rhai", id), script);
  }
  ExtensionHost& attach() { return attach_extension_host(session, temp / "extensions", limits); }
  // Follows the pointer without a test, so attach() must have run first.
  ExtensionHost& host() { return *extension_host(session); }
  std::vector<std::string> log_texts() {
    std::vector<std::string> texts;
    // Puts the source in front of the text, so that one comparison checks who wrote an entry and
    // what it says.
    for (const auto& entry : host().log()) texts.push_back(entry.source + ": " + entry.text);
    return texts;
  }
  // Runs the code in the console, which has no extension id, folder or permissions of its own.
  CommandResult eval(std::string_view code) {
    return execute_command(session, "script_console.eval", {{"code", code}});
  }
  // Success reads as "ok", so an expected failure that does not come shows up as a difference in
  // text.
  std::string eval_error(std::string_view code) {
    const auto result = eval(code);
    return result ? "ok" : result.error().message();
  }
  /// Runs each command of the extension `id` and expects it to fail with a message that begins as given.
  void expect_refusals(std::string_view id,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> refusals) {
    for (const auto& [command, message] : refusals) {
      const auto result = execute_command(session, fmt::format("ext.{}.{}", id, command), {});
      // An ASSERT in a helper leaves the helper alone: the rest of the list is skipped, and the
      // calling test goes on after the call.
      ASSERT_FALSE(result.has_value()) << command;
      // Compared by its beginning, since the engine appends the line and position to a script's
      // error.
      EXPECT_TRUE(result.error().message().starts_with(message)) << result.error().message();
    }
  }
};

TEST_F(HostFixture, AScriptCommandEditsTheModelAsOneUndoStep) {
  install("stairs", "\"modify_model\"", kStairs);
  attach();
  // The script's own output comes first, since the host reports an extension as loaded after its
  // entry script has run.
  EXPECT_EQ(log_texts(), (std::vector<std::string>{"stairs: ready", "stairs: loaded"}));
  const auto answer = execute_command(session, "ext.stairs.make_stairs", {{"steps", 4}});
  ASSERT_TRUE(answer.has_value()) << answer.error().message();
  EXPECT_EQ(*answer, Json(4));
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 4);
  // One undo takes back all four rectangles, which shows that the command made a single step and
  // not one for each run() in it.
  session.run("undo");
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 0);
  const auto commands = host().commands();
  // The list is kept in a variable because the reference points into it.
  const auto& made = commands.back();
  EXPECT_EQ(made.id, "ext.stairs.make_stairs");
  EXPECT_EQ(made.menu, (std::vector<std::string>{"Extensions", "Stair generator", "Make Stairs"}));
  const Json catalogue = command_rows_json(session);
  // The row also shows the defaults of a command that gives only id, label and run: an empty
  // tooltip, a place in the menu and none on the toolbar.
  EXPECT_EQ(catalogue.back(), Json({{"enabled", true},
                                    {"extension", true},
                                    {"id", "ext.stairs.make_stairs"},
                                    {"label", "Make Stairs"},
                                    {"menu", {"Extensions", "Stair generator", "Make Stairs"}},
                                    {"owner", "stairs"},
                                    {"toolbar", false},
                                    {"tooltip", ""},
                                    {"undoable", true}}));
}

// The same script as above, but with no permission in its manifest. The first rectangle is
// refused, which ends the script, and the error reaches both the caller and the log.
TEST_F(HostFixture, WithoutThePermissionTheModelStaysAsItWas) {
  install("stairs", "", kStairs);
  attach();
  const auto answer = execute_command(session, "ext.stairs.make_stairs", {});
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().message().starts_with(
      "`rectangle` changes the model: the extension needs the `modify_model` permission"))
      << answer.error().message();
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 0);
  EXPECT_TRUE(host().log().back().error);
  // In the log the command's label stands before the message, since the entry's source names only
  // the extension.
  EXPECT_TRUE(host().log().back().text.starts_with("Make Stairs: `rectangle` changes the model"));
}

TEST_F(HostFixture, ObserversHearCommandsAndLoseTheirPlaceAfterThreeFailures) {
  // The second observer tries to draw, and changing the model is forbidden in an observer even
  // with modify_model, so it fails at each event it hears.
  install("watcher", "\"modify_model\"",
          R"(on("command_executed", |e| print(`${e.command} ${e.ok}`));
             on("selection_changed", |e| run("rectangle", #{corner: [0, 0, 0], size: [1, 1]}));)");
  attach();
  session.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {5, 5}}});
  // Each pass selects the face and then nothing, which makes two changes of the selection, so the
  // third failure comes in the second pass at the latest. The passes after it show that the
  // removed observer stays quiet.
  for (int i = 0; i < 4; ++i) {
    session.run("select_all");
    session.run("select", {{"ids", Json::array()}});
  }
  const auto texts = log_texts();
  EXPECT_NE(std::ranges::find(texts, "watcher: select_all true"), texts.end());
  EXPECT_NE(std::ranges::find(texts, "watcher: selection_changed observer removed after 3 failures"), texts.end());
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 1);  // only the one the user drew
}

// Each script runs into one limit, first while an extension loads and then in the console. The
// messages tell the limits apart, so a script stopped by the wrong one fails the test.
TEST_F(HostFixture, HostileScriptsEndWithTheirMessages) {
  // Small limits, set before attach(), let each script reach its own quickly.
  limits.load_operations = 100'000;
  limits.command_time_ms = 100;
  limits.max_commands_per_call = 5;
  install("endless", "", "loop {}");
  install("deep", "", "fn f(x) { f(x) } f(1)");
  // One more than allowed: 33 observers where 32 may be registered, and below it 65 commands where
  // 64 may.
  install("observers", "", "for i in 0..33 { on(\"model_changed\", |e| 1); }");
  install("commands", "", "for i in 0..65 { command(`c${i}`, \"C\", |p| 1); }");
  install("paths", "\"read_files\"", "read_text(\"../../secret.txt\")");
  attach();
  // An extension that loaded reads as "none", so it fails the comparison instead of following an
  // empty optional.
  auto error_of = [&](std::string_view id) {
    return host().extensions()[*host().extension_index(id)].error.value_or("none");
  };
  EXPECT_TRUE(error_of("endless").starts_with("the script took too many steps and was stopped (operation limit)"));
  EXPECT_TRUE(error_of("deep").starts_with("functions nested too deeply (call depth limit)"));
  EXPECT_TRUE(error_of("observers").starts_with("more than 32 observers")) << error_of("observers");
  EXPECT_TRUE(error_of("commands").starts_with("more than 64 commands"));
  EXPECT_TRUE(error_of("paths").starts_with("path `../../secret.txt` is not allowed")) << error_of("paths");
  // The model as it was before the console inputs; the comparison at the end shows that none of
  // them changed it.
  const Json before = session.run("model_info");
  EXPECT_TRUE(eval_error("sleep(1e9)").starts_with("the script ran too long and was stopped (time limit)"));
  // Few enough commands that they stay well inside the 100 ms time limit on a busy machine under a sanitizer.
  EXPECT_TRUE(eval_error("for i in 0..6 { run(\"select_none\"); }").starts_with("too many commands in one call"));
  // The string doubles at each pass, so it meets the size limit after a few passes, well before
  // the time is up.
  EXPECT_TRUE(eval_error("let s = \"x\"; loop { s += s; }").starts_with("Length of string too large (size limit)"));
  EXPECT_TRUE(eval_error("loop { print(1); }").starts_with("the script ran too long"));
  // Overlay items past the limit are dropped without an error, so the loop ends by time and its
  // memory stays bounded.
  EXPECT_TRUE(eval_error("loop { overlay_line([0, 0, 0], [1, 0, 0]); overlay_point([0, 0, 0]); }")
                  .starts_with("the script ran too long"));
  // Each pass puts the map into a new one twice, so the size counted through its contents doubles
  // although each map has three entries. A count of the top level alone would let this run on.
  EXPECT_TRUE(eval_error("let m = #{}; loop { let k = m; m = #{a: m, b: m, f: || k}; }")
                  .starts_with("Size of object map too large (size limit)"));
  // The same growth through closures, each of which captures the previous one twice; it is
  // reported under the array limit.
  EXPECT_TRUE(eval_error("let c = || 1; loop { let d = c; let e = c; c = || d.call() + e.call(); }")
                  .starts_with("Size of array/BLOB too large (size limit)"));
  // The printing loop above produced lines until its time ran out, yet the log stays within its
  // cap.
  EXPECT_LE(host().log().size(), kMaxLogEntries);
  EXPECT_EQ(session.run("model_info"), before);
  EXPECT_TRUE(session.undo.empty());
}

// The same kinds of script, now inside commands and an observer of an extension that may change
// the model, so what they had done before they were stopped has to be taken back.
TEST_F(HostFixture, HostileCommandsAndObserversEndWithTheirMessagesAndLeaveTheModel) {
  // The commands' limit is reached well before the time limit, also on a busy machine under a sanitizer.
  limits.command_time_ms = 2'000;
  limits.max_commands_per_call = 20;
  install("hostile", "\"modify_model\", \"read_files\"", R"(
    fn deep(p) { deep(p) }
    command("endless", "Endless", |p| { loop { run("rectangle", #{corner: [0, 0, 0], size: [1, 1]}); } });
    command("deep", "Deep", Fn("deep"));
    command("grow", "Grow", |p| { let a = [1]; loop { a.push(a); } });
    command("sleepy", "Sleepy", |p| sleep(1e9));
    command("outside", "Outside", |p| read_text("../secret.txt"));
    on("command_executed", |e| { loop {} });
  )");
  attach();
  // The order matters little to the commands, but each of them also raises an event for the
  // observer, whose failures are counted below.
  expect_refusals("hostile", {
                                 {"endless", "too many commands in one call (command limit)"},
                                 {"deep", "functions nested too deeply (call depth limit)"},
                                 {"grow", "Size of array/BLOB too large (size limit)"},
                                 {"sleepy", "the script ran too long and was stopped (time limit)"},
                                 {"outside", "path `../secret.txt` is not allowed"},
                             });
  // The endless command drew 20 rectangles before the 21st was refused. That no face is left shows
  // that a failing command is taken back whole, and the empty history that it makes no step.
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 0);
  EXPECT_TRUE(session.undo.empty());
  const auto texts = log_texts();
  // More than three commands ran, but the observer is removed after its third failure, so its
  // message appears exactly three times.
  EXPECT_EQ(std::ranges::count_if(texts,
                                  [](const std::string& t) {
                                    return t.starts_with(
                                        "hostile: command_executed observer: the script took too "
                                        "many steps and was stopped (operation limit)");
                                  }),
            3);
  EXPECT_NE(std::ranges::find(texts, "hostile: command_executed observer removed after 3 failures"), texts.end());
}

// The command limit is left at its default, which this test pins from both sides: 100,000 commands
// pass and one more is refused.
TEST_F(HostFixture, OneCallRunsAHundredThousandEngineCommandsAndNoMore) {
  // Only the count is tried here: a slow build may take longer than the time limit for so many commands.
  limits.command_time_ms = 600'000;
  attach();
  EXPECT_EQ(eval_error("for i in 0..100000 { run(\"select_none\"); }"), "ok");
  EXPECT_TRUE(eval_error("for i in 0..100001 { run(\"select_none\"); }")
                  .starts_with("too many commands in one call (command limit)"));
  // Changing the selection makes no undo step, and neither does an input that was stopped.
  EXPECT_TRUE(session.undo.empty());
}

// Checks the deadline test at the head of each script function: a command under way is not
// interrupted, so the run may pass its limit during one command, but the next one must not start.
TEST(ScriptTimeLimit, SlowEngineCommandsInALoopOverrunItByOneAtMost) {
  Model model;
  // Ten thousand faces make select_all slow enough for a few passes to fill the 50 ms.
  add_face_grid(model.root, 100, 100);
  TestSession session(model);
  TempFolder temp;
  ScriptLimits limits;
  limits.command_time_ms = 50;
  attach_extension_host(session, temp / "extensions", limits);
  auto eval = [&](std::string_view code) { return execute_command(session, "script_console.eval", {{"code", code}}); };
  // Each pass notes how long the input has run before it starts another command.
  ASSERT_TRUE(eval("let started = [];"));
  // The list was declared by an earlier input, so it outlives the failure of this one. The time is
  // noted before the command and in seconds, so entries of 0.05 and more belong to passes that
  // began past the limit.
  const auto stopped = eval("let t = timestamp(); loop { started.push(t.elapsed); run(\"select_all\"); }");
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(stopped.error().message().starts_with("the script ran too long and was stopped (time limit)"))
      << stopped.error().message();
  // The pass that begins past the limit is stopped at its command, before that command runs.
  const auto late = eval("[started.len() >= 2, started.filter(|s| s >= 0.05).len() <= 1]");
  ASSERT_TRUE(late.has_value()) << late.error().message();
  // Two things are checked: the loop went round at least twice, so the limit was not met at the
  // start, and at most one pass began late. The noted times are printed when this fails.
  EXPECT_EQ((*late)["result"], "[true,true]") << eval("started")->dump();
  EXPECT_TRUE(session.undo.empty());
}

// Follows one console through several inputs, so the order of the lines matters: later inputs use
// what earlier ones left.
TEST_F(HostFixture, TheConsoleKeepsVariablesAndDrawsItsOverlayOnceAtTheEnd) {
  attach();
  ASSERT_TRUE(eval("let width = 20;"));
  EXPECT_EQ((*eval("width * 2"))["result"], "40");
  // A function lasts for its own input: the next one no longer finds f, whereas the variable width
  // was still there.
  EXPECT_EQ(eval_error("fn f() { 1 } f()"), "ok");
  EXPECT_TRUE(eval_error("f()").starts_with("Function not found: f ()"));
  // Printed text is returned as output, apart from the value of the last expression.
  EXPECT_EQ((*eval("print(\"hi\"); [1, 2.0]"))["output"], Json({"hi"}));
  // The console's state is not that of an extension, so registering is refused however well formed
  // the command is.
  EXPECT_EQ(eval_error("command(\"x\", \"X\", |p| 1)"),
            "only extensions can register commands (not the Script Console) (line 1, position 1)");
  // One line more than the overlay keeps. The extra one is dropped without an error, so the input
  // succeeds.
  ASSERT_TRUE(eval("for i in 0..10001 { overlay_line([0, 0, 0], [i, 0, 0]); }"));
  // The session gets the overlay under the name console once the input has ended.
  ASSERT_TRUE(session.overlays.contains("console"));
  EXPECT_EQ(session.overlays["console"].lines.size(), kMaxOverlayItems);
  // A polygon too large to be shown is not drawn; one of 1,024 corners is.
  ASSERT_TRUE(
      eval("let big = []; for i in 0..1025 { big.push([i, 0, 0]); } overlay_polygon(big, [0, 0, 255]);"
           "overlay_polygon(big.extract(0, 1024), [0, 0, 255]);"));
  const auto& faces = session.overlays["console"].faces;
  // The script added two polygons, but the one of 1,025 corners was kept without them, and the
  // session shows the other alone.
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].points.size(), 1024u);
  // A point needs three numbers. The message quotes the value as JSON, hence no space after the
  // comma.
  EXPECT_EQ(eval_error("overlay_line([0, 0], [1, 0, 0])"), "not a point: [0,0] (line 1, position 1)");
  ASSERT_TRUE(eval("overlay_clear()"));
  // Clearing removes the console's entry from the session and does not leave an empty overlay in
  // its place.
  EXPECT_FALSE(session.overlays.contains("console"));
}

TEST_F(HostFixture, AValueThatHoldsItselfShowsInTheConsoleAndTheConsoleGoesOn) {
  attach();
  // The closure captures x, and x holds the closure, so the value contains itself; following it
  // without a stop would not end.
  ASSERT_TRUE(eval("let x = #{}; x.a = || x;"));
  // A function has no JSON form, so the map is shown in the language's own. The closure's name
  // holds its line and position, here 1 and 20, so a change to the input above changes this text
  // too.
  const std::string shown = "#{\"a\": Fn(anon$1_20)}";
  // Shown twice, once by print and once as the result, since the two take separate ways to their
  // text.
  const auto result = eval("print(x); x");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ((*result)["result"], shown);
  EXPECT_EQ((*result)["output"], Json({shown}));
  EXPECT_EQ((*eval("x.to_string()"))["result"], shown);
  // Five thousand keys of a thousand bytes each show in more text than a string may hold.
  EXPECT_TRUE(eval_error("let k = \"k\"; k.pad(1000, \"y\"); let m = #{}; for i in 0..5000 { m[k + i] = i; } "
                         "m.to_string()")
                  .starts_with("Length of string too large (size limit)"));
  // Calling the closure gives back x itself, so two rounds through it end at the same value.
  EXPECT_EQ((*eval("x.a.call().a.call().to_string()"))["result"], shown);
  // The result's text is held to the same limit, in JSON (a control character takes six bytes there) and in the
  // language's own form (five), and the console goes on after it.
  for (const char* value : {"[s]", "[s, blob()]"}) {
    // 900,000 control characters make 5,400,000 bytes as JSON and 4,500,000 in the language's
    // form, both too long. The blob in the second value has no JSON form, which forces the other
    // way of showing it.
    EXPECT_EQ(eval_error(fmt::format("let s = \"\\x01\"; s.pad(900000, \"\\x01\"); {}", value)),
              "Length of string too large (size limit)")
        << value;
  }
  // The failure comes after the script has run, while its result is being shown, and is logged
  // like any other error.
  EXPECT_EQ(host().log().back().text, "Length of string too large (size limit)");
  // 600,000 characters of six bytes each, two quotes and two brackets: 3,600,004 bytes, which
  // still fits.
  EXPECT_EQ((*eval("let s = \"\\x01\"; s.pad(600000, \"\\x01\"); [s]"))["result"].get<std::string>().size(),
            3'600'004u);
  // The variables of earlier inputs have survived all the failures between.
  EXPECT_EQ((*eval("x"))["result"], shown);
}

// Guards two costs that grow with the square of the work when values are copied or shown
// needlessly. The time limit is the measure, so the inputs succeed only if each step stays cheap.
TEST_F(HostFixture, LargeValuesGrowInElementsAndAreCaughtWithinTheTimeLimit) {
  attach();
  // Four megabytes in 43-byte pieces: copied whole at each step, they took longer than the five seconds of an input.
  const auto grown =
      eval("let a = [\"\"]; let t = \"x\"; t.pad(43, \"x\"); for i in 0..95000 { a[0] += t; } a[0].len()");
  ASSERT_TRUE(grown) << grown.error().message();
  // 95,000 pieces of 43 bytes make 4,085,000, so no addition was lost on the way.
  EXPECT_EQ((*grown)["result"], "4085000");
  // A value thrown and caught is never shown: showing these 40,000 items at each throw took longer than five seconds.
  const auto caught = eval(
      "let a = []; a.pad(40000, \"0123456789\"); let n = 0; "
      "for i in 0..6000 { try { throw a; } catch { n += 1; } } n");
  ASSERT_TRUE(caught) << caught.error().message();
  EXPECT_EQ((*caught)["result"], "6000");
}

// Wrong parameters are answered by the command itself before anything runs; the second half
// follows what the console writes to the log.
TEST_F(HostFixture, HostCommandsCheckTheirParametersAndTheConsoleLogsEachInput) {
  attach();
  const auto error_of = [&](std::string_view command, Json params) {
    const auto result = execute_command(session, command, params);
    return result ? "ok" : result.error().message();
  };
  // No id, an id of the wrong type and parameters that are no object at all get the same answer.
  for (const Json& params : {Json::object(), Json{{"id", 7}}, Json::array({"stairs"})}) {
    EXPECT_EQ(error_of("extensions.enable", params), "`id` (the extension id) is required") << params;
  }
  EXPECT_EQ(error_of("extensions.install", {{"path", 3}}), "`path` (a .zip file) is required");
  EXPECT_EQ(error_of("extensions.reload", {{"id", "none"}}), "no extension `none`");
  EXPECT_EQ(error_of("script_console.eval", {{"code", true}}), "`code` is required");
  // One character past the limit is 65,537. The input accepted below has 65,535 spaces and a
  // digit, exactly 65,536.
  EXPECT_EQ(error_of("script_console.eval", {{"code", std::string(65'537, ' ')}}), "the input is too long");
  // Parameters that are refused leave no entry, so the counts below start from zero.
  EXPECT_TRUE(host().log().empty());
  EXPECT_EQ(error_of("script_console.eval", {{"code", std::string(65'535, ' ') + "1"}}), "ok");

  // A failing input leaves its first line, what it printed and its error, in that order.
  EXPECT_EQ(eval_error("print(1);\r\nprint(2);\nthrow \"no\";"), "Runtime error: no (line 3, position 1)");
  // A clear of 1 is not the boolean true, so the entries are returned and stay. The second call
  // returns the same ones and empties the log, as the third shows.
  const Json cleared = *execute_command(session, "extensions.log", {{"clear", 1}});
  EXPECT_EQ(*execute_command(session, "extensions.log", {{"clear", true}}), cleared);
  EXPECT_EQ(*execute_command(session, "extensions.log", {}), Json({{"entries", Json::array()}}));
  const Json& entries = cleared["entries"];
  // Two entries come from the accepted input, its text and its result, and four from the failing
  // one.
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[1]["text"], "= 1");
  // Only the first line of an input is echoed, and without the carriage return that ends it here.
  EXPECT_EQ(entries[2], Json({{"error", false}, {"source", "console"}, {"text", "> print(1);"}}));
  EXPECT_EQ(entries[3]["text"], "1");
  EXPECT_EQ(entries[4]["text"], "2");
  EXPECT_EQ(entries[5],
            Json({{"error", true}, {"source", "console"}, {"text", "Runtime error: no (line 3, position 1)"}}));
}

// A script runs inside one undo step of the open document, so a command that puts another document in its place
// would leave a step that brings the old model back under the new one.
TEST_F(HostFixture, ScriptsCannotPutAnotherDocumentInPlace) {
  attach();
  // Gives the document a face and a step in its history, so that a replaced document would show in
  // both.
  session.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {5, 5}}});
  const std::size_t steps = session.undo.size();
  // The refused commands that would put another document in place; the others on that list are not
  // tried here.
  for (const std::string_view command : {"new", "open_sample", "new_garden", "new_from_template"}) {
    EXPECT_EQ(eval_error(fmt::format("run(\"{}\")", command)),
              fmt::format("extensions cannot run `{}` (line 1, position 1)", command));
  }
  EXPECT_EQ(session.run("model_info")["counts"]["faces"], 1);
  // The refused inputs have added no step to the history either.
  EXPECT_EQ(session.undo.size(), steps);
}

TEST_F(HostFixture, ValuesCrossToJsonAndBack) {
  attach();
  // The 1 lies inside 33 arrays and so at depth 33, one deeper than allowed. The same brackets
  // without it pass, as the innermost array is at depth 32.
  const std::string deep = std::string(33, '[') + "1" + std::string(33, ']');
  // Each pair holds an input and what the console shows for it, with a failure written as its
  // message after the word error. In the first, the keys come out sorted and 1.0 keeps its point.
  // The last one reads a variable that changed after its closure captured it.
  const std::pair<std::string, std::string> cases[] = {
      {"to_json(#{b: 1, a: [1.0, \"x\", ()]})", R"({"a":[1.0,"x",null],"b":1})"},
      {"to_json('c')", R"("c")"},
      {"to_json(1.0 / 0.0)", "error: numbers must be finite (line 1, position 1)"},
      {"to_json(blob(2))", "error: a `blob` cannot be passed to a command (line 1, position 1)"},
      {"to_json(" + deep + ")", "error: values nested deeper than 32 (line 1, position 1)"},
      {"to_json(" + std::string(33, '[') + std::string(33, ']') + ")", std::string(33, '[') + std::string(33, ']')},
      {"parse_json(\"18446744073709551615\")", "1.8446744073709552e19"},
      {"type_of(parse_json(\"9223372036854775807\"))", "i64"},
      {"parse_json(\"-5\")", "-5"},
      {"let x = parse_json(\"" + std::string(40, '[') + std::string(40, ']') +
           "\"); let d = 0; "
           "while type_of(x) == \"array\" { x = x[0] ?? (); d += 1; } d",
       "32"},
      {"let v = 1; let f = || to_json(v); v = [2]; f.call()", "[2]"},
  };
  for (const auto& [code, expected] : cases) {
    const auto result = eval(code);
    EXPECT_EQ(result ? (*result)["result"].get<std::string>() : "error: " + result.error().message(), expected) << code;
  }
  // The comma before the brace is no valid JSON, and the error must tell the script where in the
  // text it lies.
  EXPECT_TRUE(eval_error("parse_json(\"{\\\"a\\\": 1,}\")").contains(" at line 1 column "))
      << eval_error("parse_json(\"{\\\"a\\\": 1,}\")");
}

// One extension writes and reads back, another lacks the permission to read, and the console has
// no permission either.
TEST_F(HostFixture, ExtensionsWriteTheirDataFolderAndReadTheirOwnFilesWithinABudget) {
  // The flood command writes five texts of 4,194,304 bytes, each as large as a single one may be,
  // so it is their sum that meets the budget.
  install("notes", "\"read_files\", \"write_files\"", R"(
    command("save", "Save", |p| { write_text("a/b/c.txt", "héllo"); read_text("data/a/b/c.txt") });
    command("flood", "Flood", |p| {
      let big = ""; big.pad(4194304, 'x');
      for i in 0..5 { write_text(`w${i}.txt`, big); }
    });
  )");
  install("reader", "", "command(\"peek\", \"Peek\", |p| read_text(\"main.rhai\"));");
  attach();
  // write_text counts its path from the data folder and read_text from the extension's folder, so
  // the script reads back with data/ in front. The accent checks that the text stays UTF-8 on both
  // ways.
  EXPECT_EQ(*execute_command(session, "ext.notes.save", {}), Json("héllo"));
  EXPECT_EQ(temp.read("extensions/notes/data/a/b/c.txt"), "héllo");
  const auto flooded = execute_command(session, "ext.notes.flood", {});
  ASSERT_FALSE(flooded.has_value());
  EXPECT_TRUE(flooded.error().message().starts_with("too much text written (size limit)")) << flooded.error().message();
  // The files written before the refusal remain: a failing command takes back changes to the
  // model, not files.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::filesystem::file_size(temp / fmt::format("extensions/notes/data/w{}.txt", i)), 4'194'304u);
  }
  // The budget is tested before the write, so the fifth file was not even created.
  EXPECT_FALSE(std::filesystem::exists(temp / "extensions/notes/data/w4.txt"));
  EXPECT_TRUE(execute_command(session, "ext.reader.peek", {})
                  .error()
                  .message()
                  .starts_with("the extension needs the `read_files` permission"));
  EXPECT_TRUE(eval_error("read_text(\"x.txt\")").starts_with("the extension needs the `read_files` permission"));
}

/// A named pipe that nobody writes into. A reader that waits for a writer is let go with an end of file within ten
/// seconds, so that a test of a read that waits fails rather than hangs.
class SilentPipe {
 public:
  explicit SilentPipe(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The path is captured by copy, since the constructor's argument may be gone while the thread
    // still runs.
    waker_ = std::jthread([path](std::stop_token stop) {
      std::mutex mutex;
      std::unique_lock lock(mutex);
      std::condition_variable_any sleep;
      // The predicate is constantly false, so wait_for gives false both after ten seconds and on a
      // stop request; the second condition tells the two apart. Nothing else uses the mutex or
      // wakes the thread.
      while (!sleep.wait_for(lock, stop, std::chrono::seconds(10), [] { return false; }) && !stop.stop_requested()) {
        // Opened without blocking, which only succeeds while a reader waits.
        if (const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
      }
    });
  }

 private:
  // Its destructor asks the thread to stop and joins it. The stop request wakes the wait, so a
  // test need not sit out the ten seconds.
  std::jthread waker_;
};

TEST_F(HostFixture, ExtensionsReadOnlyRegularFilesAndWriteNothingOutsideTheirDataFolder) {
  install("pipes", "\"modify_model\", \"read_files\", \"write_files\"", R"(
    command("pipe", "Pipe", |p| read_text("fifo"));
    command("import", "Import", |p| run("import_model", #{path: "fifo.obj"}));
    command("link", "Link", |p| write_text("link_dir/sub/x", "hi"));
  )");
  // The pipes live until the end of the test, so their threads are ready while the commands below
  // try to read them.
  const SilentPipe pipe(temp / "extensions/pipes/fifo");
  const SilentPipe obj(temp / "extensions/pipes/fifo.obj");
  std::filesystem::create_directories(temp / "extensions/pipes/data");
  std::filesystem::create_directories(temp / "outside");
  // A link inside the data folder that leads out of it: following link_dir/sub/x would make a
  // folder and a file outside.
  std::filesystem::create_symlink(temp / "outside", temp / "extensions/pipes/data/link_dir");
  attach();
  // The first two take different readers, read_text and the engine's import, and both must refuse
  // the pipe instead of waiting for it.
  expect_refusals("pipes", {
                               {"pipe", "fifo: is not a regular file"},
                               {"import", "invalid parameters for `import_model`: fifo.obj: is not a regular file"},
                               {"link", "link_dir/sub/x: outside the extension's data folder"},
                           });
  // Not even the folder sub was made, so the path is checked before its folders are created.
  EXPECT_TRUE(std::filesystem::is_empty(temp / "outside"));
}

// The model names a material file, which names an image, which is a link. The import follows the
// chain up to the link and leaves the image out.
TEST_F(HostFixture, AModelThatAnExtensionImportsReadsNoLinkLeadingOutOfItsFolder) {
  install("leafy", "\"modify_model\", \"read_files\"", R"(
    command("import", "Import", |p| run("import_model", #{path: "models/leaf.obj"}));
  )");
  temp.write("extensions/leafy/models/leaf.obj",
             "mtllib leaf.mtl\nusemtl Leaf\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n");
  temp.write("extensions/leafy/models/leaf.mtl", "newmtl Leaf\nmap_Kd bark.png\n");
  // Outside the model's folder, though inside the extension's, which the extension's reader alone would allow.
  temp.write("extensions/leafy/secret.png", "not the model's");
  // The target is relative to the folder of the link, so it leads from models to secret.png in the
  // extension's folder.
  std::filesystem::create_symlink("../secret.png", temp / "extensions/leafy/models/bark.png");
  attach();
  // The import itself succeeds; the missing image is a warning and not an error.
  const auto imported = execute_command(session, "ext.leafy.import", {});
  ASSERT_TRUE(imported.has_value()) << imported.error().message();
  EXPECT_THAT((*imported)["warnings"].get<std::vector<std::string>>(),
              testing::Contains("\"bark.png\" left out: it links to a file outside the model's folder"));
}

// Disables an extension in one session and looks for the effect in a second one on the same
// folder, as after a new start of the program.
TEST_F(HostFixture, DisabledExtensionsAreRememberedInTheStateFile) {
  install("stairs", "\"modify_model\"", kStairs);
  attach();
  ASSERT_TRUE(execute_command(session, "extensions.disable", {{"id", "stairs"}}));
  // The file is written by the command itself, not when the session ends.
  EXPECT_EQ(temp.read("extensions/state.json"), R"({"disabled":["stairs"]})");
  // A stopped extension offers no commands, so the engine does not know the id.
  EXPECT_EQ(execute_command(session, "ext.stairs.make_stairs", {}).error().message(),
            "unknown command `ext.stairs.make_stairs`");
  // Asked directly, the host still has a record of the extension, so it answers by the manifest's
  // name that it is not running.
  EXPECT_EQ(host().run_script_command(session, "ext.stairs.make_stairs", {}).error(),
            "`Stair generator` is not running");
  TestSession later;
  attach_extension_host(later, temp / "extensions", limits);
  const Json list = *execute_command(later, "extensions.list", {});
  // The second host read the state file as it was attached, and so it did not start the script.
  EXPECT_EQ(list["extensions"][0]["enabled"], false);
  EXPECT_EQ(list["extensions"][0]["running"], false);
  ASSERT_TRUE(execute_command(later, "extensions.enable", {{"id", "stairs"}}));
  EXPECT_EQ(temp.read("extensions/state.json"), R"({"disabled":[]})");
  // Enabling runs the entry script again, which registers its command anew.
  EXPECT_EQ((*execute_command(later, "extensions.list", {}))["extensions"][0]["commands"],
            Json({"ext.stairs.make_stairs"}));
}

// Walks one extension through its life by commands alone, from a packed file to its removal.
TEST_F(HostFixture, InstallReloadAndUninstallThroughCommands) {
  attach();
  temp.write("package/extension.toml", manifest_text("stairs", "\"modify_model\""));
  temp.write("package/main.rhai", kStairs);
  // The archive holds the folder package and not the bare files, so the install must find the
  // manifest one level down. The test needs the zip program.
  ASSERT_EQ(std::system(fmt::format("cd '{}' && zip -q -r stairs.zip package", temp.path()).c_str()), 0);
  session.file_reader = read_file_default;
  const auto installed = execute_command(session, "extensions.install", {{"path", temp / "stairs.zip"}});
  ASSERT_TRUE(installed.has_value()) << installed.error().message();
  EXPECT_EQ((*installed)["id"], "stairs");
  EXPECT_TRUE(execute_command(session, "ext.stairs.make_stairs", {{"steps", 1}}).has_value());
  // The new script answers 2 and draws nothing, so the answer below shows that the reload took it
  // from the disk.
  temp.write("extensions/stairs/main.rhai", "command(\"make_stairs\", \"Stairs 2\", |p| 2);");
  ASSERT_TRUE(execute_command(session, "extensions.reload", {{"id", "stairs"}}));
  EXPECT_EQ(*execute_command(session, "ext.stairs.make_stairs", {}), Json(2));
  ASSERT_TRUE(execute_command(session, "extensions.uninstall", {{"id", "stairs"}}));
  EXPECT_FALSE(temp.has("extensions/stairs"));
  // Once uninstalled the extension has no record either, so it cannot be enabled again.
  EXPECT_EQ(execute_command(session, "extensions.enable", {{"id", "stairs"}}).error().message(),
            "no extension `stairs`");
}

// Calls the functions that read the model from the console, and then compares reading with writing
// in an extension that has no permission.
TEST_F(HostFixture, ModelFunctionsPickTheirPartOfTheAnswer) {
  install("stairs", "\"modify_model\"", kStairs);
  install("reader", "", R"(command("mark", "Mark", |p| set_attribute("model", "d", "k", 1));
                          command("look", "Look", |p| get_attribute("model", "d", "k"));)");
  attach();
  // One entity of each kind, made in another order than the one in which selection() lists them.
  const InstanceId group = session.box_group({20, 0, 0}, {30, 10, 10});
  const FaceId face = session.face({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  const EdgeId edge = session.edge({0, 20, 0}, {5, 20, 0});
  const VertexId vertex = session.entities().edges.get(edge)->v[1];
  // Feet make text and numbers differ: "2" becomes 24 inches, while the numbers 3 and 1.5 are
  // returned as inches unchanged.
  session.model.units.length = LengthUnit::Foot;
  session.selection = EntitySet{.vertices = {vertex}, .edges = {edge}, .faces = {face}, .instances = {group}};
  const std::string selected =
      fmt::format(R"(["{}","{}","{}","{}"])", id_text(vertex), id_text(edge), id_text(face), id_text(group));
  // Longer than the 40 characters that the error quotes, so the cut can be seen.
  const std::string unparsed(100, 'q');
  // Pairs of an input and the beginning of what it shows; the rest of an error, its position, is
  // left open. The last two show that commands() lists the engine's commands and not those of
  // extensions.
  const std::pair<std::string, std::string> cases[] = {
      {"units()", "foot"},
      {"length(\"1m\")", "39.37007874015748"},
      {"length(\"2\")", "24.0"},
      {"length(3)", "3.0"},
      {"length(1.5)", "1.5"},
      {"format_length(3)", "error: Function not found: format_length (i64)"},
      {"selection()", selected},
      {"type_of(tags())", "array"},
      {"get_attribute(\"model\", \"d\", \"k\") == ()", "true"},
      {"commands().contains(\"line\")", "true"},
      {"commands().contains(\"ext.stairs.make_stairs\")", "false"},
  };
  for (const auto& [code, expected] : cases) {
    const auto result = eval(code);
    const std::string shown = result ? (*result)["result"].get<std::string>() : "error: " + result.error().message();
    EXPECT_TRUE(shown.starts_with(expected)) << code << " gave " << shown;
  }
  EXPECT_TRUE(eval_error("length(\"" + unparsed + "\")").starts_with("length `" + unparsed.substr(0, 40) + "`: "))
      << eval_error("length(\"" + unparsed + "\")");
  // A failing command is raised, never taken for an answer without the entry.
  EXPECT_NE(eval_error("bounds(\"f999\")"), "ok");

  // The history before the refused command, which must not add a step to it.
  const std::size_t steps = session.undo.size();
  const auto refused = execute_command(session, "ext.reader.mark", {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message().starts_with(
      "`set_attribute` changes the model: the extension needs the `modify_model` permission"));
  // Reading needs no permission, and an attribute that was not written comes back as unit, which
  // is null in JSON.
  EXPECT_EQ(*execute_command(session, "ext.reader.look", {}), Json());
  EXPECT_EQ(session.undo.size(), steps);
}

// Covers the way into a script command and out of it: how its id is taken apart, what it receives
// and what becomes of its result.
TEST_F(HostFixture, ScriptCommandsAreFoundByTheirFullIdAndAnswerInJson) {
  install("tools", "", R"(
    command("args", "Args", |p| `${type_of(p)} ${p.len()}`);
    command("closure", "Closure", |p| || 1);
    command("infinite", "Infinite", |p| 1.0 / 0.0);
    command("pick", "Pick", |p| { run("select_all"); overlay_point([0, 0, 0]); "picked" });
    command("meddle", "Meddle", |p| run("extensions.disable", #{id: "tools"}));
  )");
  attach();
  session.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {5, 5}}});
  // Turns a failure into a JSON string, so that answers and errors can be compared alike.
  auto answer = [&](std::string_view id, const Json& params) {
    const auto result = execute_command(session, id, params);
    return result ? *result : Json("error: " + result.error().message());
  };
  // Ids the engine does not know never reach the host; these are what the host answers them.
  auto refusal = [&](std::string_view id) { return host().run_script_command(session, id, {}).error(); };
  EXPECT_EQ(refusal("ext.tools"), "unknown command `ext.tools`");
  EXPECT_EQ(refusal("ext"), "unknown command `ext`");
  // The extension part has 50 characters and is cut to 40 in the message.
  EXPECT_EQ(refusal(std::string("ext.") + std::string(50, 'x') + ".c"), "no extension `" + std::string(40, 'x') + "`");
  // What follows the second dot is the command id, dots and all.
  EXPECT_EQ(refusal("ext.tools.a.b"), "unknown command `ext.tools.a.b`");
  // Parameters of null still arrive as an empty map, so a script may read entries from p without a
  // test.
  EXPECT_EQ(answer("ext.tools.args", Json()), Json("map 0"));
  // A result without a JSON form becomes null and does not fail the command; the infinite number
  // below is treated alike.
  EXPECT_EQ(answer("ext.tools.closure", {}), Json());
  EXPECT_EQ(answer("ext.tools.infinite", {}), Json());
  // Without `modify_model` a command may still change the selection and draw.
  EXPECT_EQ(answer("ext.tools.pick", {}), Json("picked"));
  EXPECT_FALSE(session.selection.faces.empty());
  EXPECT_TRUE(answer("ext.tools.meddle", {})
                  .get<std::string>()
                  .starts_with("error: `extensions.disable`: extension commands cannot be run from scripts"));
  // The command tried to stop its own extension while running in it. The refusal leaves the
  // runtime in place.
  EXPECT_TRUE(host().extensions()[0].runtime != nullptr);
}

// The callbacks run after the entry script has ended, so this shows that its constants can still
// be reached then. One is registered by the name of a function and the other as a closure.
TEST_F(HostFixture, ScriptCommandsReadTheEntryScriptsConstantsThroughGlobal) {
  install("sizes", "", R"(
    const STEP = 7;
    fn step(p) { global::STEP * p.n }
    command("by_name", "By name", "step");
    command("by_value", "By value", |p| step(p) + 1);
  )");
  attach();
  auto answer = [&](std::string_view id, int n) {
    const auto result = execute_command(session, id, {{"n", n}});
    return result ? *result : Json("error: " + result.error().message());
  };
  // STEP is 7, so n = 2 gives 14, and the closure adds 1 to 7 * 3 for 22.
  EXPECT_EQ(answer("ext.sizes.by_name", 2), Json(14));
  EXPECT_EQ(answer("ext.sizes.by_value", 3), Json(22));
}

TEST_F(HostFixture, ObserversHearEventsInIdOrderAndAFailureCountStartsAgainAfterASuccess) {
  install("first", "", R"(on("command_executed", |e| print(`${e.event} ${e.command} ${e.ok}`));)");
  // The variable is captured by the closure and keeps its value from one event to the next, which
  // makes every third call succeed.
  install("second", "", R"(
    let calls = 0;
    on("command_executed", |e| { calls += 1; if calls % 3 != 0 { throw "no"; } print("fine"); });
  )");
  attach();
  // Of the seven calls, the third and the sixth succeed and 1, 2, 4, 5 and 7 fail. Five failures
  // in all would exceed three, but no more than two come in a row.
  for (int i = 0; i < 7; ++i) session.run("select_all");
  const auto texts = log_texts();
  const auto first = std::ranges::find(texts, "first: command_executed select_all true");
  ASSERT_NE(first, texts.end());
  // Both extensions hear the same event, and the entry of the one with the earlier id comes first.
  EXPECT_TRUE(std::next(first)->starts_with("second: command_executed observer: Runtime error: no"))
      << *std::next(first);
  // Two failures, a success, and so on: the observer is never removed.
  EXPECT_EQ(std::ranges::count(texts, "second: fine"), 2);
  EXPECT_EQ(std::ranges::count_if(texts, [](const std::string& t) { return t.contains("removed"); }), 0);
}

// Follows one folder through damaged state files, failed loads, disabling, installing and a
// changed manifest; later parts build on the files that earlier ones left.
TEST_F(HostFixture, TheStateFileAndTheLogKeepWhatTheUserDid) {
  install("beds", "", "print(\"beds\");");
  install("paths", "", "print(\"before\"); throw \"broken\";");
  temp.write("extensions/wrong/extension.toml", "id = 1");
  // A file that is no JSON and a list of the wrong type both count as nothing disabled. In the
  // last, beds is still found although the list also holds a number and an id that no extension
  // has.
  for (const auto& [state, disabled] : std::initializer_list<std::pair<std::string_view, bool>>{
           {"not json", false}, {R"({"disabled": 3})", false}, {R"({"disabled": ["beds", "a", 1]})", true}}) {
    temp.write("extensions/state.json", state);
    // A new session for each state file, because the host reads it when it is attached.
    TestSession other;
    attach_extension_host(other, temp / "extensions", limits);
    EXPECT_EQ(extension_host(other)->extensions()[0].enabled, !disabled) << state;
  }
  temp.write("extensions/state.json", "{}");
  attach();
  const auto texts = log_texts();
  EXPECT_NE(std::ranges::find(texts,
                              "wrong: not loaded: extension.toml: invalid type: an integer, expected a string "
                              "for key `id`"),
            texts.end());
  const Json listed = host().list_extensions();
  // A folder whose manifest cannot be read has no id to go by, so it is listed apart and named by
  // its folder.
  EXPECT_EQ(listed["broken"], Json::array({{{"folder", "wrong"},
                                            {"error",
                                             "extension.toml: invalid type: an integer, "
                                             "expected a string for key `id`"}}}));
  const Json& paths = listed["extensions"][1];
  // Enabled is what the user chose and running is what came of it; a script that throws while
  // loading leaves the two different.
  EXPECT_EQ(paths["enabled"], true);
  EXPECT_EQ(paths["running"], false);
  EXPECT_EQ(paths["error"], "Runtime error: broken (line 1, position 18)");
  const auto before = std::ranges::find(texts, "paths: before");
  ASSERT_NE(before, texts.end());
  // What the script printed before it failed is kept and comes before the error.
  EXPECT_EQ(*std::next(before), "paths: not loaded: Runtime error: broken (line 1, position 18)");

  // Disabling takes the overlay away; an install enables again.
  set_extension_overlay(session, "beds", ToolPreview{.points = {PreviewPoint{}}});
  // Shows that the overlay was there, so its absence after disabling means something.
  ASSERT_TRUE(session.overlays.contains("beds"));
  ASSERT_TRUE(execute_command(session, "extensions.disable", {{"id", "beds"}}));
  EXPECT_FALSE(session.overlays.contains("beds"));
  EXPECT_EQ(log_texts().back(), "beds: disabled");
  EXPECT_EQ(temp.read("extensions/state.json"), R"({"disabled":["beds"]})");
  temp.write("copy/extension.toml", manifest_text("beds", ""));
  temp.write("copy/main.rhai", "print(\"beds\");");
  ASSERT_TRUE(host().install_extension(session, temp / "copy", true).has_value());
  EXPECT_TRUE(host().extensions()[*host().extension_index("beds")].enabled);
  // Installing a copy over the disabled extension has taken its id off the list.
  EXPECT_EQ(temp.read("extensions/state.json"), R"({"disabled":[]})");

  // An uninstalled disabled extension stays in the file.
  ASSERT_TRUE(execute_command(session, "extensions.disable", {{"id", "beds"}}));
  ASSERT_TRUE(execute_command(session, "extensions.uninstall", {{"id", "beds"}}));
  EXPECT_EQ(temp.read("extensions/state.json"), R"({"disabled":["beds"]})");

  // A manifest whose id was edited leaves its extension stopped.
  temp.write("extensions/paths/extension.toml", manifest_text("trails", ""));
  EXPECT_EQ(execute_command(session, "extensions.reload", {{"id", "paths"}}).error().message(),
            "the manifest's id changed; reinstall the extension");
  EXPECT_FALSE(host().extensions()[*host().extension_index("paths")].runtime);
  // The id in the message is cut to 40 of its 60 characters.
  EXPECT_EQ(execute_command(session, "extensions.reload", {{"id", std::string(60, 'z')}}).error().message(),
            "no extension `" + std::string(40, 'z') + "`");

  // Begins with an empty log, so that the counts below are exact.
  host().clear_log();
  host().push_log("x", false, std::string(12'000, 'y'));
  EXPECT_EQ(host().log().front().text.size(), kMaxLogEntryChars);
  // With the long entry this is one more than the log holds, so the oldest, the long one, is
  // dropped and the entry 1 comes to the front.
  for (std::size_t i = 1; i <= kMaxLogEntries; ++i) host().push_log("x", false, fmt::format("{}", i));
  EXPECT_EQ(host().log().size(), kMaxLogEntries);
  EXPECT_EQ(host().log().front().text, "1");
}

// The script given to the host differs from the one on the disk, so the log tells which of the two
// a reload runs.
TEST_F(HostFixture, AReloadReadsTheManifestOfAnExtensionLoadedWithItsScriptInHand) {
  attach();
  temp.write("loose/extension.toml", manifest_text("loose", ""));
  temp.write("loose/main.rhai", "1");
  const auto manifest = read_extension_folder(temp / "loose");
  ASSERT_TRUE(manifest.has_value());
  ASSERT_TRUE(host().load_extension(session, *manifest, "print(\"held\");", temp / "loose"));
  // The permission is added after loading; that the record has it after the reload shows that the
  // manifest was read again.
  temp.write("loose/extension.toml", manifest_text("loose", "\"read_files\""));
  ASSERT_TRUE(execute_command(session, "extensions.reload", {{"id", "loose"}}));
  const ExtensionRecord& record = host().extensions()[*host().extension_index("loose")];
  EXPECT_TRUE(record.manifest.has(Permission::ReadFiles));
  EXPECT_EQ(log_texts().back(), "loose: loaded");
  // The reload ran the script held by the host. main.rhai would have printed nothing.
  EXPECT_EQ(*std::prev(log_texts().end(), 2), "loose: held");
}

// The mark lets a caller see that the list of commands may be out of date without comparing the
// lists. It is tested for being equal or different, not for its value.
TEST_F(HostFixture, ItsMarkChangesWhenItsCommandsMayHaveChanged) {
  attach();
  // The package's first command registers a second one when it runs, so the list grows without an
  // install or a reload.
  temp.write("package/extension.toml", manifest_text("beds", ""));
  temp.write("package/main.rhai", R"(command(#{id: "more", label: "More", run: |p| {
    command(#{id: "later", label: "Later", run: |q| 1}); 1 }});)");
  ASSERT_TRUE(install_extension_via_host(session, temp / "package"));
  const auto ids = [&] {
    std::vector<std::string> found;
    for (const HostCommand& command : host().commands())
      if (command.owner == "beds") found.push_back(command.id);
    return found;
  };
  EXPECT_EQ(ids(), std::vector<std::string>{"ext.beds.more"});
  const std::uint64_t before = host().commands_mark();
  EXPECT_EQ(host().commands_mark(), before) << "asking changes nothing";

  // A script command that registers another.
  ASSERT_TRUE(execute_command(session, "ext.beds.more", {}));
  // The callback ran as an ordinary command, in which registering is allowed, and the new id
  // follows the first.
  EXPECT_EQ(ids(), (std::vector<std::string>{"ext.beds.more", "ext.beds.later"}));
  const std::uint64_t after = host().commands_mark();
  EXPECT_NE(after, before);

  // Disabling takes both commands away, including the one registered later.
  ASSERT_TRUE(execute_command(session, "extensions.disable", {{"id", "beds"}}));
  EXPECT_TRUE(ids().empty());
  EXPECT_NE(host().commands_mark(), after);
}

// A host that is not an ExtensionHost and does nothing, for checking that an install recognises it
// and leaves it in place.
struct OtherKindOfHost final : EngineHost {
  std::vector<HostCommand> commands() const override { return {}; }
  CommandResult run(Session&, std::string_view, const Json&) override { return Json(); }
  void notify(Session&, std::span<const EngineEvent>) override {}
};

// Goes through the outcomes in turn: no host, a host of another kind, a package that is not there,
// and a successful install.
TEST_F(HostFixture, InstallingThroughTheSessionsHostPutsItBackAndTellsItWhatChanged) {
  EXPECT_FALSE(install_extension_via_host(session, temp / "package"));
  // The flag must be down again after each outcome, also when the call ends early for want of a
  // host.
  EXPECT_FALSE(session.notifying);

  attach_host(session, std::make_unique<OtherKindOfHost>());
  const EngineHost* other = session.host.get();
  EXPECT_EQ(install_extension_via_host(session, temp / "package"), HostInstallOutcome(OtherHost{}));
  // The same object as before, so the session did not lose or replace its host during the call.
  EXPECT_EQ(session.host.get(), other);

  attach();
  // The package folder is written below, so this install fails for lack of files, and the host
  // must remain usable for the next one.
  const auto missing = install_extension_via_host(session, temp / "package");
  ASSERT_TRUE(missing && std::holds_alternative<InstallFailed>(*missing));
  EXPECT_THAT(std::get<InstallFailed>(*missing).error, testing::HasSubstr("No such file or directory"));
  temp.write("package/extension.toml", manifest_text("stairs", "\"modify_model\""));
  temp.write("package/main.rhai", "command(\"touch\", \"Touch\", |p| run(\"select_all\"));");
  // The second install finds the extension already there and must replace it; the count below
  // would be 2 if it were added again.
  for (int twice = 0; twice < 2; ++twice) {
    const auto outcome = install_extension_via_host(session, temp / "package");
    ASSERT_TRUE(outcome && std::holds_alternative<ExtensionManifest>(*outcome));
    EXPECT_EQ(std::get<ExtensionManifest>(*outcome).id, "stairs");
  }
  EXPECT_EQ(host().extensions().size(), 1);
  EXPECT_FALSE(session.notifying);
  // The command runs through the session, which shows that the host is back in place and knows the
  // new extension.
  EXPECT_TRUE(execute_command(session, "ext.stairs.touch", {}).has_value());
}

}  // namespace
}  // namespace qm::ext
