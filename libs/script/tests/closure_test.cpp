#include <gtest/gtest.h>

#include "script/engine.h"
#include "script/tests/fixtures/outcome.h"

namespace qm::script {
namespace {

TEST(Closures, LoopVariableIsOneVariableThatEveryClosureShares) {
  check({
      {"let l = []; for i in 0..3 { l.push(|| i); } l.map(|f| f.call())", "[2, 2, 2]"},
      {"let list = []; for i in 0..100 { list.push(|| i ** 2); } let sum = 0; for f in list { sum += f.call(); } sum",
       "980100"},
      // The counter too; a variable declared in the body is a new one on each pass.
      {"let l = []; for (x, i) in [5, 6, 7] { l.push(|| i * 10 + x); } l.map(|f| f.call())", "[27, 27, 27]"},
      {"let l = []; for i in 0..3 { let j = i; l.push(|| j); } l.map(|f| f.call())", "[0, 1, 2]"},
      // Writing the variable inside the body does not steer the loop.
      {"let n = 0; for i in 0..3 { let f = || i; i = 10; n += 1; } n", "3"},
      {"let f; for i in [1, 2, 3] { f = || i; } f.call()", "3"},
  });
}

TEST(Closures, IsSharedTellsOfTheVariableThatAClosureCaptured) {
  check({
      {"let x = 1; let f = |y| x + y; x.is_shared()", "true"},
      {"let x = 1; x.is_shared()", "false"},
      {"let x = 42; let a = is_shared(x); let f = || x; [a, is_shared(x)]", "[false, true]"},
      // What the variable holds, copied elsewhere, is no longer shared.
      {"let x = 1; let f = || x; let y = x; [y.is_shared(), is_shared(x + 0)]", "[false, false]"},
      {"let x = [1]; let f = || x; x[0].is_shared()", "false"},
  });
}

TEST(Closures, CallWithBangRunsANamedFunctionInTheCallersScope) {
  check({
      {"fn foo(y) { x += y; x } let x = 42; let f = Fn(\"foo\"); call!(f, 42)", "84"},
      {"fn foo(y) { x += y; x } let x = 42; let f = Fn(\"foo\"); call!(f, 42); x", "84"},
      {"fn foo(y) { let z = y; z } let f = Fn(\"foo\"); call!(f, 1); is_def_var(\"z\")", "false"},
      // The function sees the caller's newest variable of a name, wherever it stands.
      {"fn show() { x } let x = 1; let r = []; { let a = 0; let b = 0; r.push(show!()); } "
       "{ let x = 2; let z = 0; r.push(show!()); } r",
       "[1, 2]"},
      {"fn foo(y) { x + y } let x = 1; let f = Fn(\"foo\"); f.call(1)",
       "error: Variable not found: x (line 1, position 13)"},
  });
}

TEST(Closures, ALoopVariableCapturedInACycleIsFreedAfterTheRun) {
  Engine engine;
  const Ast ast = engine.compile("let l = []; for i in 0..10 { let g = || i; i = g; l.push(g); } l.len()").value();
  Scope scope;
  EXPECT_EQ(engine.run(ast, scope).value().as_int(), 10);
  scope.clear();
  EXPECT_EQ(engine.run(engine.compile("0").value(), scope).value().as_int(), 0);
  EXPECT_EQ(engine.shared_cells(), 0u);
}

}  // namespace
}  // namespace qm::script
