/*
 * Checks the hex codec. format_hex writes bytes as upper-case pairs separated by single blanks.
 * parse_hex first removes Unicode white space, then reads the rest two characters at a time, where
 * a pair may also be '+' followed by one digit. Positions in parse errors count bytes of the text
 * after white space is removed, not of the input, and only the first failing pair is reported.
 */
#include "main/core/hex_codec.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "printable.h"

namespace tallowick::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FormatHex, WritesUpperCasePairsJoinedBySingleBlanks) {
  EXPECT_EQ(format_hex(Bytes{0x01, 0xAB, 0x00}), "01 AB 00");
  EXPECT_EQ(format_hex(Bytes{0x00, 0x0F, 0xFF}), "00 0F FF");
  EXPECT_EQ(format_hex(Bytes{0x7E}), "7E");
  EXPECT_EQ(format_hex(Bytes{}), "");
}

// The round trip over all 256 values checks both directions at once: the parser drops the
// formatter's blanks and reads every pair back to its byte.
TEST(FormatHex, EveryByteReadsBack) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<std::uint8_t>(i);
  }
  auto back = parse_hex(format_hex(all));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, all);
}

struct GoodCase {
  std::string text;
  Bytes bytes;
};

void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << printable(c.text);
}

class ParseHexGood : public testing::TestWithParam<GoodCase> {};

TEST_P(ParseHexGood, ReadsBytes) {
  auto bytes = parse_hex(GetParam().text);
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexGood,
    testing::Values(GoodCase{"01 03 00 00", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"01030000", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"0103 0000", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"01\t03\n00\r\n00", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"01\u00A003\u00A000\u00A000", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"  01 03 00 00  ", {0x01, 0x03, 0x00, 0x00}},
                    GoodCase{"1 2 3 4", {0x12, 0x34}},  // blanks carry no meaning
                    GoodCase{"ab", {0xAB}}, GoodCase{"aB", {0xAB}}, GoodCase{"Ab", {0xAB}},
                    GoodCase{"+A", {0x0A}}, GoodCase{"+a+7", {0x0A, 0x07}},
                    GoodCase{"+0ff", {0x00, 0xFF}}, GoodCase{"0\u30000", {0x00}}));

struct BadCase {
  std::string text;
  std::string failure;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << printable(c.text);
}

class ParseHexBad : public testing::TestWithParam<BadCase> {};

TEST_P(ParseHexBad, FailsWithText) {
  auto bytes = parse_hex(GetParam().text);
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error(), GetParam().failure);
}

// Every parse failure reads "Invalid hex at position N" followed by one of these suffixes.
const std::string kInvalid = ": invalid digit found in string";
const std::string kOdd = ": odd number of hex digits";

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexBad,
    testing::Values(BadCase{"", "No data to send"}, BadCase{"   ", "No data to send"},
                    BadCase{"\t\r\n\u00A0\u3000", "No data to send"},
                    BadCase{"0G", "Invalid hex at position 0" + kInvalid},
                    BadCase{"01 0G", "Invalid hex at position 2" + kInvalid},
                    BadCase{"0x01", "Invalid hex at position 0" + kInvalid},
                    BadCase{"-1", "Invalid hex at position 0" + kInvalid},
                    BadCase{"1+", "Invalid hex at position 0" + kInvalid},
                    BadCase{"++", "Invalid hex at position 0" + kInvalid},
                    BadCase{"+G", "Invalid hex at position 0" + kInvalid},
                    // the first bad pair is reported, later ones are not looked at
                    BadCase{"00 zz 0x", "Invalid hex at position 2" + kInvalid},
                    // a character outside ASCII, inside a pair or split across two
                    BadCase{"1\u00E92", "Invalid hex at position 0" + kInvalid},
                    BadCase{"01\u00E9", "Invalid hex at position 2" + kInvalid},
                    BadCase{"0\u00E9", "Invalid hex at position 0" + kInvalid},
                    // a lone last byte forms no pair
                    BadCase{"1", "Invalid hex at position 0" + kOdd},
                    BadCase{"01 03 0", "Invalid hex at position 4" + kOdd},
                    BadCase{"01 0", "Invalid hex at position 2" + kOdd},
                    BadCase{"01 +", "Invalid hex at position 2" + kInvalid},
                    BadCase{"01 G", "Invalid hex at position 2" + kInvalid},
                    // bytes that are not UTF-8 are not white space: they fail as a pair
                    BadCase{"01\xFF"
                            "02",
                            "Invalid hex at position 2" + kInvalid},
                    BadCase{"\xE2\x80", "Invalid hex at position 0" + kInvalid},
                    BadCase{"0\xC2", "Invalid hex at position 0" + kInvalid}));

TEST(ParseHex, RemovesEachOfTheTwentyFiveWhiteSpaceCodePoints) {
  const std::u32string spaces =
      U"\u0009\u000A\u000B\u000C\u000D\u0020\u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004"
      U"\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";
  ASSERT_EQ(spaces.size(), 25u);
  for (const char32_t space : spaces) {
    EXPECT_TRUE(is_white_space(space)) << std::hex << static_cast<unsigned>(space);
  }
  EXPECT_EQ(remove_white_space("a\u0085b\u1680c\u2028d\u2029e\u202Ff\u205Fg"), "abcdefg");
  auto bytes = parse_hex("0\u20001\u200A0\u30002");
  ASSERT_TRUE(bytes.has_value()) << bytes.error();
  EXPECT_EQ(*bytes, (Bytes{0x01, 0x02}));
}

TEST(ParseHex, OtherSpacesAndFormatCharactersAreNotWhiteSpace) {
  // zero-width space, word joiner, BOM, Mongolian vowel separator
  for (const char32_t other : {U'\u200B', U'\u2060', U'\uFEFF', U'\u180E', U'\u001F'}) {
    EXPECT_FALSE(is_white_space(other)) << std::hex << static_cast<unsigned>(other);
  }
  auto bytes = parse_hex("01\u200B02");
  ASSERT_FALSE(bytes.has_value());
  EXPECT_EQ(bytes.error(), "Invalid hex at position 2" + kInvalid);
}

// parse_hex_pair takes already cleaned text and a byte offset. The offset is also the position in
// its message, and an offset at the end of the text fails as an invalid digit, not as an odd
// count.
TEST(ParseHexPair, ReadsThePairAtAnOffsetOfTheCleanedText) {
  EXPECT_EQ(*parse_hex_pair("00fF", 2), 0xFF);
  EXPECT_EQ(*parse_hex_pair("+9", 0), 0x09);
  EXPECT_EQ(parse_hex_pair("00", 2).error(), "Invalid hex at position 2" + kInvalid);
}

}  // namespace
}  // namespace tallowick::core
