/*
 * Checks how source text is parsed, through scripts whose result depends on the reading. Each test
 * gives `check` pairs of source and expected text, where a string result appears in quotes. Texts
 * that start with `error: Syntax error:` come from the parser, and other errors from the script as
 * it runs, so the wording also fixes which stage refuses. Errors name line and column, so even a
 * blank added to a source can change what is expected.
 */
#include <gtest/gtest.h>

#include "script/tests/fixtures/outcome.h"

namespace qm::script {
namespace {

// No `;` is needed after `if`, `switch`, a loop, `try` or a block, so what follows, on the same line or the next,
// is a statement of its own and never an index, an operand or an argument of it.
TEST(Syntax, StatementThatEndsInABlockEndsThere) {
  // `if true { 1 } -1` gives -1 because the minus starts a new statement; read as one expression
  // it would give 0. The `do` case needs its `;`, since without it the condition would go on as `i
  // < 2 - i`. After `let x =` the block is an operand instead: 1 + 10 = 11, and `[1]` picks 8 out
  // of the array the `switch` gives.
  check({
      {"for i in 0..1 {}\n[1, 2]", "[1, 2]"},
      {"switch 1 { _ => 0 }\n[5]", "[5]"},
      {"if true { 1 } -1", "-1"},
      {"let s = 0; while s < 3 { s += 1 }\n-s", "-3"},
      {"{ 1 }\n[2]", "[2]"},
      {"let i = 0; loop { i += 1; if i > 2 { break } }\n-i", "-3"},
      // `do` ends in its condition, which goes on as far as an expression does.
      {"let i = 0; do { i += 1 } while i < 2;\n-i", "-2"},
      {"try { 1 } catch { 2 }\n(3)", "3"},
      {"let x = { if true { 1 } -1 }; x", "-1"},
      {"let f = |x| if x { 1 } else { 2 }; f.call(false)", "2"},
      // Where an expression is expected, the same words still make one.
      {"let x = if true { 1 } else { 2 } + 10; x", "11"},
      {"let v = switch 2 { 2 => [7, 8], _ => [] }[1]; v", "8"},
      {"[if false { 1 } else { 2 }, { 3 }]", "[2, 3]"},
  });
}

TEST(Syntax, FunctionNameIsAPointerToIt) {
  // The name works before the definition too, as `let f = foo;` ahead of `fn foo()` shows. A
  // variable with the same name comes first, so `foo` is 5 once declared. A name that is neither
  // is reported as a missing variable.
  check({
      {"fn foo(x) { x + 1 } let f = foo; f.call(1)", "2"},
      {"let f = foo; fn foo() { 42 } [f.name, type_of(f), f.call()]", "[\"foo\", \"Fn\", 42]"},
      {"fn is_even(n) { n % 2 == 0 } [1, 2, 3, 4].filter(is_even)", "[2, 4]"},
      {"fn twice(f, x) { f.call(f.call(x)) } fn inc(x) { x + 1 } twice(inc, 1)", "3"},
      {"fn foo() { 1 } let foo = 5; foo", "5"},
      {"let g = bar;", "error: Variable not found: bar (line 1, position 9)"},
  });
}

TEST(Syntax, FunctionParametersMayEndInAComma) {
  // The extra comma is accepted in the call as well as in the definition, but only after a name or
  // value: in `(,)` the comma itself, at column 9, is where a name was expected.
  check({
      {"fn sub(x, y,) { x + y } sub(1, 2)", "3"},
      {"fn one(x,) { x } one(4,)", "4"},
      {"fn none(,) { 0 }", "error: Syntax error: Expecting a name for the parameter (line 1, position 9)"},
  });
}

TEST(Syntax, SwitchCases) {
  // `break` and `continue` inside a case act on the loop around the `switch`: item 2 sits at index
  // 1, so the loop gives 1. Arrays and maps match as whole values, so `#{a: 1}` does not match a
  // map that also has `b`, and key order does not matter. A case whose condition fails is passed
  // over: 42 skips `42 if false`, takes `0..50` and gives 2. After a range, even one with a
  // condition, a single number is refused, while a string or another range may follow.
  check({
      {"let r = for (item, i) in [1, 2, 3] { switch item { 2 => break i, _ => () } }; r", "1"},
      {"let n = 0; loop { n += 1; switch n { 3 => break, _ => continue } } n", "3"},
      {"fn f(x) { switch x { 1 => return \"one\", _ => () } \"other\" } [f(1), f(2)]", "[\"one\", \"other\"]"},
      {"switch [1, 2] { [1, 2] => 1, _ => 0 }", "1"},
      {"switch [\"a\", [true]] { [\"a\", [false]] => 1, [\"a\", [true]] => 2, _ => 0 }", "2"},
      {"switch #{a: 1, b: 2} { #{a: 1} => 1, #{b: 2, a: 1} => 2, _ => 0 }", "2"},
      {"let y = 1; switch [1] { [y] => 1, _ => 0 }",
       "error: Syntax error: A switch case must be a constant (line 1, position 25)"},
      {"let x = 1; switch x { 1 => 2, _ if true => 3 }",
       "error: Syntax error: The default case cannot have a condition (line 1, position 33)"},
      {"let x = 42; switch x { 0..50 => 1, 42 => 2 }",
       "error: Syntax error: A numeric case cannot follow a range case (line 1, position 36)"},
      {"let x = 42; switch x { 0..50 if x > 45 => 1, 1.5 => 2 }",
       "error: Syntax error: A numeric case cannot follow a range case (line 1, position 46)"},
      {"let x = 42; switch x { 42 if false => 1, 0..50 => 2, \"x\" => 3, 30..100 => 4 }", "2"},
      // A range takes in floats too, and nothing that is not a number.
      {"[42.5, 50.0, -0.5, 1e300].map(|x| switch x { 0..50 => 1, 50..=50 => 2, _ => 0 })", "[1, 2, 0, 0]"},
      {"[\"a\", '1', true].map(|x| switch x { 0..50 => 1, _ => 0 })", "[0, 0, 0]"},
      {"let x = 1; switch x { 1 => { x = 5; } 2 => 0 } x", "5"},
  });
}

TEST(Syntax, QuotedStrings) {
  // Two quotes in a row inside a string stand for one, so `"a""b"` is a single string and not two.
  // In the first continuation the opening quote is in column 4: of the five blanks on the next
  // line four are dropped and one is kept, giving `a b`. A tab counts as one blank.
  check({
      {R"("a""b")", R"("a\"b")"},
      {R"("" + "")", R"("")"},
      {R"(["", "x"])", R"(["", "x"])"},
      {R"("""")", R"("\"")"},
      // A continuation leaves out the blanks of the next line up to the opening quote's column, and keeps the rest.
      {"   \"a\\\n     b\"", R"("a b")"},
      {"let x = \"hello, world!\\\n         hello world again! \\\n         this is the \"\"last\"\" time!!!\"; x",
       R"("hello, world!hello world again! this is the \"last\" time!!!")"},
      {"\"a\\\n\tb\"", R"("ab")"},
  });
}

TEST(Syntax, InterpolationHoldsStatements) {
  // The braces hold a run of statements, and the last one gives the text: `if true { 1 } 2` shows
  // 2. A newline right after the opening backtick is left out, while the one before the closing
  // backtick stays. Errors inside the braces give the column in the whole source, so the `=` of `C
  // = 2` is at 19.
  check({
      {"`${if true { 1 } 2}`", R"("2")"},
      {"let x = 42; let y = 123; `\nUndeniable logic:\n1) Hello, ${let w = `${x} world`; if x > 1 { w += \"s\" } w}!\n"
       "2) If ${y} > ${x} then it is ${y > x}!\n`",
       R"("Undeniable logic:\n1) Hello, 42 worlds!\n2) If 123 > 42 then it is true!\n")"},
      {"const C = 1; `${C = 2}`", "error: Syntax error: Cannot modify constant C (line 1, position 19)"},
      {"`${1 2}`", "error: Syntax error: Expecting '}' to end the interpolation (line 1, position 6)"},
  });
}

TEST(Syntax, OptionalTargetsAreWrittenOnlyWhereThereIsSomething) {
  // When the target is `()`, the right side does not run either, which is why `n` stays 0. With
  // `m.a` missing, `m.a?.b = 1` creates nothing on the way and `m` stays empty. Without the
  // question mark the same write to `()` is an error.
  check({
      {"let x = (); x?.a = 42; x", "()"},
      {"let x = (); x?[2] = 42; x", "()"},
      {"let n = 0; let x = (); x?.a = { n += 1; 1 }; x?[0] += { n += 1; 1 }; n", "0"},
      {"let m = #{}; m?.a = 1; m?[\"b\"] = 2; m", "#{\"a\": 1, \"b\": 2}"},
      {"let m = #{}; m.a?.b = 1; m", "#{}"},
      {"let m = #{a: #{}}; m.a?.b = 1; m.a?.b += 1; m", "#{\"a\": #{\"b\": 2}}"},
      {"let x = (); x.a = 42;", "error: Cannot set the property a of a () (line 1, position 15)"},
  });
}

TEST(Syntax, NamesAreAsciiWithALetterFirst) {
  // Underscores may come before the first letter, but a letter has to come before any digit:
  // `_r2d2_` passes, while `_1` and `____49steps` do not, nor does a name of underscores alone.
  // Characters outside ASCII are refused only as part of a name; strings and character literals
  // take them.
  check({
      {"let _x = 1; let x_ = 2; let _x_ = 3; let c3po = 4; let _r2d2_ = 5; [_x, x_, _x_, c3po, _r2d2_]",
       "[1, 2, 3, 4, 5]"},
      {"let _1 = 5; _1", "error: Syntax error: Invalid identifier: _1 (line 1, position 5)"},
      {"let ____49steps = 1;", "error: Syntax error: Invalid identifier: ____49steps (line 1, position 5)"},
      {"let __ = 1;", "error: Syntax error: Invalid identifier: __ (line 1, position 5)"},
      {"let _ = 123;", "error: Syntax error: Invalid identifier: _ (line 1, position 5)"},
      {"_", "error: Syntax error: Invalid identifier: _ (line 1, position 1)"},
      {"fn _9() {}", "error: Syntax error: Invalid identifier: _9 (line 1, position 4)"},
      {"let é = 5; é", "error: Syntax error: Unknown character 'é' (line 1, position 5)"},
      {"\"é\" + 'é'", R"("éé")"},
  });
}

TEST(Syntax, ConstantsCannotBeAssigned) {
  // The parser follows scopes to decide which `X` is meant. A `let`, a parameter, a loop variable
  // or a `catch` name hides the constant until its block ends, after which `X` reads 1 again. A
  // constant declared in a block is gone after it, so a later `let X` can be written to. The
  // reported column is that of the assignment operator.
  check({
      // Refused before anything runs: nothing is printed.
      {"const X = 1; print(\"ran\"); X = 2;", "error: Syntax error: Cannot modify constant X (line 1, position 30)"},
      {"const X = 1; X += 1;", "error: Syntax error: Cannot modify constant X (line 1, position 16)"},
      {"const X = 1; let f = || X = 2;", "error: Syntax error: Cannot modify constant X (line 1, position 27)"},
      {"const X = 1; { X = 2; }", "error: Syntax error: Cannot modify constant X (line 1, position 18)"},
      // A variable of the same name hides the constant.
      {"const X = 1; let X = 2; X = 3; X", "3"},
      {"const X = 1; { let X = 2; X = 3; } X", "1"},
      {"const X = 1; fn f(X) { X = 2; X } f(0)", "2"},
      {"const X = 1; for X in 0..2 { X = 5; } X", "1"},
      {"const X = 1; try { throw 2 } catch (X) { X = 3; } X", "1"},
      {"{ const X = 1; } let X = 5; X = 6; X", "6"},
      // Through a property or an index, the constant is refused as the script runs.
      {"const M = #{}; M.a = 1;", "error: Cannot modify constant M (line 1, position 20)"},
  });
}

TEST(Syntax, SmallestIntegerIsALiteral) {
  // The digits 9223372036854775808 are one past the largest integer, so they are valid only with
  // the sign read as part of the literal. That also makes `.to_string()` apply to the negative
  // number. In `1 - 9223372036854775808` the minus is an operator, and the digits alone are
  // refused at column 5.
  check({
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775808 - 1", "error: Subtraction overflow: -9223372036854775808 - 1 (line 1, position 22)"},
      {"-9223372036854775808.to_string()", R"("-9223372036854775808")"},
      {"9223372036854775808", "error: Syntax error: Invalid number: 9223372036854775808 (line 1, position 1)"},
      {"1 - 9223372036854775808", "error: Syntax error: Invalid number: 9223372036854775808 (line 1, position 5)"},
      {"-9223372036854775809", "error: Syntax error: Invalid number: 9223372036854775809 (line 1, position 2)"},
  });
}

TEST(Syntax, GlobalHoldsOnlyTheTopLevelConstants) {
  // A function that reads `global::C` gets the constant declared at the top level, whatever is in
  // force where it is called: the block's own `C = 2` leaves the result at 1. A constant declared
  // only inside a block or an `if` body is not found, and neither is a top-level variable such as
  // `hello`.
  check({
      {"fn foo() { global::INNER }\n{ const INNER = 0; foo() }",
       "error: Variable not found: global::INNER (line 1, position 12)"},
      {"const C = 42; fn foo() { global::C } foo()", "42"},
      {"const C = 1; fn foo() { global::C } { const C = 2; foo() }", "1"},
      {"let hello = 1; fn foo() { global::hello } foo()",
       "error: Variable not found: global::hello (line 1, position 27)"},
      {"fn foo() { global::C } if true { const C = 3; foo() }",
       "error: Variable not found: global::C (line 1, position 12)"},
  });
}

TEST(Syntax, SubStringsByARange) {
  // Positions count characters and not bytes, so `0..2` of `héllo` is `hé`. An end past the text
  // stops at its length, an end before the start gives an empty string, and a negative bound acts
  // as 0. Assigning to a range may change the length: characters 1 and 2 of `héllo` are replaced
  // by a single `a`, giving `halo`.
  check({
      {"\"hello\"[1..3]", R"("el")"},
      {"let y = \"hello\"; y[1..=3]", R"("ell")"},
      {"\"héllo\"[0..2]", R"("hé")"},
      {"\"hello\"[3..10]", R"("lo")"},
      {"\"hello\"[4..2]", R"("")"},
      // A range never counts from the end.
      {"\"hello\"[-3..2]", R"("he")"},
      {"\"hello\"[-3..-1]", R"("")"},
      {"let s = \"hello\"; s[-2..1] = \"J\"; s", R"("Jello")"},
      {"let text = \"Hello, world!\"; text[7..=11] = \"Earth\"; text", R"("Hello, Earth!")"},
      {"let a = [\"héllo\"]; a[0][1..3] = 'a'; a", R"(["halo"])"},
  });
}

}  // namespace
}  // namespace qm::script
