/*
 * Runs short scripts through the engine and compares what comes back, as debug text, with the text
 * expected. Tests that need only the usual engine hand pairs of script and expected text to
 * `check` or `outcome`. Tests about size limits or about what `print` and `debug` write build a
 * `LimitedEngine` on the stack, whose `run` turns a value or an error into one comparable string.
 * Where a variable must outlive one script, the test passes the same `Scope` to several runs
 * instead.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/engine.h"
#include "script/tests/fixtures/outcome.h"

namespace qm::script {
namespace {

// An engine with the string limit of extensions and a capture of what `print` and `debug` write.
struct LimitedEngine {
  Engine engine;
  // Filled by both callbacks in call order, without a mark of which of the two wrote an entry.
  std::vector<std::string> output;
  // The default is 4 MiB; the display tests pass 300 so that a short array already goes past it.
  explicit LimitedEngine(std::uint64_t max_string_bytes = 4'194'304) {
    engine.limits.max_string_bytes = max_string_bytes;
    // The `for_each` test counts on this number: one array of 30,000 items has to fit and two
    // together must not.
    engine.limits.max_array_items = 50'000;
    engine.limits.max_map_entries = 10'000;
    // Both callbacks capture `this`, so the object has to stay where it was built. Tests keep it
    // as a local and neither copy nor move it.
    engine.on_print([this](std::string_view text) { output.emplace_back(text); });
    // The position is dropped, so `debug(x)` and `print(x)` leave equal entries for the same
    // value.
    engine.on_debug([this](std::string_view text, Position) { output.emplace_back(text); });
  }
  // Gives the debug form, so a string result comes back in quotes and a number without them. No
  // scope is passed in, which is why the test that keeps `x` between scripts calls `engine.run`
  // itself.
  std::string run(std::string_view source) {
    const auto result = eval(source, engine);
    return result ? result->debug() : "error: " + result.error().text();
  }
};

TEST(Display, AFunctionValueShowsItsNameAloneSoAValueThatHoldsItselfEnds) {
  check({
      {"fn foo(x) { x } Fn(\"foo\").to_string()", "\"Fn(foo)\""},
      {"fn foo(x, y) { x } `${Fn(\"foo\").curry([1, 2])}`", "\"Fn(foo)\""},
      {"let f = |x| x; f.to_string() == `Fn(${f.name})`", "true"},
      {"let x = #{}; x.a = || x; x", "#{\"a\": Fn(anon$1_20)}"},
      {"let x = #{}; x.a = || x; x.to_string()", "\"#{\\\"a\\\": Fn(anon$1_20)}\""},
      {"let x = []; x.push(|| x); x.push(x); x", "[Fn(anon$1_20), [Fn(anon$1_20)]]"},
      {"let x = #{}; x.a = || x; x.a.call().a.call().to_debug()", "\"#{\\\"a\\\": Fn(anon$1_20)}\""},
  });
}

TEST(Display, ValuesThatHoldThemselvesCompareWithoutEnd) {
  // Two calls of `make` give closures that differ, although their text would be the same, while a
  // copy made with `let y = x` stays equal. Curried arguments take part in the comparison: 1
  // against 1 is equal, 1 against 2 is not.
  check({
      {"fn make() { let x = #{}; x.a = || x; x } make() == make()", "false"},
      {"let x = #{}; x.a = || x; let y = x; x == y", "true"},
      {"fn f(a, b) { a } Fn(\"f\").curry(1) == Fn(\"f\").curry(1)", "true"},
      {"fn f(a, b) { a } Fn(\"f\").curry(1) == Fn(\"f\").curry(2)", "false"},
  });
}

TEST(Display, ASelfHoldingValueShowsThroughEveryRoadAndTheSessionGoesOn) {
  LimitedEngine s;
  Scope scope;
  // All three runs share `scope`, so `x` declared here is still there for the later scripts.
  ASSERT_TRUE(s.engine.run(*s.engine.compile("let x = #{}; x.a = || x;"), scope));
  const auto shown = s.engine.run(*s.engine.compile("print(x); debug(x); `${x}` + x.to_string() + x"), scope);
  ASSERT_TRUE(shown) << shown.error().text();
  // Expected five times: three copies joined in the returned string, from the interpolation,
  // `to_string` and `+`, and two entries in `output`, from `print` and `debug`.
  const std::string text = "#{\"a\": Fn(anon$1_20)}";
  EXPECT_EQ(shown->as_string(), text + text + text);
  EXPECT_EQ(s.output, (std::vector<std::string>{text, text}));
  // Each `a.call()` hands back `x` itself, so two hops through the closure must still compare
  // equal to the start.
  EXPECT_EQ(s.engine.run(*s.engine.compile("x.a.call().a.call() == x"), scope)->as_bool(), true);
}

TEST(Display, TextBuiltForDisplayStopsAtTheStringLimit) {
  // Forty items of ten characters each show in about 480 bytes, past a limit of 300.
  const std::string items = "let a = []; a.pad(40, \"0123456789\"); ";
  for (const char* road :
       {"a.to_string()", "a.to_debug()", "print(a)", "debug(a)", "`${a}`", "\"\" + a", "a + \"\"",
        "let s = \"\"; s += a; s", "let s = \"\"; s.append(a); s", "let m = #{a: a}; m.to_string()"}) {
    LimitedEngine s(300);
    // The match ends at the line number because the column differs from one entry to the next.
    EXPECT_TRUE(s.run(items + road).starts_with("error: Length of string too large (line 1")) << road;
    // For `print` and `debug` this shows that the callback is not reached with a shortened text:
    // the limit stops the script first.
    EXPECT_TRUE(s.output.empty()) << road;
  }
  LimitedEngine s(300);
  // Twenty items take 12 bytes each with their quotes, 240 in all; 19 separators of two bytes add
  // 38 and the brackets 2, which makes 280 and stays below 300.
  EXPECT_EQ(s.run("let a = []; a.pad(20, \"0123456789\"); a.to_string().len()"), "280");
}

TEST(Strings, TextLosesACharacterAndSplitsFromEitherEnd) {
  // Subtracting a character removes each occurrence, so both `ï` go. The count given to `split`
  // and `split_rev` is the number of pieces, not of cuts, and the last piece holds the unsplit
  // rest; 0 acts like 1 and gives the whole text. `split_rev` cuts from the end and lists pieces
  // in that order: `split_rev('l', 3)` yields `o, foo!`, then the empty piece between the two `l`,
  // then all that is left.
  check({
      {"\"test\" - 's'", "\"tet\""},
      {"let s = \"test\"; s -= 's'; s", "\"tet\""},
      {"\"naïveï\" - 'ï'", "\"nave\""},
      {"\"hello, world! hello, foo!\".split_rev(\"ll\", 2)", "[\"o, foo!\", \"hello, world! he\"]"},
      {"\"hello, world! hello, foo!\".split_rev('l', 3)", "[\"o, foo!\", \"\", \"hello, world! he\"]"},
      {"\"hello, world! hello, foo!\".split_rev('l')", "[\"o, foo!\", \"\", \"d! he\", \"o, wor\", \"\", \"he\"]"},
      {"\"a,b\".split_rev(\",\", 0)", "[\"a,b\"]"},
      {"\"hello, world! hello, foo!\".split(\"ll\", 2)", "[\"he\", \"o, world! hello, foo!\"]"},
      {"\"hello, world! hello, foo!\".split('l', 3)", "[\"he\", \"\", \"o, world! hello, foo!\"]"},
      {"\"a,b\".split(\",\", 0)", "[\"a,b\"]"},
      // An empty separator comes before each character and at the end, and the count holds for it too.
      {"[\"aé\".split(\"\"), \"abc\".split(\"\", 2), \"abc\".split(\"\", 3), \"abc\".split(\"\", 9)]",
       "[[\"\", \"a\", \"é\", \"\"], [\"\", \"abc\"], [\"\", \"a\", \"bc\"], [\"\", \"a\", \"b\", \"c\", \"\"]]"},
      {"[\"aé\".split_rev(\"\"), \"abé\".split_rev(\"\", 2), \"abé\".split_rev(\"\", 3), \"ab\".split_rev(\"\", 1)]",
       "[[\"\", \"é\", \"a\", \"\"], [\"\", \"abé\"], [\"\", \"é\", \"ab\"], [\"ab\"]]"},
      {"let ch = 'a'; ch.make_upper(); ch", "'A'"},
      {"let ch = 'A'; ch.make_lower(); ch", "'a'"},
      {"let s = \"ab\"; s.append(blob(2, 0x41)); s", "\"abAA\""},
  });
}

TEST(Functions, IsDefFnWithATypeFindsMethodsOfThatTypeAlone) {
  // The count leaves out `this`, so `do_update(x, y)` is found with 2 and not with 1. `int` and
  // `i64` name the same type, and a function declared without a type is not found when one is
  // asked for.
  check({
      {"fn int.do_update(x, y) { this += x * y }\nis_def_fn(\"int\", \"do_update\", 2)", "true"},
      {"fn int.do_update(x, y) { this += x * y }\nis_def_fn(\"i64\", \"do_update\", 2)", "true"},
      {"fn int.do_update(x, y) { this += x * y }\nis_def_fn(\"float\", \"do_update\", 2)", "false"},
      {"fn int.do_update(x, y) { this += x * y }\nis_def_fn(\"int\", \"do_update\", 1)", "false"},
      {"fn do_update(x, y) { x }\nis_def_fn(\"int\", \"do_update\", 2)", "false"},
      {"fn \"My-Type\".f() { 1 }\nis_def_fn(\"My-Type\", \"f\", 0)", "true"},
  });
}

TEST(Arrays, CallbacksWithoutAnItemParameterHaveTheItemAsThis) {
  // The parameters left after currying decide where the item goes. `sub(b)` curried with 10 has
  // none left, so the item is `this` and 1 gives 1 - 10 = -9. `sub(a, b)` curried with 10 has one
  // left, so the item becomes `b` and 1 gives 10 - 1 = 9. In `reduce` the single parameter is the
  // running sum: 42 + 123 + 99 = 264.
  check({
      {"[1, 2].map(|| this * 10)", "[10, 20]"},
      {"[1, 2, 3].filter(|| this > 2)", "[3]"},
      {"fn sub(b) { this - b }\n[1, 2, 3].map(Fn(\"sub\").curry(10))", "[-9, -8, -7]"},
      {"fn sub(a, b) { a - b }\n[1, 2, 3].map(Fn(\"sub\").curry(10))", "[9, 8, 7]"},
      {"[42, 123, 99].some(|| this > 50)", "true"},
      {"[42, 123, 99].all(|| this > 50)", "false"},
      {"[42, 123, 99].reduce(|sum| sum + this, 0)", "264"},
      {"[42, 123, 99].reduce_rev(|sum| sum + this, 0)", "264"},
      {"[42, 123, 99].index_of(|| this > 100)", "1"},
      {"let a = [1, 2, 3, 4]; a.retain(|| this % 2 == 0); a", "[2, 4]"},
      {"let a = [1, 2, 3, 4]; a.drain(|| this % 2 == 0)", "[2, 4]"},
      // The item is a copy: what the callback does to it stays there.
      {"let a = [1, 2]; a.map(|| { this += 1; this }); a", "[1, 2]"},
  });
}

TEST(Arrays, ForEachFindAndFindMap) {
  // Unlike `map`, `for_each` keeps what the callback does to `this`, and its one parameter is the
  // index: 84 / (2 - 0 + 1) = 28, 246 / 2 = 123, 198 / 1 = 198. When the callback throws, the
  // array is as before. The number after the callback of `find` and `find_map` is the index to
  // start at, and a negative one counts from the end: -3 of four items starts at index 1.
  // `find_map` passes over `()` results, such as a missing property.
  check({
      {"let a = [1, 2]; a.for_each(|| this *= 10); a", "[10, 20]"},
      {"let a = [42, 123, 99]; a.for_each(|| this *= 2); a", "[84, 246, 198]"},
      {"let a = [84, 246, 198]; a.for_each(|i| this /= 2 - i + 1); a", "[28, 123, 198]"},
      {"let m = #{a: [1, 2]}; m.a.for_each(|| this = `${this}`); m", "#{\"a\": [\"1\", \"2\"]}"},
      {"let a = [1, 2]; a.for_each(|| a.push(9)); a", "[1, 2]"},
      {"let a = [1, 2]; try { a.for_each(|| { this = 0; throw 1; }); } catch {} a", "[1, 2]"},
      {"[1, 2, 3].find(|v| v > 1)", "2"},
      {"[1, 2, 3].find(|| this > 5)", "()"},
      {"[1, 2, 3, 4].find(|v, i| v > 1 && i > 1)", "3"},
      {"[1, 5, 2, 6].find(|v| v > 4, 2)", "6"},
      {"[1, 5, 2, 6].find(|v| v > 4, -3)", "5"},
      {"[#{a: 1}].find_map(|m| m.a)", "1"},
      {"[#{}, #{b: 2}, #{b: 3}].find_map(|m| m.b)", "2"},
      {"[#{}, #{b: 2}, #{b: 3}].find_map(|| this.b, 2)", "3"},
      {"[1, 2].find_map(|v| ())", "()"},
  });
  // What the callback makes of the items is held to the size limits.
  LimitedEngine s;
  // `big` alone fits in the 50,000 items of `LimitedEngine`, but two copies come to 60,000.
  EXPECT_TRUE(s.run("let a = [1, 2]; let big = []; big.pad(30000, 0); a.for_each(|| this = big); a")
                  .starts_with("error: Size of array/BLOB too large"));
}

TEST(Blobs, BytesGoInAndComeOutByEveryForm) {
  // An integer adds only its low byte: 0x1ff goes in as ff and 0x142 as 42. Text goes in as UTF-8,
  // so `é` adds c3 a9. `chop(n)` keeps the last n bytes and does nothing when the blob is shorter.
  // Taking a byte from an empty blob gives 0 and not an error.
  check({
      {"let b = blob(); b += 1; b", "[01]"},
      {"let b = blob(); b += 0x1ff; b += 'a'; b += \"é\"; b += blob(1, 7); b", "[ff61c3a907]"},
      {"let m = #{b: blob()}; m.b += 2; m.b += \"hi\"; m", "#{\"b\": [026869]}"},
      {"blob(1, 0x41) + 'é'", "[41c3a9]"},
      {"let b = blob(); b.append(1); b.len()", "1"},
      {"let b = blob(); b.append('a'); b", "[61]"},
      {"let b = blob(2, 0x41); b.append(b); b.push(0x142); b", "[4141414142]"},
      {"let b = blob(5, 0x42); b.append(\"hello\"); b", "[424242424268656c 6c6f]"},
      {"let b = blob(3, 0x41); b += \"hi\"; type_of(b)", "\"blob\""},
      {"let b = blob(5, 1); b.chop(3); b.len()", "3"},
      {"let b = blob(); b += 1; b += 2; b += 3; b += 4; b += 5; b.chop(3); b.chop(10); b", "[030405]"},
      {"let b = blob(3); b.chop(0); b", "[]"},
      {"let b = blob(); [b.pop(), b.shift(), b.remove(3)]", "[0, 0, 0]"},
      {"let b = blob(2, 9); [b.pop(), b.shift(), b]", "[9, 9, []]"},
  });
}

TEST(Blobs, SpansAreAStartAndALengthOrARange) {
  // Holds the bytes 01 to 05 and is put before each script, so what one case drains or splices
  // does not reach the next.
  const std::string five = "let b = blob(); b += 1; b += 2; b += 3; b += 4; b += 5; ";
  const auto with_five = [&](const char* rest) { return outcome(five + rest); };
  // A negative start counts from the end when a length follows, so `drain(-1, 1)` takes 05, but
  // becomes 0 in a range, so `-1..2` takes 01 and 02. A start past the end gives an empty span,
  // and `splice` then appends. Bytes 02 03 read little-endian are 0x0302 = 770; read big-endian
  // they fill the top of the eight bytes, giving 0x0203 << 48. `retain` returns what it removed.
  for (const Case& c : std::initializer_list<Case>{
           {"let d = b.drain(1..3); [b, d]", "[[010405], [0203]]"},
           {"let d = b.drain(1..=2); [b, d]", "[[010405], [0203]]"},
           {"let d = b.drain(1, 2); [b, d]", "[[010405], [0203]]"},
           {"let d = b.drain(-1, 1); [b, d]", "[[01020304], [05]]"},
           {"let d = b.drain(-1..2); [b, d]", "[[030405], [0102]]"},
           {"let r = b.retain(-9..=0); [b, r]", "[[01], [02030405]]"},
           {"b.parse_le_int(-9..2)", "513"},
           {"let r = b.retain(1..4); [b, r]", "[[020304], [0105]]"},
           {"let r = b.retain(1..=3); [b, r]", "[[020304], [0105]]"},
           {"let r = b.retain(1, 2); [b, r]", "[[0203], [010405]]"},
           {"let r = b.retain(9, 2); [b, r]", "[[], [0102030405]]"},
           {"b.splice(1..3, blob(1, 9)); b", "[01090405]"},
           {"b.splice(1..=2, blob(1, 9)); b", "[01090405]"},
           {"b.splice(1, 0, blob(1, 9)); b", "[010902030405]"},
           {"b.splice(9, 1, blob(1, 9)); b", "[010203040509]"},
           {"b.parse_le_int(1..3)", "770"},
           {"b.parse_le_int(1..=3)", "262914"},
           {"b.parse_le_int(1, 2)", "770"},
           {"b.parse_be_int(1..3)", "144959613005987840"},
           {"b.parse_be_int(1, 2) == 0x0203 << 48", "true"},
           {"b.parse_be_int(0, 99) == b.parse_be_int(0..5)", "true"},
           {"b.parse_le_int(9, 2)", "0"},
       }) {
    EXPECT_EQ(with_five(c.source), c.expected) << c.source;
  }
  // A number is laid out in eight bytes and the span takes the first of them: 0x99 big-endian
  // starts with zeros, so a short span writes only zeros. A span of ten still writes eight. The
  // first two big-endian bytes of 1.5, 3f f8, hold all of it, so two are enough to read it back.
  // `write_ascii` skips `é`, and `write_utf8` cuts at the byte, even inside a character.
  check({
      {"let x = blob(4, 1); parse_le_int(x, 0..2)", "257"},
      {"let b = blob(8, 0x42); b.write_be(1..3, 0x99); b", "[4200004242424242]"},
      {"let b = blob(8, 0x42); b.write_be(1..=3, 0x99); b", "[4200000042424242]"},
      {"let b = blob(8, 0x42); b.write_be(1, 3, 0x99); b", "[4200000042424242]"},
      {"let b = blob(8); b.write_le(1..3, 0x12345678); b", "[0078560000000000]"},
      {"let b = blob(8); b.write_le(1..=3, 0x12345678); b", "[0078563400000000]"},
      {"let b = blob(8); b.write_le(1, 3, 0x12345678); b", "[0078563400000000]"},
      {"let b = blob(10); b.write_le(0, 10, -1); b", "[ffffffffffffffff 0000]"},
      {"let b = blob(8); b.write_be(0..8, 1.5); [b, b.parse_be_float(0..8), b.parse_be_float(0, 2)]",
       "[[3ff8000000000000], 1.5, 1.5]"},
      {"let b = blob(8); b.write_le(0..=7, -2.0); [b.parse_le_float(0..8), b.parse_le_float(0, 8)]", "[-2.0, -2.0]"},
      {"let b = blob(8); b.write_be(0, 2, 1.5); b.parse_be_float(0..2)", "1.5"},
      {"let x = blob(2); write_ascii(x, 0, 2, \"hi\"); x", "[6869]"},
      {"let b = blob(8); b.write_ascii(1..5, \"hello, world!\"); b", "[0068656c6c000000]"},
      {"let b = blob(8); b.write_ascii(1..=5, \"hello, world!\"); b", "[0068656c6c6f0000]"},
      {"let b = blob(4); b.write_ascii(0, 4, \"aéb\"); b", "[61620000]"},
      {"let x = blob(3); write_utf8(x, 0..3, \"❤\"); x", "[e29da4]"},
      {"let b = blob(8); b.write_utf8(1..5, \"朝には紅顔\"); b", "[00e69c9de3000000]"},
      {"let b = blob(8); b.write_utf8(1..=5, \"朝には紅顔\"); b", "[00e69c9de3810000]"},
      {"let b = blob(8); b.write_utf8(1, 5, \"朝には紅顔\"); b", "[00e69c9de3810000]"},
      {"let b = blob(4, 1); b.retain(1, 2); b.len()", "2"},
  });
}

TEST(Blobs, ShowInGroupsOfEightBytesAndJoinTextAsUtf8) {
  // The space stands between groups only, so 16 bytes show one space and none at the end. The
  // second `write_be` has room for four of its eight bytes, which puts 0c at index 10. Joining
  // with a string gives text made of the bytes, without brackets, whereas joining with a character
  // gives a blob.
  check({
      {"let buf = blob(12, 0);\nbuf.write_be(0, 8, 0xab_cd_ef_12_34_56_78_90);\n"
       "buf.write_be(8, 8, 0x0a_0b_0c_0d_00_00_00_00);\n[buf, buf[3] == 0x12, buf[10] == 0x0c]",
       "[[abcdef1234567890 0a0b0c0d], true, true]"},
      {"let buf = blob(12, 0);\nbuf.write_be(0, 8, 0xab_cd_ef_12_34_56_78_90);\n"
       "buf.write_be(8, 8, 0x0a_0b_0c_0d_00_00_00_00);\nbuf",
       "[abcdef1234567890 0a0b0c0d]"},
      {"blob(12, 0).to_string()", "\"[0000000000000000 00000000]\""},
      {"blob(16, 1).to_string()", "\"[0101010101010101 0101010101010101]\""},
      {"blob().to_string()", "\"[]\""},
      {"blob(3, 0x41) + \"hi\"", "\"AAAhi\""},
      {"\"hi\" + blob(3, 0x41)", "\"hiAAA\""},
      {"`${blob(2, 0x41)}!`", "\"AA!\""},
  });
}

}  // namespace
}  // namespace qm::script
