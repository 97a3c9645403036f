/*
 * Checks that numbers are written and read back without loss, and that casts and ordering hold at
 * their edges. For reading, `std::from_chars` is the measure: `expect_as_from_chars` holds
 * `parse_double` and, where it gives a value, `read_plain_decimal` to the same bits. A further
 * test walks one long text number by number, as a reader of lists would. The random cases use
 * fixed seeds, so a failure comes back on the next run.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/number_text.h"
#include "base/numeric.h"
#include "base/plain_decimal.h"

namespace qm {
namespace {

TEST(NumberText, HasAPlainAndAMarkedForm) {
  const std::tuple<double, std::string_view, std::string_view> cases[]{
      {1, "1", "1.0"},
      {-0.0, "-0", "-0.0"},
      {350.25, "350.25", "350.25"},
      {1e-5, "0.00001", "0.00001"},
      {1.5e-7, "0.00000015", "1.5e-7"},
      {1e15, "1000000000000000", "1000000000000000.0"},
      {1e23, "100000000000000000000000", "1e23"},
      // Seventeen and ten digits, with zeros inside
      {1.0000000000000002, "1.0000000000000002", "1.0000000000000002"},
      {120000000.5, "120000000.5", "120000000.5"},
  };
  for (const auto& [value, plain, marked] : cases) {
    EXPECT_EQ(number_text(value), plain);
    EXPECT_EQ(float_text(value), marked);
  }
  // Widened to a double, 0.1f would need many more digits, as 0.10000000149011612.
  EXPECT_EQ(number_text(0.1f), "0.1");
  // The float nearest to this is -100000008; the text carries only the digits needed to read the
  // same float back, with a zero filling the last place.
  EXPECT_EQ(number_text(-100000010.0f), "-100000010");
  // The double nearest to 2.675 lies just below it, so two places give 2.67.
  EXPECT_EQ(fixed_text(2.675, 2), "2.67");
}

TEST(NumberText, EveryFiniteDoubleReadsBack) {
  std::mt19937_64 random(1);
  for (int i = 0; i < 5000; ++i) {
    // Random bits reach all exponents, very small and very large numbers included, and now and
    // then an infinity or NaN, which are skipped.
    const auto value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(parse_double(float_text(value)), value);
    ASSERT_EQ(parse_double(number_text(value)), value);
  }
}

/// Bit for bit, -0 and the last digit's rounding included.
void expect_as_from_chars(const std::string& text) {
  double expected = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), expected);
  ASSERT_TRUE(error == std::errc() && end == text.data() + text.size()) << text;
  const std::optional<double> parsed = parse_double(text);
  ASSERT_TRUE(parsed) << text;
  ASSERT_EQ(std::memcmp(&*parsed, &expected, sizeof(double)), 0) << text;
  // Again inside a longer text, where the digits are taken eight bytes at a time.
  const std::string within = text + " 12345678";
  const char* at = within.data();
  // No value is no failure here: the short way declines more than nineteen digits, and also `5.`,
  // which has none after its point.
  if (const std::optional<double> plain = read_plain_decimal(at, within.data() + within.size())) {
    ASSERT_EQ(at - within.data(), std::ssize(text)) << text;
    ASSERT_EQ(std::memcmp(&*plain, &expected, sizeof(double)), 0) << text;
  }
}

TEST(NumberText, PlainDecimalsReadAsTheFullConversionReadsThem) {
  // Around the limits of the short way: 2^53, nineteen digits, ten to the 22nd.
  for (const char* text : {"-0", "0.0", "007.50", "9007199254740992", "9007199254740993", "900719925474099.3",
                           "1234567890123456789", "0.1234567890123456789", "12345678901234567890",
                           "0.0000000000000000000001", "0.00000000000000000000001", "-31.3330765", "5."}) {
    // 9007199254740993 is 2^53 + 1, the first whole number that no double holds; it lies halfway
    // and goes to the even 9007199254740992.
    expect_as_from_chars(text);
  }
  // Halfway between two doubles beyond 2^53: to the even one.
  for (const char* text : {"9007199254740995", "4503599627370496.5", "4503599627370497.5", "-4503599627370497.50",
                           "9999999999999999999", "0.9999999999999999999", "31.333076385099336"}) {
    // 4503599627370496.5 goes down to 4503599627370496 and 4503599627370497.5 up to
    // 4503599627370498, so neither cutting off nor rounding halves up would pass.
    expect_as_from_chars(text);
  }
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int whole = static_cast<int>(random() % 12);
    const int fraction = static_cast<int>(random() % 14);
    std::string text = random() % 2 ? "-" : "";
    // With `<=` there is at least one digit before the point: 1 to 12 here and up to 13 after it,
    // so some texts pass the nineteen digits of the short way.
    for (int d = 0; d <= whole; ++d) text += static_cast<char>('0' + random() % 10);
    if (fraction > 0) text += '.';
    for (int d = 0; d < fraction; ++d) text += static_cast<char>('0' + random() % 10);
    expect_as_from_chars(text);
  }
  // Sixteen to nineteen digits, the most beyond 2^53, with the point anywhere.
  for (int i = 0; i < 20000; ++i) {
    std::string text = std::to_string(1 + random() % 9);
    for (int d = 1, digits = 16 + static_cast<int>(random() % 4); d < digits; ++d) {
      text += static_cast<char>('0' + random() % 10);
    }
    // A position of 0 means no point; any other lies between two digits, so the text neither
    // begins nor ends with one.
    if (const std::size_t point = random() % text.size(); point > 0) text.insert(point, ".");
    expect_as_from_chars(text);
  }
}

TEST(NumberText, ANumberOfAListEndsAtTheByteAfterIt) {
  // Numbers of every length from one digit to past the short way's reach, each followed by another byte.
  std::mt19937_64 random(11);
  std::string text;
  std::vector<std::string> tokens;
  for (int i = 0; i < 20000; ++i) {
    std::string token;
    for (int d = static_cast<int>(random() % 22); d >= 0; --d) token += static_cast<char>('0' + random() % 10);
    if (random() % 2) token.insert(random() % token.size() + 1, ".");
    // A point may have landed at the end, a form the short way gives no value for, so a digit
    // follows it.
    if (token.back() == '.') token += '5';
    tokens.push_back(token);
    // One of the five bytes is picked by index. After an `e` the reader must stop as after a
    // space, leaving it to the caller.
    text += token + " \t\n,e"[random() % 5];
  }
  const char* at = text.data();
  const char* const end = at + text.size();
  for (const std::string& token : tokens) {
    const char* const start = at;
    const std::optional<double> value = read_plain_decimal(at, end);
    double expected = 0;
    std::from_chars(token.data(), token.data() + token.size(), expected);
    // The short way takes up to nineteen digits.
    const auto digit_count = std::ranges::count_if(token, [](char c) { return c != '.'; });
    ASSERT_TRUE(value || digit_count > 19) << token;
    if (value) {
      ASSERT_EQ(at - start, std::ssize(token)) << token;
      ASSERT_EQ(*value, expected) << token;
    }
    const char* digits = start;
    const std::optional<std::uint64_t> whole = read_plain_unsigned(digits, end);
    // At a point the unsigned reader stops and gives only the part before it, so whole numbers
    // alone are compared. Nineteen digits always fit in 64 bits.
    if (token.find('.') == std::string::npos && token.size() <= 19) {
      ASSERT_EQ(whole, parse_u64(token)) << token;
      ASSERT_EQ(digits - start, std::ssize(token)) << token;
    }
    // Steps by the token's own length and its separator, since a reader that gives no value may
    // stop anywhere.
    at = start + token.size() + 1;
  }
}

TEST(NumberText, ParsingTakesTheWholeTextOrNothing) {
  EXPECT_EQ(parse_double("+.5"), 0.5);
  // Too large becomes infinity and too small becomes zero; neither counts as a failure to parse.
  EXPECT_EQ(parse_double("-1e999"), -INFINITY);
  EXPECT_EQ(parse_double("1e-999"), 0);
  for (const auto* text : {"", "+", "-", "+-1", " 1", "1 ", "1,5", "1.5.", "1-", "0x10", "1e", "nan(1)"})
    EXPECT_FALSE(parse_double(text)) << text;
  EXPECT_EQ(parse_u64("+7"), 7);
  EXPECT_FALSE(parse_u64("-1"));
  // This is 2^64, one more than the largest value.
  EXPECT_FALSE(parse_u64("18446744073709551616"));
}

TEST(Numeric, CastsSaturate) {
  EXPECT_EQ(saturating_cast<int>(NAN), 0);
  EXPECT_EQ(saturating_cast<int>(-2.9), -2);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-1), 0);
  // 2^63 is one more than the largest `int64_t`.
  EXPECT_EQ(saturating_cast<std::int64_t>(0x1p63), INT64_MAX);
}

TEST(Numeric, TheTotalOrderPlacesZerosAndNan) {
  // Plain `<` would find -0.0 and 0.0 equal and would be false for NaN against anything, so both
  // pairs need the total order.
  const double ascending[]{-INFINITY, -2, -1, -0.0, 0.0, 1, INFINITY, NAN};
  for (size_t i = 1; i < std::size(ascending); ++i) EXPECT_TRUE(total_less(ascending[i - 1], ascending[i])) << i;
}

}  // namespace
}  // namespace qm
