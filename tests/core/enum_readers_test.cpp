/*
 * Checks parse_parity and parse_flow_control. Each accepts a variant either as a bare string or as
 * an object with a single key whose value is null. Anything else gives an error text that names
 * what was found and, for an unknown name, lists the allowed names in declaration order.
 */
#include "main/core/enum_readers.h"

#include <gtest/gtest.h>

#include "printable.h"

namespace tallowick::core {
namespace {

using nlohmann::json;

TEST(EnumReaders, NamesInStringAndObjectForm) {
  // Dereferencing directly assumes success; a failed read here would be undefined behaviour rather
  // than a clean test failure.
  EXPECT_EQ(*parse_parity(json("none")), Parity::None);
  EXPECT_EQ(*parse_parity(json("odd")), Parity::Odd);
  EXPECT_EQ(*parse_parity(json::parse(R"({"even":null})")), Parity::Even);
  EXPECT_EQ(*parse_flow_control(json("none")), FlowControl::None);
  EXPECT_EQ(*parse_flow_control(json("hardware")), FlowControl::Hardware);
  EXPECT_EQ(*parse_flow_control(json::parse(R"({"software":null})")), FlowControl::Software);
}

struct BadCase {
  std::string value;
  std::string parity_failure;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << printable(c.value);
}

class RefusesEnum : public testing::TestWithParam<BadCase> {};

// Only parse_parity is exercised by the table; flow control's distinct name list is checked
// separately below.
TEST_P(RefusesEnum, WithReadersMessage) {
  auto parity = parse_parity(json::parse(GetParam().value));
  ASSERT_FALSE(parity.has_value());
  EXPECT_EQ(parity.error(), GetParam().parity_failure);
}

// Only strings and single-key objects are read at all. Matching is exact, so a different case, a
// trailing blank or an empty string is an unknown variant. An object with zero keys fails with the
// same message as one with two.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusesEnum,
    testing::Values(
        BadCase{"null", "invalid type: null, expected string or map"},
        BadCase{"1", "invalid type: integer `1`, expected string or map"},
        BadCase{"-2", "invalid type: integer `-2`, expected string or map"},
        BadCase{"0.5", "invalid type: floating point `0.5`, expected string or map"},
        BadCase{R"(["odd"])", "invalid type: sequence, expected string or map"},
        BadCase{R"("ODD")", "unknown variant `ODD`, expected one of `none`, `odd`, `even`"},
        BadCase{R"("")", "unknown variant ``, expected one of `none`, `odd`, `even`"},
        BadCase{R"("odd ")", "unknown variant `odd `, expected one of `none`, `odd`, `even`"},
        BadCase{"{}", "invalid value: map, expected map with a single key"},
        BadCase{R"({"odd":null,"even":null})",
                "invalid value: map, expected map with a single key"},
        // the key is checked before the value
        BadCase{R"({"Odd":1})", "unknown variant `Odd`, expected one of `none`, `odd`, `even`"},
        BadCase{R"({"odd":1})", "invalid type: integer `1`, expected unit"},
        BadCase{R"({"odd":"x"})", R"(invalid type: string "x", expected unit)"},
        BadCase{R"({"odd":{}})", "invalid type: map, expected unit"}));

// Each reader's unknown-variant message lists its own names, so the message text has to change
// whenever a variant is added.
TEST(EnumReaders, FlowControlListsItsOwnNames) {
  auto flow = parse_flow_control(json("xon"));
  ASSERT_FALSE(flow.has_value());
  EXPECT_EQ(flow.error(), "unknown variant `xon`, expected one of `none`, `hardware`, `software`");
  EXPECT_EQ(parse_flow_control(json("Hardware")).error(),
            "unknown variant `Hardware`, expected one of `none`, `hardware`, `software`");
}

}  // namespace
}  // namespace tallowick::core
