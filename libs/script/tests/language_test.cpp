/*
 * Pins down the script language by tables of a source text and the outcome expected of it, which
 * check runs and compares. Outcomes are written in debug form: strings are quoted, map keys are in
 * order, and a failure reads as "error: " with its message and position. Rows declare what they
 * use, so they can be moved or removed one by one. Positions count from 1 within the row's source,
 * so editing the text before a failing spot also changes the expected number.
 */
#include <gtest/gtest.h>

#include "script/engine.h"
#include "script/tests/fixtures/outcome.h"

namespace qm::script {
namespace {

// Some results differ from what C++ would give. The minus sign binds before the power, so -2 ** 2
// is (-2) ** 2 = 4. Floats compare with a small tolerance: 1e-16 equals 0 but 1e-15 does not,
// which is why 0.1 + 0.2 == 0.3 holds although the sum prints as 0.30000000000000004. An integer
// and a string are never ordered or equal, yet comparing them is no error. A range is empty when
// nothing lies in it, so 3..3 and 7..=1 are empty and 3..=3 is not.
TEST(Language, ValuesAndOperators) {
  check({
      {"40 + 2", "42"},
      {"7 / 2", "3"},
      {"-7 % 3", "-1"},
      {"2 ** 10", "1024"},
      {"-2 ** 2", "4"},
      {"1 << 4 | 1", "17"},
      {"0xFF & 0b1010", "10"},
      {"0o17", "15"},
      {"1_000_000", "1000000"},
      {"7.0 / 2", "3.5"},
      {"1.0", "1.0"},
      {"0.1 + 0.2", "0.30000000000000004"},
      {"0.1 + 0.2 == 0.3", "true"},
      {"1e-16 == 0", "true"},
      {"1e-15 > 0", "true"},
      {"42 == 42.0", "true"},
      {"42 > \"42\"", "false"},
      {"42 != \"42\"", "true"},
      {"'x' == \"x\"", "true"},
      {"\"a\" + 1 + 'b'", "\"a1b\""},
      {"\"abc\" < \"abd\"", "true"},
      {"[1, 2] + [3]", "[1, 2, 3]"},
      {"#{b: true, a: 1}", "#{\"a\": 1, \"b\": true}"},
      {"[1, \"a\", 'x', (), 2.5]", "[1, \"a\", 'x', (), 2.5]"},
      {"()", "()"},
      {"1e16", "1e16"},
      {"-5.0", "-5.0"},
      {"type_of(1) + type_of(1.0) + type_of('a') + type_of(\"\") + type_of([]) + type_of(#{}) + type_of(())",
       "\"i64f64charstringarraymap()\""},
      {"type_of(1..2) + type_of(1..=2) + type_of(Fn(\"f\")) + type_of(blob()) + type_of(timestamp())",
       "\"rangerange=Fnblobtimestamp\""},
      {"3 in [1, 2, 3]", "true"},
      {"'b' in \"abc\"", "true"},
      {"\"bc\" in \"abc\"", "true"},
      {"\"a\" in #{a: 1}", "true"},
      {"5 in 1..5", "false"},
      {"5 in 1..=5", "true"},
      // A range's properties are its functions too.
      {"let r = 2..5; [r.start, end(r), r.is_empty, is_empty(r), is_empty(3..3), is_empty(3..=3), is_inclusive(r), "
       "is_exclusive(r), start(7..=1), is_empty(7..=1)]",
       "[2, 5, false, false, true, false, false, true, 7, true]"},
      {"4 !in [1, 2]", "true"},
      {"true && false || true", "true"},
      {"true ^ true", "false"},
      {"() ?? 5", "5"},
      {"1 ?? 5", "1"},
  });
}

// Integers are 64 bits wide and a result that does not fit is an error instead of wrapping round.
// 2 ** 63 is one above the largest value, 9223372036854775807. The smallest value is reached by a
// subtraction because its digits without the sign would be too large for a positive integer. A
// negative shift goes the other way, so 16 >> -2 is 16 << 2 = 64. The position reported is that of
// the operator, not of the left operand.
TEST(Language, CheckedIntegerArithmetic) {
  check({
      {"9223372036854775807 + 1", "error: Addition overflow: 9223372036854775807 + 1 (line 1, position 21)"},
      {"1 / 0", "error: Division by zero: 1 / 0 (line 1, position 3)"},
      {"let x = -9223372036854775807 - 1; x", "-9223372036854775808"},
      {"2 ** 63", "error: Power overflow: 2 ** 63 (line 1, position 3)"},
      {"1 << 64", "error: Left-shift overflow: 1 << 64 (line 1, position 3)"},
      {"16 >> -2", "64"},
      {"1 % 0", "error: Modulo division by zero: 1 % 0 (line 1, position 3)"},
  });
}

// Lengths and indexes count characters, not bytes: "héllo" has 5 characters but 6 bytes, as é
// takes two in UTF-8. trim, pad and replace change the variable they are called on, while to_upper
// returns a new string. chars takes a start and a length, or a range. A negative start counts from
// the end, so chars(-2) gives the last two, and a start or length past the end is cut short
// without an error. The raw string keeps its backslash, which the debug form then shows doubled.
TEST(Language, Strings) {
  check({
      {R"("a\tb\x41\u00e9")", "\"a\\tbAé\""},
      {R"(#"raw \n "# )", "\"raw \\\\n \""},
      {"let x = 42; `x = ${x} and ${x + 1}`", "\"x = 42 and 43\""},
      {"`nested ${ `in ${1 + 1}` }`", "\"nested in 2\""},
      {"`a``b`", "\"a`b\""},
      {"\"hello\"[1]", "'e'"},
      {"\"hello\"[-1]", "'o'"},
      {"let s = \"hello\"; s[0] = 'j'; s", "\"jello\""},
      {"\"héllo\".len()", "5"},
      {"\"héllo\".len", "5"},
      {"\"héllo\".bytes", "6"},
      {"\"hello world\".sub_string(6, 5)", "\"world\""},
      {"\"hello\".index_of('l')", "2"},
      {"\"a,b,,c\".split(\",\")", "[\"a\", \"b\", \"\", \"c\"]"},
      {"let s = \"  hi  \"; s.trim(); s", "\"hi\""},
      {"let s = \"abc\"; s.pad(5, '-'); s", "\"abc--\""},
      {"let s = \"aXbX\"; s.replace(\"X\", \"yy\"); s", "\"ayybyy\""},
      {"\"Hello\".to_upper()", "\"HELLO\""},
      {"['a'.to_upper(), 'É'.to_lower(), '1'.to_upper()]", "['A', 'é', '1']"},
      {"let s = \"ab\"; s += \"cd\"; s += 'e'; s", "\"abcde\""},
      // The right side of a compound assignment runs once, whatever the types.
      {"let n = 0; let s = \"a\"; s += { n += 1; \"b\" }; let f = 1.5; f += { n += 1; 1 }; [s, n, f]",
       "[\"ab\", 2, 2.5]"},
      {"\"abc\".contains(\"bc\")", "true"},
      {"parse_int(\"ff\", 16)", "255"},
      {"parse_float(\"2.5\")", "2.5"},
      {"to_string(42)", "\"42\""},
      {"42.to_string()", "\"42\""},
      {"to_debug(\"a\")", "\"\\\"a\\\"\""},
      {"\"abc\".chars()", "['a', 'b', 'c']"},
      {"\"héllo\".chars(2)", "['l', 'l', 'o']"},
      {"\"héllo\".chars(-2)", "['l', 'o']"},
      {"\"héllo\".chars(9)", "[]"},
      {"\"héllo\".chars(1..3)", "['é', 'l']"},
      {"\"héllo\".chars(1..=3)", "['é', 'l', 'l']"},
      {"\"héllo\".chars(1, 2)", "['é', 'l']"},
      {"\"héllo\".chars(3, 10)", "['l', 'o']"},
      {"\"héllo\".chars(1, 0)", "[]"},
      {"let n = 0; for c in \"héllo\".chars(1, 3) { n += 1; } n", "3"},
  });
}

// Arrays are values: after b = a, a push on b leaves a alone. drain returns what it removes, and
// retain returns what it did not keep. In the row with both, drain takes 2 and 4 at the odd
// indexes, then retain(x > 1) keeps 3 and returns 1. With four items, extract(-3, 2) starts at
// index 1 and gives [2, 3], while extract(-3..2) becomes 0..2 and gives [1, 2]. dedup drops equal
// neighbours only, so a later 1 survives. A key that is absent reads as (), not as an error.
TEST(Language, ArraysAndMaps) {
  check({
      {"let a = [1, 2, 3]; a[-1]", "3"},
      {"let a = [1, 2, 3]; a[3]", "error: Array index 3 out of bounds: only 3 elements (line 1, position 21)"},
      {"let a = [1, 2]; let b = a; b.push(3); [a, b]", "[[1, 2], [1, 2, 3]]"},
      {"let a = [[1], [2]]; a[1].push(5); a[0][0] = 9; a", "[[9], [2, 5]]"},
      {"let a = [3, 1, 2]; a.sort(); a", "[1, 2, 3]"},
      {"let a = [3, 1, 2]; a.sort(|x, y| y - x); a", "[3, 2, 1]"},
      {"[1, 2, 3].map(|x| x * 2)", "[2, 4, 6]"},
      {"[1, 2, 3].map(|x, i| x * i)", "[0, 2, 6]"},
      {"[1, 2, 3, 4].filter(|x| x % 2 == 0)", "[2, 4]"},
      {"[1, 2, 3].reduce(|sum, x| sum + x, 0)", "6"},
      {"[1, 2, 3].some(|x| x > 2)", "true"},
      {"[1, 2, 3].all(|x| x > 2)", "false"},
      {"let a = [1, 2, 3, 4, 5]; let b = a.drain(1, 2); [a, b]", "[[1, 4, 5], [2, 3]]"},
      {"let a = [1, 2, 3, 4, 5]; a.retain(|x| x > 2); a", "[3, 4, 5]"},
      {"let a = [1, 2, 3]; a.insert(1, 9); a.pop(); a.shift(); a", "[9, 2]"},
      {"let a = [1, 2, 3, 4]; a.splice(1, 2, [7, 8, 9]); a", "[1, 7, 8, 9, 4]"},
      {"[1, 2, 3, 4].extract(1..3)", "[2, 3]"},
      // A range below zero begins at the first item, where a start position counts from the end.
      {"[[1, 2, 3, 4].extract(-3..2), [1, 2, 3, 4].extract(-3, 2)]", "[[1, 2], [2, 3]]"},
      {"let a = [1, 2, 3, 4]; let d = a.drain(-9..=0); a.splice(-1..1, [9]); [a, d]", "[[9, 3, 4], [1]]"},
      {"let a = [1, 2, 3, 4]; a.retain(-1..2); a", "[1, 2]"},
      {"[\"hello\".sub_string(-3..=1), \"hello\".sub_string(-3, 2)]", "[\"he\", \"ll\"]"},
      {"[1, 2, 3].index_of(2)", "1"},
      {"[1, 2, 3, 2].index_of(2, 2)", "3"},
      {"[1, 2, 3, 2].index_of(|x| x > 1, -2)", "2"},
      {"[1, 2, 3].index_of(9)", "-1"},
      {"[1, 2, 3].all(|x| x > 0) && ![].some(|x| true) && [].all(|x| false)", "true"},
      {"let a = [1, 2, 3, 4]; let b = a.drain(|x, i| i % 2 == 1); let c = a.retain(|x| x > 1); [a, b, c]",
       "[[3], [2, 4], [1]]"},
      {"let a = [1, 1, 2, 2, 1]; a.dedup(); a", "[1, 2, 1]"},
      {"let a = []; a.pad(3, 0); a", "[0, 0, 0]"},
      {"let m = #{a: 1}; m.b = 2; m[\"c\"] = 3; m", "#{\"a\": 1, \"b\": 2, \"c\": 3}"},
      {"let m = #{a: 1}; m.missing", "()"},
      {"let m = #{a: #{b: 1}}; m.a.b += 5; m.a.b", "6"},
      {"let m = #{a: 1, b: 2}; m.keys()", "[\"a\", \"b\"]"},
      {"let m = #{a: 1, b: 2}; m.remove(\"a\"); m", "#{\"b\": 2}"},
      {"let m = #{a: 1}; m.mixin(#{b: 2}); m.len()", "2"},
      {"let x = (); x?.foo", "()"},
      {"let x = (); x?[0]", "()"},
      {"let b = blob(3, 1); b[0] = 255; b", "[ff0101]"},
      {"let n = 0; n[3] = true; n", "8"},
      {"0b1010[1]", "true"},
      {"0b111100[2..5]", "7"},
  });
}

TEST(Language, ControlFlow) {
  check({
      {"let x = 5; if x > 3 { \"big\" } else { \"small\" }", "\"big\""},
      {"let x = if false { 1 }; x", "()"},
      {"let s = 0; for i in 0..5 { s += i; } s", "10"},
      {"let s = 0; for i in range(0, 10, 3) { s += i; } s", "18"},
      {"let s = []; for (x, i) in [\"a\", \"b\"] { s.push(`${i}${x}`); } s", "[\"0a\", \"1b\"]"},
      {"let s = \"\"; for c in \"abc\" { s = c + s; } s", "\"cba\""},
      {"let i = 0; loop { i += 1; if i == 7 { break; } } i", "7"},
      {"let i = 0; let v = loop { i += 1; if i == 3 { break i * 10; } }; v", "30"},
      {"let i = 0; while i < 5 { i += 1; } i", "5"},
      {"for x in [4, 7, 9] { if x > 5 { break x * 2; } }", "14"},
      {"let i = 0; while true { i += 1; if i == 4 { break i; } }", "4"},
      {"let i = 0; do { i += 1; } until i >= 3; i", "3"},
      {"let s = 0; for i in 0..10 { if i % 2 == 0 { continue; } s += i; } s", "25"},
      {"switch 3 { 1 => \"one\", 2 | 3 => \"few\", _ => \"many\" }", "\"few\""},
      {"switch 42 { 0..10 => 1, 10..=50 => 2, _ => 3 }", "2"},
      {"let x = 7; switch x { n if x > 5 => \"big\", _ => \"small\" }",
       "error: Syntax error: A switch case must be a constant (line 1, position 23)"},
      {"let x = 7; switch x { 7 if x > 5 => \"big\", _ => \"small\" }", "\"big\""},
      {"switch \"b\" { \"a\" => 1, \"b\" => { let y = 2; y * 2 } }", "4"},
      {"switch 1.0 { 1 => \"int\", _ => \"other\" }", "\"other\""},
  });
}

// Overloads differ by parameter count, and a method for a type wins over a plain one of the same
// name. Arguments are copies, so change(y) leaves y at 1, but this is the caller's own value, so
// grow really extends a. A function sees no outer variable, just constants through global::,
// unless it is called with a bang. A closure shares the variable it captured instead of copying
// it: x set to 10 after f was made gives 10 + 5 = 15. Functions may be used above the line that
// defines them.
TEST(Language, FunctionsAndClosures) {
  check({
      {"fn add(a, b) { a + b } add(2, 3)", "5"},
      {"fn f() { 1 } fn f(x) { x } f() + f(10)", "11"},
      {"fn early(x) { if x { return 1; } 2 } early(true) + early(false)", "3"},
      {"fn change(x) { x = 5; } let y = 1; change(y); y", "1"},
      {"fn int.double() { this * 2 } 21.double()", "42"},
      {"fn grow() { this.push(1); } let a = []; a.grow(); a.grow(); a", "[1, 1]"},
      {"fn int.calc() { 1 } fn calc() { 2 } [5.calc(), \"x\".calc()]", "[1, 2]"},
      {"const LIMIT = 10; fn f() { global::LIMIT * 2 } f()", "20"},
      {"let x = 1; fn f() { x } f()", "error: Variable not found: x (line 1, position 21)"},
      {"let x = 1; let f = |y| x + y; x = 10; f.call(5)", "15"},
      {"let count = 0; let inc = || count += 1; inc.call(); inc.call(); count", "2"},
      {"let f = |a, b| a * b; let g = f.curry(6); g.call(7)", "42"},
      {"let f = Fn(\"add\"); fn add(a, b) { a + b } f.call(1, 2)", "3"},
      {"fn add(a, b) { a + b } call(Fn(\"add\"), 4, 5)", "9"},
      {"let f = |x| x + 1; f(41)", "42"},
      {"let f = |x| x; f.name.starts_with(\"anon$\") && f.is_anonymous", "true"},
      {"let m = #{n: 2, twice: |x| x * this.n}; m.twice(21)", "42"},
      {"fn f(x) { if x == 0 { 0 } else { x + f(x - 1) } } f(10)", "55"},
      {"fn inc() { x += 1; } let x = 1; inc!(); x", "2"},
      {"is_def_fn(\"foo\", 1)", "false"},
      {"let z = 1; is_def_var(\"z\")", "true"},
      {"exit(7); 8", "7"},
      {"let f = |a| { let b = a * 2; b }; let k = 3; let g = |x| x + k; [f.call(4), g.call(1), g.curry(2).call()]",
       "[8, 4, 5]"},
  });
}

// A thrown value reaches catch unchanged, so 42 + 1 = 43, while a failure of the engine arrives as
// a map with type, message, line and position. Its message leaves the position out. A bare throw
// in a catch passes the same value on. Writing to a constant is found when compiling, hence a
// syntax error. An incomplete script is reported one past its last character, and an open string
// at its opening quote. The rows that end in a backslash check that an escape at the very end of
// the text does not read beyond it.
TEST(Language, ErrorsAndCatching) {
  check({
      {"try { throw 42; } catch (e) { e + 1 }", "43"},
      {"try { throw \"bad\"; } catch { \"caught\" }", "\"caught\""},
      {"try { 1 / 0 } catch (e) { [e.type, e.line, e.position] }", "[\"Arithmetic\", 1, 9]"},
      {"try { 1 / 0 } catch (e) { e.message }", "\"Division by zero: 1 / 0\""},
      {"try { try { throw 1; } catch { throw; } } catch (e) { e * 10 }", "10"},
      {"throw \"boom\"", "error: Runtime error: boom (line 1, position 1)"},
      {"foo(1, \"a\")", "error: Function not found: foo (i64, string) (line 1, position 1)"},
      {"undefined_variable", "error: Variable not found: undefined_variable (line 1, position 1)"},
      {"const x = 1; x = 2;", "error: Syntax error: Cannot modify constant x (line 1, position 16)"},
      {"if 1 { 2 }", "error: Boolean value expected but gets i64 (line 1, position 4)"},
      {"import \"lib\" as lib;", "error: Module not found: lib (line 1, position 1)"},
      {"let x = ", "error: Syntax error: Script is incomplete (line 1, position 9)"},
      {"let x = 1 +* 2;", "error: Syntax error: Unexpected '*' (line 1, position 12)"},
      {"\"open", "error: Syntax error: Open string is not terminated (line 1, position 1)"},
      {"\"\\", "error: Syntax error: Open string is not terminated (line 1, position 1)"},
      {"'\\", "error: Syntax error: Invalid character literal (line 1, position 1)"},
      {"`\\", "error: Syntax error: Open string is not terminated (line 1, position 1)"},
      {"break;", "error: Syntax error: 'break' not inside a loop (line 1, position 1)"},
      {"fn f() { fn g() {} }",
       "error: Syntax error: Functions can only be defined at global level (line 1, position 10)"},
      {"for x in 5 { }", "error: For loop expects an iterable type but gets i64 (line 1, position 10)"},
  });
}

// The list holds named functions in the order shown, private ones included; the closure handed to
// map in the same script does not appear in it. A name narrows the list and a count after it picks
// one overload, so "a" with 2 skips the a without parameters. A name without a match gives an
// empty list, not an error. The key this_type exists only for a function bound to a type, which is
// why the row tests for its presence instead of reading it.
TEST(Language, ScriptFunctionsDescribeThemselves) {
  check({
      {"fn a(x, y) {} private fn b() {} fn int.c() {} get_fn_metadata_list().map(|m| m.name)", "[\"a\", \"b\", \"c\"]"},
      {"fn a(x, y) {} fn a() {} get_fn_metadata_list(\"a\", 2)",
       "[#{\"access\": \"public\", \"is_anonymous\": false, \"name\": \"a\", \"params\": [\"x\", \"y\"]}]"},
      {"private fn b() {} get_fn_metadata_list(\"b\")[0].access", "\"private\""},
      {"fn int.c() {} fn d() {} get_fn_metadata_list().map(|m| \"this_type\" in m)", "[true, false]"},
      {"get_fn_metadata_list(\"none\")", "[]"},
  });
}

// Bit 0 is the lowest and a negative index counts from the top, so x[-64] is bit 0 and x[-1] the
// sign. 0b1011_0110[2..6] takes bits 2 to 5, 1101, which is 13. Writing a range keeps as many low
// bits as fit: 0xFF into 4..=7 gives 240, and bit 0 makes it 241. Ranges are clipped to the 64
// bits, but a single index or a start of 64 is an error. Tags have 32 bits, so there index 32 is
// already out. With a tag of 3, tag[1..3] += 1 turns 01 into 10 and leaves 5.
TEST(Language, IntegersAreFieldsOfBits) {
  check({
      {"let x = 0b1011_0110; [x[1], x[0], x[-64], (-1)[-1]]", "[true, false, false, true]"},
      {"0b1011_0110[2..6]", "13"},
      {"0b1011_0110[4..=7]", "11"},
      {"0b1011_0110[-3..2]", "2"},
      {"0b1011_0110[60..100]", "0"},
      {"let x = 0; x[4..=7] = 0xFF; x[0] = true; x", "241"},
      {"let x = -1; x[0..64] = 5; x", "5"},
      {"let x = 0; x[62..70] = -1; [x < 0, x[62], x[61], x[0..62]]", "[true, true, false, 0]"},
      {"let x = 0; x[-1] = true; x < 0", "true"},
      {"let x = 0; x[1..3] = true;", "error: A range of bits is an integer (line 1, position 13)"},
      {"let x = 0; x[64] = true;", "error: Bit-field index 64 out of bounds (line 1, position 13)"},
      {"0b1011_0110.get_bits(4..=7)", "11"},
      {"0b1011_0110.get_bits(-60, 4)", "11"},
      {"0b1011_0110.get_bits(4, 100)", "11"},
      {"0b1011_0110.get_bits(4, 0)", "0"},
      {"let x = 0; x.set_bits(2..4, 7); x.set_bits(-2, 5, 3); x", "-4611686018427387892"},
      {"let x = 0; x.set_bits(64, 1, 1);", "error: Bit-field index 64 out of bounds (line 1, position 14)"},
      {"0b1011.bits(1, 2)", "[true, false]"},
      {"0b1011.bits(1..=3)", "[true, false, true]"},
      {"let x = 1; x[-1] = true; x.bits(-2)", "[false, true]"},
      {"0b1011.bits(70)", "[]"},
      {"0b1011.bits().len()", "64"},
      {"let x = 42; x.tag[3..5] = 2; [x.tag[3..5], x.tag, x]", "[2, 16, 42]"},
      {"let x = 42; x.tag[0] = true; x.tag[-1] = true; x.tag", "-2147483647"},
      {"let x = 42; x.tag = 3; x.tag[1..3] += 1; x.tag", "5"},
      {"let a = [1]; a[0].tag[2] = true; a[0].tag", "4"},
      {"let x = 42; x.tag[32] = true;", "error: Bit-field index 32 out of bounds (line 1, position 18)"},
  });
}

// A tag is a signed 32-bit number carried beside the value, 0 until set. Copying a variable copies
// its tag, but a computed value such as x + 1 starts again at 0. On a map the dot looks up a key,
// so m.tag is () and the tag has to be read with tag(m). 3000000000 is above 2147483647, the
// largest i32, and is refused instead of cut down. In the last row map tags each item with its
// index and filter keeps the item 1, whose tag of 1 has come along.
TEST(Language, EveryValueCarriesATag) {
  check({
      {"let x = 42; x.tag", "0"},
      {"let x = 42; x.tag = 123; [x.tag, x.tag(), tag(x), x]", "[123, 123, 123, 42]"},
      {"let x = \"s\"; set_tag(x, -7); let y = x; y.tag", "-7"},
      {"let m = #{a: 1}; set_tag(m, 5); [tag(m), m.tag]", "[5, ()]"},
      {"let x = 1; x.tag = 5; let y = x + 1; y.tag", "0"},
      {"let x = 1; x.tag = 6; x.tag[1]", "true"},
      {"let x = 42; x.tag = 3000000000;", "error: 3000000000 is too large for 'i32' (line 1, position 15)"},
      {"let x = 42; set_tag(x, -3000000000);", "error: -3000000000 is too large for 'i32' (line 1, position 13)"},
      // A function that writes its first argument writes a variable given to it, but not a constant.
      {"let a = [1]; push(a, 2); a", "[1, 2]"},
      {"const A = [1]; push(A, 2); A", "[1]"},
      {"let a = [1]; push(a + [], 2); a", "[1]"},
      {"let a = [0, 1, 2].map(|v, i| { v.tag = i; v }).filter(|v| v.is_odd()); a[0].tag", "1"},
  });
}

}  // namespace
}  // namespace qm::script
