/*
 * Checks scripts that read, write or call a method through a chain of indices and properties, such
 * as `a[1][0] += 1`. Expected texts show the whole container afterwards, so a write that lands in
 * a copy or reaches a shared value shows up. Error texts include the column, which fixes the key
 * or operator that is blamed. The tests about size limits set up their own engine with very small
 * limits, because totals have to stay right across nested writes.
 */
#include <gtest/gtest.h>

#include "script/engine.h"
#include "script/tests/fixtures/outcome.h"

namespace qm::script {
namespace {

TEST(Places, WritesThroughIndicesReadTheKeysFirstAndCopyWhatIsShared) {
  // Assigning copies: after `let b = a`, a write to `a[0][0]` leaves `b` alone, while a variable
  // captured by a closure is shared and shows the new value. Indexing an integer reaches its bits,
  // so setting bit 1 of 5 gives 7. A bad key is reported at its own bracket, a failed operation at
  // its operator: in `a[1][2]` column 31 is the second bracket. The division case works out as 1.5
  // * 4 = 6.0, then 1.5 - 4 / 6.0 = 0.8333333333333334.
  check({
      // The index is read before the right side runs.
      {"let a = [1, 2, 3]; let i = 0; a[i] = { i = 2; 9 }; [a, i]", "[[9, 2, 3], 2]"},
      {"let a = [[1, 2], [3, 4]]; a[1][-1] += 10; a", "[[1, 2], [3, 14]]"},
      {"let a = [[1.5]]; a[0][0] *= 2; a", "[[3.0]]"},
      {"let a = [[1]]; let b = a; a[0][0] = 2; [a, b]", "[[[2]], [[1]]]"},
      {"let a = [[0]]; let f = || a; a[0][0] = 3; [a, f.call()]", "[[[3]], [[3]]]"},
      {"let a = [1, 2]; a[0] += \"x\"; a", "[\"1x\", 2]"},
      {"let a = [1, [2]]; a[1][0] = [1, 2, 3]; a", "[1, [[1, 2, 3]]]"},
      // Other containers on the way, and other kinds of key.
      {"let m = #{a: [1, 2]}; m.a[1] = 5; m", "#{\"a\": [1, 5]}"},
      {"let a = [#{x: 1}]; a[0][\"x\"] += 1; a", "[#{\"x\": 2}]"},
      {"let a = [\"ab\"]; a[0][1] = 'z'; a", "[\"az\"]"},
      {"let x = 5; x[1] = true; x", "7"},
      {"let a = [blob()]; a[0] += 1; a[0] += 2; a", "[[0102]]"},
      {"let a = [#{x: 1}]; a[0][\"y\"] += 1; a", "error: Property not found: y (line 1, position 24)"},
      {"let a = [[1, 2], [3, 4]]; a[1][2] += 10; a",
       "error: Array index 2 out of bounds: only 2 elements (line 1, position 31)"},
      {"let a = [[1, 2], [3, 4]]; a[-3][0] = 1; a",
       "error: Array index -3 out of bounds: only 2 elements (line 1, position 28)"},
      {"let a = [1, 2]; a[\"x\"] = 0", "error: Cannot index a array with a string (line 1, position 18)"},
      // The right side worked out from elements where they are, and where that cannot be done.
      {"let a = [[1.5, 2]]; let b = [4]; a[0][1] = a[0][0] * b[0]; a[0][0] -= b[0] / a[0][1]; a",
       "[[0.8333333333333334, 6.0]]"},
      {"let a = [\"x\", 1]; a[1] = a[0] + a[1]; a", "[\"x\", \"x1\"]"},
      {"let a = [9223372036854775807, 1]; a[0] = a[0] + a[1]",
       "error: Addition overflow: 9223372036854775807 + 1 (line 1, position 47)"},
      {"let a = [1, 2]; a[0] = a[0] / 0", "error: Division by zero: 1 / 0 (line 1, position 29)"},
      {"let a = [9223372036854775807]; a[0] += 1",
       "error: Addition overflow: 9223372036854775807 + 1 (line 1, position 37)"},
      {"const a = [1]; a[0] = 2", "error: Cannot modify constant a (line 1, position 21)"},
      {"let a = [1]; a[j] = 2", "error: Variable not found: j (line 1, position 16)"},
  });
}

TEST(Places, AMethodWritesThroughAPathLongerThanItsListsHoldInPlace) {
  // The paths have five or six steps, and one call passes five arguments besides `this`: 1 + 2 + 3
  // + 4 + 5 + 6 = 21, stored in place and returned. `b` must keep the old value however deep the
  // write goes. In the `retain` case the inner array `[1]` compared with 2 is false and not an
  // error, so only 5 stays.
  check({
      {"let a = [[[[[[[1]]]]]]]; let b = a; a[0][0][0][0][0][0].push(2); [a, b]",
       "[[[[[[[[1, 2]]]]]]], [[[[[[[1]]]]]]]]"},
      {"let a = [[[[[[[1]]]]]]]; a[0][0][0][0][0].push(5); a[0][0][0][0][0].retain(|v| v > 2); a", "[[[[[[5]]]]]]"},
      {"fn sum(a, b, c, d, e) { this += a + b + c + d + e; this }\nlet m = #{x: [[[[[1]]]]]};"
       " [m.x[0][0][0][0][0].sum(2, 3, 4, 5, 6), m]",
       "[21, #{\"x\": [[[[[21]]]]]}]"},
      {"let a = [[[[[[[1]]]]]]]; a[0][0][0][0][0][1].push(2)",
       "error: Array index 1 out of bounds: only 1 elements (line 1, position 42)"},
  });
}

TEST(Places, AConditionReadsAnElementWhereItIs) {
  // The element is read again on each pass: the body clears `a[0]` once `n` is 4, and the loop
  // ends there. A condition has to be a boolean; a number is refused, and so is the `()` that a
  // missing map key gives.
  check({
      {"let a = [true]; let n = 0; while a[0] { n += 1; if n > 3 { a[0] = false; } } n", "4"},
      {"let m = #{on: [false, true]}; if m[\"on\"][-1] { 1 } else { 2 }", "1"},
      {"let a = [1]; if a[0] { 1 }", "error: Boolean value expected but gets i64 (line 1, position 18)"},
      {"let m = #{}; if m[\"x\"] { 1 }", "error: Boolean value expected but gets () (line 1, position 18)"},
      {"let a = [[true]]; if a[0][5] { 1 }",
       "error: Array index 5 out of bounds: only 1 elements (line 1, position 26)"},
  });
}

TEST(Places, ANestedWriteIsHeldToTheSizeLimitsOfTheWholeValue) {
  Engine engine;
  // Each array at any depth counts its own items, nested arrays included. `[[0], [[1, 2]]]` is 2
  // outer + 1 + 1 + 2 = 6 and just fits; a third inner item makes 7. In the last case the first
  // write drops the total from 6 to 4, which leaves room for the second to bring it back to 6.
  engine.limits.max_array_items = 6;
  engine.limits.max_string_bytes = 4;
  auto run = [&](std::string_view source) {
    const auto result = eval(source, engine);
    return result ? result->debug() : "error: " + result.error().text();
  };
  EXPECT_EQ(run("let a = [[0], [0]]; a[1][0] = [1, 2]; a"), "[[0], [[1, 2]]]");
  EXPECT_EQ(run("let a = [[0], [0]]; a[1][0] = [1, 2, 3]; a"),
            "error: Size of array/BLOB too large (line 1, position 29)");
  EXPECT_EQ(run("let a = [[\"ab\"]]; a[0][0] += \"cd\"; a"), "[[\"abcd\"]]");
  EXPECT_EQ(run("let a = [[\"ab\"]]; a[0][0] += \"cde\"; a"),
            "error: Length of string too large (line 1, position 27)");
  // A write that gives back what it took keeps the totals true for the next one.
  EXPECT_EQ(run("let a = [[[1, 2]], [0]]; a[0][0] = 0; a[1][0] = [1, 2]; a"), "[[0], [[1, 2]]]");
}

TEST(Places, TheKeysOfAMapCountTowardsTheStringLimit) {
  // One engine serves all the cases, so bytes still counted after one script would make the
  // passing cases at the end fail.
  Engine engine;
  // Keys and string values share these four bytes: `ab` and `cde` come to 5 and are refused, while
  // key `cd` with value `"ef"` comes to exactly 4. Writing to a key that exists does not count the
  // key again.
  engine.limits.max_string_bytes = 4;
  for (const Case& c : std::initializer_list<Case>{
           {"let m = #{}; m[\"abcd\"] = 1; m", "#{\"abcd\": 1}"},
           {"let m = #{}; m[\"abcde\"] = 1; m", "error: Length of string too large (line 1, position 25)"},
           {"let m = #{}; m.abcde = 1; m", "error: Length of string too large (line 1, position 22)"},
           {"let m = #{ab: 1}; m.cde = 1; m", "error: Length of string too large (line 1, position 25)"},
           {"let m = #{a: #{}}; m.a.bcde = 1; m", "error: Length of string too large (line 1, position 29)"},
           {"let m = #{}; m.set(\"abcde\", 1); m", "error: Length of string too large (line 1, position 16)"},
           {"let m = #{ab: 1}; m.mixin(#{cde: 1}); m", "error: Length of string too large (line 1, position 21)"},
           {"let m = #{abcde: 1}; m", "error: Length of string too large (line 1, position 9)"},
           // A key taken out gives its bytes back.
           {"let m = #{ab: 1}; m.remove(\"ab\"); m.cd = \"ef\"; m", "#{\"cd\": \"ef\"}"},
           {"let m = #{ab: 1}; m.ab = 2; m.ab = \"cd\"; m", "#{\"ab\": \"cd\"}"},
       }) {
    const auto result = eval(c.source, engine);
    EXPECT_EQ(result ? result->debug() : "error: " + result.error().text(), c.expected) << c.source;
  }
}

}  // namespace
}  // namespace qm::script
