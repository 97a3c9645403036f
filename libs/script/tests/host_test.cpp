/*
 * Drives the engine through its C++ interface, in two groups: what a host can register, call and
 * keep, and how limits end a script. Each test builds its own Engine, compiles text to an Ast and,
 * unless compiling is itself the test, runs that Ast against a Scope or calls into it. Functions
 * come with the Ast and variables live in the Scope, so what survives from one call to the next
 * depends on which of the two is kept. Limits, callbacks, the deadline and native functions sit on
 * the Engine and apply to each later run on it.
 */
#include <gtest/gtest.h>

#include "script/engine.h"

namespace qm::script {
namespace {

// The Scope lasts for one call, so variables of one eval are unknown to the next on the same
// engine. Compile errors and run errors come back through the same Result, and a caller tells them
// apart by kind.
Result<Value, ScriptError> eval(Engine& engine, std::string_view source) {
  const Ast ast = QM_TRY(engine.compile(source));
  Scope scope;
  return engine.run(ast, scope);
}

ErrorKind failure(Engine& engine, std::string_view source) {
  const auto result = eval(engine, source);
  EXPECT_FALSE(result.has_value()) << source;
  // After an unexpected success there is no error to read, so Syntax fills in. A comparison with
  // another kind then fails too, and one with Syntax still has the failed expectation above.
  return result ? ErrorKind::Syntax : result.error().kind;
}

// The limit tests build their sources around these numbers, so changing one here means changing
// loop counts and nesting depths below.
Limits extension_limits() {
  return Limits{.max_call_depth = 32,
                .max_expr_depth = 64,
                .max_function_expr_depth = 32,
                .max_operations = 200'000,
                .max_variables = 10'000,
                .max_functions = 10'000,
                .max_string_bytes = 4'194'304,
                .max_array_items = 50'000,
                .max_map_entries = 10'000};
}

TEST(Host, NativesArePickedByTypeAndNeverWidenIntegers) {
  Engine engine;
  engine.register_fn("kind", {ParamType::Int},
                     [](CallContext&, Args) -> Result<Value, ScriptError> { return Value("int"); });
  // Both overloads share a name and a parameter count, so the argument's type alone decides
  // between them.
  engine.register_fn("kind", {ParamType::Float},
                     [](CallContext&, Args) -> Result<Value, ScriptError> { return Value("float"); });
  engine.register_fn("half", {ParamType::Float},
                     [](CallContext&, Args a) -> Result<Value, ScriptError> { return Value(a[0]->as_float() / 2); });
  EXPECT_EQ(eval(engine, "kind(1) + kind(1.0)")->as_string(), "intfloat");
  EXPECT_EQ(eval(engine, "half(3.0)")->as_float(), 1.5);
  // The integer 3 is not turned into 3.0 to fit the one Float parameter, so the call finds no
  // function at all.
  EXPECT_EQ(failure(engine, "half(3)"), ErrorKind::FunctionNotFound);
}

TEST(Host, AHostFailureIsCaughtAsItsText) {
  Engine engine;
  engine.register_fn("refuse", {},
                     [](CallContext&, Args) -> Result<Value, ScriptError> { return native_error("not allowed here"); });
  EXPECT_EQ(eval(engine, "try { refuse() } catch (e) { e }")->as_string(), "not allowed here");
  EXPECT_EQ(eval(engine, "\n  refuse()").error().text(), "not allowed here (line 2, position 3)");
}

TEST(Host, TopLevelVariablesStayInTheKeptScope) {
  Engine engine;
  Scope scope;
  ASSERT_TRUE(engine.run(*engine.compile("let total = 40;"), scope));
  // This is a separate Ast, so total can come only from the scope that the first run filled: 40 +
  // 2 = 42.
  EXPECT_EQ(engine.run(*engine.compile("total += 2; total"), scope)->as_int(), 42);
  EXPECT_EQ(scope.get("total")->as_int(), 42);
  // A function of one input is not known to the next.
  ASSERT_TRUE(engine.run(*engine.compile("fn f() { 1 }"), scope));
  EXPECT_EQ(engine.run(*engine.compile("f()"), scope).error().kind, ErrorKind::FunctionNotFound);
}

TEST(Host, ClosuresKeptInWhatTheyCaptureAreFreedAfterEachRun) {
  Engine engine;
  Scope scope;
  const Ast ast = *engine.compile("fn leave() { let x = 1; x = [|| x]; } fn keep() { let x = 1; x = [|| x]; x }");
  for (int input = 0; input < 1'000; ++input) {
    // The map holds a closure that captured m and an array with a copy of m, so the variable is
    // reachable from its own value and reference counts alone would not bring it to zero.
    ASSERT_TRUE(engine.run(*engine.compile("{ let m = #{}; m = #{f: || m, load: [m]}; }"), scope));
  }
  EXPECT_EQ(engine.shared_cells(), 0u);
  for (int call = 0; call < 100; ++call) ASSERT_TRUE(engine.call_function(ast, "leave", {}));
  EXPECT_EQ(engine.shared_cells(), 0u);

  // Cycles that the kept scope or a held value still reaches stay, and still work.
  ASSERT_TRUE(engine.run(*engine.compile("let kept = #{}; kept = #{f: || kept.n, n: 7};"), scope));
  const Value held = *engine.call_function(ast, "keep", {});
  ASSERT_TRUE(engine.call_function(ast, "leave", {}));
  // One cell is the variable kept, reached from the scope, and the other is the x of keep, reached
  // from held. The call to leave in between must add none.
  EXPECT_EQ(engine.shared_cells(), 2u);
  EXPECT_EQ(engine.run(*engine.compile("kept.f.call()"), scope)->as_int(), 7);
  EXPECT_EQ(engine.call_value(ast, held.flat().as_array()[0], {})->flat().as_array().size(), 1u);
}

TEST(Host, CallsScriptFunctionsByNameAndByValue) {
  Engine engine;
  const Ast ast = *engine.compile("fn add(a, b) { a + b } let bonus = 5; let adder = |x| x + bonus; adder");
  Scope scope;
  const Value closure = *engine.run(ast, scope);
  EXPECT_EQ(engine.call_function(ast, "add", {Value(2), Value(3)})->as_int(), 5);
  // The closure carries the variable it captured, so no scope is needed: 10 + 5 = 15.
  EXPECT_EQ(engine.call_value(ast, closure, {Value(10)})->as_int(), 15);
  // This value holds just a name, which is looked up among the functions of the Ast passed with
  // it.
  EXPECT_EQ(engine.call_value(ast, Value::function(FnData{.name = "add"}), {Value(1), Value(1)})->as_int(), 2);
  EXPECT_EQ(engine.call_function(ast, "missing", {}).error().kind, ErrorKind::FunctionNotFound);
}

TEST(Host, FunctionsCalledLaterReadTheScriptsTopLevelConstants) {
  Engine engine;
  const Ast ast = *engine.compile(
      "const LIMIT = 5; let hidden = 1; { const INNER = 2; } fn limit(x) { global::LIMIT * x } "
      "fn inner() { global::INNER } fn variable() { hidden } let f = |x| limit(x) + 1; f");
  Scope scope;
  const Value closure = *engine.run(ast, scope);
  // Taken before the calls, so that the comparison after them shows that neither parameters nor
  // constants are left behind in the host's scope.
  const std::size_t variables = scope.size();
  EXPECT_EQ(engine.call_function(ast, scope, "limit", {Value(2)})->as_int(), 10);
  EXPECT_EQ(engine.call_value(ast, scope, closure, {Value(2)})->as_int(), 11);
  // INNER is constant but was declared in a block, and hidden is at the top level but not
  // constant. A function can read neither of them.
  EXPECT_EQ(engine.call_function(ast, scope, "inner", {}).error().kind, ErrorKind::VariableNotFound);
  EXPECT_EQ(engine.call_function(ast, scope, "variable", {}).error().kind, ErrorKind::VariableNotFound);
  EXPECT_EQ(scope.size(), variables);
  // Without the scope there is nothing to read.
  EXPECT_EQ(engine.call_function(ast, "limit", {Value(2)}).error().kind, ErrorKind::VariableNotFound);
}

TEST(Host, PrintAndDebugReachTheirCallbacks) {
  Engine engine;
  std::vector<std::string> lines;
  engine.on_print([&](std::string_view text) { lines.emplace_back(text); });
  engine.on_debug([&](std::string_view text, Position at) {
    // print hands over a bare string without quotes, while a string inside an array, or one given
    // to debug, arrives quoted.
    lines.push_back(fmt::format("[debug line {}, position {}] {}", at.line, at.column, text));
  });
  ASSERT_TRUE(eval(engine, "print(\"hi\");\nprint([1, \"a\"]);\ndebug(\"hello\");"));
  EXPECT_EQ(lines, (std::vector<std::string>{"hi", "[1, \"a\"]", "[debug line 3, position 1] \"hello\""}));
}

TEST(Host, EvalCanBeDisabled) {
  Engine engine;
  engine.disable("eval");
  // The refusal comes from compile, before anything runs, so a script cannot reach a disabled word
  // and catch the failure.
  EXPECT_EQ(engine.compile("eval(\"1\")").error().kind, ErrorKind::Syntax);
}

TEST(Limits, EndlessWorkStopsAtEachLimitAndNoCatchHoldsIt) {
  Engine engine;
  engine.limits = extension_limits();
  struct Case {
    const char* source;
    ErrorKind kind;
    // Compared as a prefix of the error text, so an empty one accepts any message and leaves the
    // kind as the check.
    const char* text;
  };
  // Sizes have to include what is nested. In a = [a, a] the outer array never has more than 2
  // items, but the total goes 2, 6, 14 and reaches 65,534 on the 15th pass, over the 50,000
  // allowed. The doubling strings hit 4,194,304 bytes after 21 passes, long before 200,000
  // operations would end the loop with another kind.
  const Case cases[] = {
      {"try { loop {} } catch { 1 }", ErrorKind::TooManyOperations, ""},
      {"fn f(x) { f(x + 1) } try { f(0) } catch { 1 }", ErrorKind::TooDeepCalls, ""},
      {"let s = \"ab\"; loop { s += s; }", ErrorKind::DataTooLarge, "Length of string too large"},
      {"let s = \"ab\"; loop { s = s + s; }", ErrorKind::DataTooLarge, "Length of string too large"},
      {"let s = \"ab\"; loop { s = `${s}${s}`; }", ErrorKind::DataTooLarge, "Length of string too large"},
      {"let a = []; loop { a.push(1); }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      {"let a = [[[]]]; loop { a[0][0].push(1); }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      {"let a = [1]; loop { a += a; }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      {"let a = []; loop { a = [a, a]; }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      {"let m = #{}; let i = 0; loop { m[`${i}`] = i; i += 1; }", ErrorKind::DataTooLarge,
       "Size of object map too large"},
      {"let b = blob(); loop { b += blob(1000); }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      {"let f = |x| x; loop { f = f.curry([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]); }", ErrorKind::DataTooLarge,
       "Size of array/BLOB too large"},
      {"let a = [1, 2, 3]; loop { let big = a; a = []; a.push(|| big); a.push(|| big); }", ErrorKind::DataTooLarge, ""},
      {"let s = [\"0123456789\"]; loop { s += s; }", ErrorKind::DataTooLarge, ""},
      {"let t = \"x\"; t.pad(1000, \"x\"); let a = [[\"\"]]; loop { a[0][0] += t; }", ErrorKind::DataTooLarge,
       "Length of string too large"},
      {"let a = [[]]; loop { a[0] += [1, 2]; }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
      // Closures that hold only closures, and a function curried with itself, hold no array, map or string.
      {"let c = || 1; loop { let d = c; let e = c; c = || d.call() + e.call(); }", ErrorKind::DataTooLarge,
       "Size of array/BLOB too large"},
      {"let f = Fn(\"x\"); loop { f = f.curry(f); }", ErrorKind::DataTooLarge, "Size of array/BLOB too large"},
  };
  for (const Case& c : cases) {
    const auto result = eval(engine, c.source);
    // Stops the test here because the lines below read error(), which a successful result does not
    // have.
    ASSERT_FALSE(result.has_value()) << c.source;
    EXPECT_EQ(result.error().kind, c.kind) << c.source << ": " << result.error().text();
    EXPECT_TRUE(result.error().text().starts_with(c.text)) << result.error().text();
    EXPECT_TRUE(result.error().position.known()) << c.source;
  }
}

TEST(Limits, DeepExpressionsAreRefusedWhenCompiling) {
  Engine engine;
  engine.limits = extension_limits();
  const std::string deep = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_EQ(engine.compile(deep).error().kind, ErrorKind::Syntax);
  EXPECT_TRUE(engine.compile(std::string(30, '(') + "1" + std::string(30, ')')).has_value());
  // 40 levels would fit the 64 allowed at the top level, but inside a function the bound is 32.
  EXPECT_FALSE(engine.compile("fn f() { " + std::string(40, '[') + std::string(40, ']') + " }").has_value());
  // Without limits a hard bound keeps the stack safe.
  Engine unbounded;
  EXPECT_FALSE(unbounded.compile(std::string(100'000, '[') + std::string(100'000, ']')).has_value());
  // A chain of prefix operators nests without any bracket, so the bound must count it as well.
  EXPECT_FALSE(unbounded.compile(std::string(100'000, '-') + "1").has_value());
  EXPECT_EQ(failure(unbounded, "fn f(x) { f(x) } f(1)"), ErrorKind::TooDeepCalls);
}

TEST(Limits, TooManyVariables) {
  Engine engine;
  engine.limits = extension_limits();
  std::string source;
  // The loop includes 10,000 itself and so declares 10,001 variables, one more than the limit.
  for (int i = 0; i <= 10'000; ++i) source += fmt::format("let v{} = {};", i, i);
  EXPECT_EQ(failure(engine, source), ErrorKind::TooManyVariables);
}

TEST(Limits, ParametersCountAgainstTheVariableLimit) {
  Engine engine;
  engine.limits.max_variables = 3;
  // x, a and b make exactly 3, which is allowed. In the next script x and y are joined by a and b,
  // which makes 4.
  EXPECT_EQ(eval(engine, "fn f(a, b) { a + b } let x = 1; f(x, 2)")->as_int(), 3);
  const auto over = eval(engine, "fn f(a, b) { a + b } let x = 1; let y = 2;\nf(x, y)");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, ErrorKind::TooManyVariables);
  EXPECT_EQ(over.error().position, (Position{2, 1}));
}

// A run of a limit of N operations does N and fails on the next, whatever the limit is against the progress
// interval; the callback sees every multiple of the interval up to there, and each run counts from 0 again.
TEST(Limits, OperationLimitAndProgressKeepTheirCounts) {
  struct Case {
    std::uint64_t limit;
    std::vector<std::uint64_t> progress;
  };
  // 8192 shows that a limit equal to a multiple of the interval still reports it, and 4095 stops
  // one short of the first report.
  const Case cases[] = {{10'000, {4096, 8192}}, {8192, {4096, 8192}}, {4095, {}}, {1, {}}};
  for (const Case& c : cases) {
    Engine engine;
    engine.limits.max_operations = c.limit;
    std::vector<std::uint64_t> seen;
    engine.on_progress([&](std::uint64_t operations) -> std::optional<Value> {
      seen.push_back(operations);
      // An empty optional lets the run go on; a value would end it as Terminated, not as
      // TooManyOperations.
      return std::nullopt;
    });
    for (int run = 0; run < 2; ++run) {
      seen.clear();
      EXPECT_EQ(failure(engine, "let x = 0; loop { x += 1; }"), ErrorKind::TooManyOperations) << c.limit;
      // The operation that breaks the limit is counted too, hence one more than the limit.
      EXPECT_EQ(engine.operations(), c.limit + 1);
      EXPECT_EQ(seen, c.progress) << c.limit;
    }
  }
}

TEST(Limits, ProgressCallbackCanStopARun) {
  Engine engine;
  std::uint64_t seen = 0;
  engine.on_progress([&](std::uint64_t operations) -> std::optional<Value> {
    seen = operations;
    // 40,960 is 10 times the interval of 4096. The value returned here ends the run and travels in
    // the error, past the script's own catch.
    if (operations >= 40'960) return Value("time limit");
    return std::nullopt;
  });
  const auto result = eval(engine, "try { loop { } } catch { 0 }");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Terminated);
  EXPECT_EQ(result.error().value.as_string(), "time limit");
  EXPECT_EQ(seen % 4096, 0u);
}

TEST(Limits, SleepEndsAtTheDeadlineAndStopsTheRun) {
  Engine engine;
  engine.set_deadline(Clock::now() + std::chrono::milliseconds(50));
  const auto result = eval(engine, "sleep(1e9); 1");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, ErrorKind::Terminated);
  // The deadline is a point in time that has now passed, so it has to be cleared before the same
  // engine runs again.
  engine.set_deadline(std::nullopt);
  EXPECT_EQ(eval(engine, "sleep(0.001); 1")->as_int(), 1);
}

TEST(Limits, ValuesNestedFiftyThousandDeepPrintCompareAndFree) {
  Engine engine;
  engine.limits = extension_limits();
  // Zero switches the operation limit off, leaving the size limits as the bound under test.
  engine.limits.max_operations = 0;
  std::string printed;
  engine.on_print([&](std::string_view text) { printed = text; });
  // 49,999 wraps around the first empty array give 50,000 nested arrays, and so 50,000 pairs of
  // brackets in the print. [b] then holds exactly the 50,000 items allowed. Printing, comparing
  // and freeing must not take a stack frame per level, or this depth could exhaust the stack.
  const auto result = eval(engine,
                           "let a = []; let m = #{}; for i in 0..49999 { a = [a]; } for i in 0..9999 { m = #{m: m}; }"
                           "let b = a; print(a); a == b && m == m && a != [b]");
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_TRUE(result->as_bool());
  EXPECT_EQ(printed.size(), 2 * 50'000u);
  EXPECT_TRUE(printed.starts_with("[[[") && printed.ends_with("]]]"));
  // and one more item is over the limit
  EXPECT_EQ(failure(engine, "let a = []; for i in 0..50001 { a = [a]; }"), ErrorKind::DataTooLarge);
}

}  // namespace
}  // namespace qm::script
