/*
 * Pins down the text routines and base64 on small literal inputs, many of them broken UTF-8. The
 * cases fix how many bytes one U+FFFD stands for, where validity ends, and which characters count
 * as white space.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace qm {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Text, EachBrokenSequenceBecomesOneReplacement) {
  // F0 9F 8C could still have become a character, so the three bytes give one U+FFFD. C0 can start
  // nothing, and neither A0 after ED nor 90 after F4 is allowed, so there each byte gives its own.
  const std::pair<std::string_view, std::string_view> cases[]{
      {"été 🌳", "été 🌳"}, {"a\xF0\x9F\x8Cz", "a�z"}, {"\xC0\x80", "��"}, {"\xED\xA0\x80", "���"}, {"\xF4\x90", "��"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(lossy_utf8(bytes), text);
    EXPECT_EQ(is_valid_utf8(bytes), bytes == text);
  }
}

TEST(Text, TheValidLengthEndsAtTheFirstBrokenSequenceAnywhereInALongText) {
  const std::string ascii(20, 'a');
  // Twenty letters with the sequence at each offset from 0 to 20 put it at every place in an
  // eight-byte word, and in the shorter tail too.
  for (std::size_t at = 0; at <= ascii.size(); ++at) {
    const std::string before = ascii.substr(0, at);
    const std::string after = ascii.substr(at);
    EXPECT_EQ(valid_utf8_length(before + "\xC3\xA9" + after), ascii.size() + 2) << at;
    // C3 wants a continuation byte but meets an "a" or, at the last offset, the end of the text.
    EXPECT_EQ(valid_utf8_length(before + "\xC3" + after), at) << at;
    EXPECT_EQ(valid_utf8_length(before + "\x80" + after), at) << at;
  }
}

TEST(Text, CountsCutsAndTrimsByCharacter) {
  EXPECT_EQ(char_count("été 🌳"), 5);
  EXPECT_EQ(first_chars("été", 2), "ét");
  EXPECT_EQ(trim("\u00A0\t à b\u3000\n"), "à b");
  // The stray byte reads as U+FFFD, which is not white space, so it stays, unchanged.
  EXPECT_EQ(trim(" \x80"), "\x80");
  EXPECT_EQ(to_lower("ÉTÉ"), "été");
}

TEST(Text, Splits) {
  EXPECT_EQ(split("a,,b,", ','), (Pieces{"a", "", "b", ""}));
  EXPECT_EQ(split_words("  a\u00A0bé c "), (Pieces{"a", "bé", "c"}));
  // Every white space character parts words, and a broken sequence is part of its word.
  EXPECT_EQ(split_words("\va\u0085b\u3000\x80"
                        "z\xE3\x80 d\f\r"),
            (Pieces{"a", "b", "\x80z\xE3\x80", "d"}));
  // The old words must be gone even when the new text holds none.
  Pieces words{"left", "over"};
  split_words_into("\t", words);
  EXPECT_TRUE(words.empty());
  split_words_into("f 1/2 3//4", words);
  EXPECT_EQ(words, (Pieces{"f", "1/2", "3//4"}));
  EXPECT_EQ(split_lines("a\r\n\nb\n"), (Pieces{"a", "", "b"}));
}

TEST(Text, QuotingShowsWhatCannotBeSeen) { EXPECT_EQ(quoted_text("é \"x\"\n\x1B"), R"("é \"x\"\n\u{1b}")"); }

TEST(Text, PercentEscapesAllButLettersDigitsAndTheKeptBytes) {
  EXPECT_EQ(percent_escaped("a/b c%é", "/"), "a/b%20c%25%C3%A9");
  EXPECT_EQ(percent_escaped("a/b", ""), "a%2Fb");
}

TEST(Base64, MatchesTheStandardVectors) {
  const std::pair<std::string_view, std::string_view> cases[]{
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), coded);
    EXPECT_EQ(base64_decode(coded), to_bytes(plain));
  }
}

TEST(Base64, TakesDataUrisLineBreaksAndTheUrlAlphabet) {
  EXPECT_EQ(base64_decode("data:image/png;base64,Zm\r\n8"), to_bytes("fo"));
  // "-" and "_" are 62 and 63 in the URL alphabet; with "8" (60) they make 18 bits, of which the
  // first 16 are FB FF.
  EXPECT_EQ(base64_decode("-_8"), (Bytes{0xFB, 0xFF}));
  EXPECT_FALSE(base64_decode("image/png;base64,Zm8"));
  EXPECT_FALSE(base64_decode("Zm9vYmFy", 7));
}

}  // namespace
}  // namespace qm
