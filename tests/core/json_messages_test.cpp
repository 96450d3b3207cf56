/*
 * Checks the pieces that reader error texts are built from. format_float writes the shortest
 * digits that read back to the same double, with a decimal point or an exponent on every finite
 * value. describe_value names a JSON value's kind, followed by its text for scalars. The message
 * helpers fill fixed sentence forms from those parts.
 */
#include "main/core/json_messages.h"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tallowick::core {
namespace {

using nlohmann::json;

struct FloatCase {
  double value;
  std::string text;
};

void PrintTo(const FloatCase& c, std::ostream* os) {
  *os << c.text;
}

class FormatsFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(FormatsFloat, WithShortestRoundTripDigits) {
  EXPECT_EQ(format_float(GetParam().value), GetParam().text);
}

// Plain notation is used from 1e-5 up to just below 1e16 and exponent notation outside that range,
// as 1e-5 against 9.9e-6 and 9999999999999998.0 against 1e16 show. Integral values in plain
// notation get ".0", and the exponent has no plus sign or padding.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatsFloat,
    testing::Values(FloatCase{9600.0, "9600.0"}, FloatCase{0.0, "0.0"}, FloatCase{-0.0, "-0.0"},
                    FloatCase{1.5, "1.5"}, FloatCase{-2.25, "-2.25"}, FloatCase{0.1, "0.1"},
                    FloatCase{1e-5, "0.00001"}, FloatCase{1.25e-5, "0.0000125"},
                    FloatCase{9.9e-6, "9.9e-6"}, FloatCase{1.5e-7, "1.5e-7"},
                    FloatCase{1e15, "1000000000000000.0"},
                    FloatCase{9999999999999998.0, "9999999999999998.0"}, FloatCase{1e16, "1e16"},
                    FloatCase{1e30, "1e30"}, FloatCase{-1.5e300, "-1.5e300"},
                    FloatCase{123.456, "123.456"}, FloatCase{5e-324, "5e-324"},
                    FloatCase{std::numeric_limits<double>::max(), "1.7976931348623157e308"},
                    FloatCase{std::numeric_limits<double>::infinity(), "inf"}));

// Integers are shown in full across both the i64 and u64 ranges. A number written with an exponent
// is a float and is reformatted, so 1E2 shows as 100.0. Arrays and objects give only their kind.
TEST(DescribeValue, NamesEachKindOfValue) {
  EXPECT_EQ(describe_value(json(nullptr)), "null");
  EXPECT_EQ(describe_value(json(true)), "boolean `true`");
  EXPECT_EQ(describe_value(json(false)), "boolean `false`");
  EXPECT_EQ(describe_value(json::parse("42")), "integer `42`");
  EXPECT_EQ(describe_value(json::parse("-9223372036854775808")), "integer `-9223372036854775808`");
  EXPECT_EQ(describe_value(json::parse("18446744073709551615")), "integer `18446744073709551615`");
  EXPECT_EQ(describe_value(json::parse("1E2")), "floating point `100.0`");
  EXPECT_EQ(describe_value(json::parse("[]")), "sequence");
  EXPECT_EQ(describe_value(json::parse("{}")), "map");
}

TEST(DescribeValue, QuotesStringsWithEscapes) {
  EXPECT_EQ(describe_value(json("COM1")), R"(string "COM1")");
  EXPECT_EQ(describe_value(json("a\"b\\c\td\re\nf")), R"(string "a\"b\\c\td\re\nf")");
  EXPECT_EQ(describe_value(json(std::string("\x00\x1b\u0085", 4))),
            R"(string "\u{0}\u{1b}\u{85}")");
  EXPECT_EQ(describe_value(json("caf\u00e9 / \u3000")), "string \"caf\u00e9 / \u3000\"");
}

TEST(Messages, FollowTheirForms) {
  EXPECT_EQ(invalid_type(json(nullptr), "u8"), "invalid type: null, expected u8");
  EXPECT_EQ(invalid_value("map", "map with a single key"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(invalid_length(8, "fewer elements in array"),
            "invalid length 8, expected fewer elements in array");
  EXPECT_EQ(missing_field("port_name"), "missing field `port_name`");
  EXPECT_EQ(unknown_variant("x", "one of `a`"), "unknown variant `x`, expected one of `a`");
}

}  // namespace
}  // namespace tallowick::core
