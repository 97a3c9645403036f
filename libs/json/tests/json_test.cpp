/*
 * Checks parsing against an independent parser, pins the wording and place of faults, and compares
 * written text with literals. The reading tests go through `json::parse`, the writing tests
 * through `compact` and `pretty`. The last test joins both halves, so an error in either shows as
 * a changed number.
 */
#include "json/json.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gmock/gmock.h>

namespace qm {
namespace {

std::string error_of(std::string_view text) {
  const auto parsed = json::parse(text);
  return parsed ? "no error" : parsed.error().text();
}

TEST(JsonParse, AgreesWithAnIndependentParser) {
  // The first text gives "a" twice, so both parsers must keep the same one of the two. The
  // integers lie on the limits of 64 bits and one past them, and 1e-400 is too small for a double.
  for (const char* text : {
           R"( {"b" : [1, -2, 3.5, 1E3, -1e-2, true, false, null], "a": {}, "c": [], "a": "last"} )",
           R"("\"\\\/\b\f\n\r\t \u00e9 \ud83c\udf33 \u0000 é")",
           "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
           "[1e-400, 0.000e999, 4.9e-324, 1.7976931348623157e308, 0.1000000000000000055511151231257827]",
       }) {
    EXPECT_EQ(json::parse(text).value().dump(), Json::parse(text).dump()) << text;
  }
  // An integer has no negative zero, so "-0" must become a floating number to keep its sign.
  EXPECT_EQ(json::compact(json::parse("-0").value()), "-0.0");
}

TEST(JsonParse, NamesTheFaultAndItsPlace) {
  // Columns count bytes from 1 within a line: "[1 2]" fails at the 2, column 4. A byte that is not
  // UTF-8 is reported at the closing quote, hence column 3 for one that stands in column 2.
  const std::pair<const char*, const char*> cases[]{
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b")", "expected `,` or `}` at line 1 column 8"},
      {"[\n nux]", "expected ident at line 2 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"012", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 5"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12")", "unexpected end of hex escape at line 1 column 6"},
      {R"("\ud83c!")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\udf33")", "invalid unicode code point at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"\"a\tb\"", R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 3)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(text), message) << text;
}

TEST(JsonParse, NestsAtMost127Deep) {
  EXPECT_EQ(error_of(std::string(127, '[') + std::string(127, ']')), "no error");
  // The brackets are never closed, yet the error is the limit and not the end of the text, because
  // reading stops at the 128th.
  EXPECT_EQ(error_of(std::string(100'000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonWrite, CompactTextHasFixedNumberAndStringForms) {
  const Json numbers = {1, -1, 1.0, -0.0, 0.25, 1e-7, 1234567.0, 1e16, std::nan(""), UINT64_MAX};
  EXPECT_EQ(json::compact(numbers), "[1,-1,1.0,-0.0,0.25,1e-7,1234567.0,1e16,null,18446744073709551615]");
  EXPECT_EQ(json::compact("\"\\/\b\f\n\r\t\x01\x1f\x7f é \xff"),
            "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f é \uFFFD\"");
}

TEST(JsonWrite, PrettyTextIndentsByTwo) {
  const Json value = json::parse(R"({"b":[1,{"c":null}],"a":{},"d":[]})").value();
  EXPECT_EQ(json::pretty(value), R"({
  "a": {},
  "b": [
    1,
    {
      "c": null
    }
  ],
  "d": []
})");
}

TEST(JsonWrite, EveryFiniteDoubleReadsBackExactly) {
  std::mt19937_64 random(1);
  for (int i = 0; i < 5000; ++i) {
    // Random bits reach tiny and huge exponents alike, and the fixed seed repeats the same numbers
    // in each run.
    const double number = std::bit_cast<double>(random());
    // NaN and infinity are written as null, which does not read back as a number.
    if (!std::isfinite(number)) continue;
    ASSERT_EQ(json::parse(json::compact(number)).value().get<double>(), number);
  }
}

}  // namespace
}  // namespace qm
